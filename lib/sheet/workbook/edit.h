// The edit road: every change of a workbook is one labelled UndoStep handed to
// workbook_edit, which refuses what read-only state or protection forbids,
// repeats the step on grouped sheets, applies it, keeps the inverse on the undo
// list and recalculates. Undo and redo apply the stored inverses.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Applies one step and recalculates. Errors: the step names a sheet or a cell
// position that does not exist (nothing changed), a kind that cannot be applied
// yet (nothing changed), or a refusal (read-only workbook, or a step that the
// enforced protection forbids, on its own sheet or on any grouped sheet it
// would be repeated on); a refusal also sets `edit_refused`.
Status workbook_edit(Workbook& workbook, UndoStep step, std::string_view label);

// Whether protection lets the step run (true on unprotected sheets).
bool step_allowed_by_protection(const Workbook& workbook, const UndoStep& step);

// Checks that every sheet and cell position the step names exists and that
// every kind in it can be applied. Nothing is changed.
Status step_check(const Workbook& workbook, const UndoStep& step);

// Applies the step (no refusal checks, no grouping, no undo entry, no
// recalculation) and gives its inverse. The step is checked first with
// step_check; on error nothing is changed.
Result<UndoStep> workbook_apply_action(Workbook& workbook, UndoStep step);

// Applies the step to its own sheet and to every other grouped sheet; the
// inverse is a Compound when more than one step was applied. Refused when
// enforced protection forbids a copy on any grouped sheet (nothing changed).
Result<UndoStep> step_for_sheet_group(Workbook& workbook, UndoStep step);

// Undoes / redoes the newest entry; false when the list is empty.
bool workbook_undo(Workbook& workbook);
bool workbook_redo(Workbook& workbook);

// Merges the newest n undo entries into one Compound entry labelled `label`.
void undo_group_last(Workbook& workbook, size_t n, std::string_view label);

// Whether `label` is one of the keys whose steps are repeated on grouped sheets.
bool label_widens_to_group(std::string_view label);

}  // namespace zorv::sheet
