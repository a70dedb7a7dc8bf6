// The edit road: workbook_edit refuses what read-only state or enforced
// protection forbids, repeats the step on grouped sheets, applies it, records
// macro text while recording, keeps the inverse as the newest undo entry and
// recalculates. Undo and redo apply the stored inverses the same way.
#include "sheet/workbook/edit.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sheet/workbook/apply_steps.h"
#include "sheet/workbook/edit_protection.h"
#include "sheet/workbook/macro_recording.h"
#include "sheet/workbook/recalc_entry.h"

namespace zorv::sheet {

namespace {

void push_undo(Workbook& workbook, UndoStep inverse, std::string_view label) {
    if (workbook.undo.size() >= kMaxUndoEntries) {
        workbook.undo.erase(workbook.undo.begin(),
                            workbook.undo.begin() + static_cast<std::ptrdiff_t>(workbook.undo.size() - kMaxUndoEntries + 1));
    }
    workbook.undo.push_back(UndoEntry{std::move(inverse), std::string(label)});
}

}  // namespace

Status workbook_edit(Workbook& workbook, UndoStep step, std::string_view label) {
    if (workbook.read_only) {
        workbook.edit_refused = true;
        return make_error("the workbook is open read-only");
    }
    ZORV_TRY_STATUS(step_check(workbook, step));
    if (workbook.enforce_protection && !step_allowed_by_protection(workbook, step)) {
        return protection_refusal(workbook);
    }
    // Project plans would react to the applied step here; this workbook has
    // no plan engine, so no copy of the step is kept for one.
    Result<UndoStep> applied = workbook.sheet_group.size() >= 2 && label_widens_to_group(label)
                                   ? step_for_sheet_group(workbook, std::move(step))
                                   : workbook_apply_action(workbook, std::move(step));
    if (!applied.ok()) return std::move(applied).error();
    UndoStep inverse = std::move(applied).value();
    if (workbook.recorder) record_step(workbook, inverse, label);
    push_undo(workbook, std::move(inverse), label);
    workbook.redo.clear();
    ++workbook.edit_counter;
    recalculate_after_edit(workbook);
    return {};
}

namespace {

// Applies the newest entry of `from` and pushes its inverse on `to`.
bool apply_stored_entry(Workbook& workbook, std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
    if (from.empty()) return false;
    // Stored inverses name what their own application produced, so the check
    // only fails when the lists no longer match the workbook; the entry then stays.
    if (!step_check(workbook, from.back().step).ok()) return false;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    UndoStep inverse = apply_checked_step(workbook, std::move(entry.step));
    to.push_back(UndoEntry{std::move(inverse), std::move(entry.label)});
    recalculate_after_edit(workbook);
    return true;
}

}  // namespace

bool workbook_undo(Workbook& workbook) { return apply_stored_entry(workbook, workbook.undo, workbook.redo); }

bool workbook_redo(Workbook& workbook) { return apply_stored_entry(workbook, workbook.redo, workbook.undo); }

void undo_group_last(Workbook& workbook, size_t n, std::string_view label) {
    n = std::min(n, workbook.undo.size());
    if (n <= 1) return;
    Compound compound;
    compound.steps.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        compound.steps.push_back(std::move(workbook.undo.back().step));
        workbook.undo.pop_back();
    }
    workbook.undo.push_back(UndoEntry{UndoStep(std::move(compound)), std::string(label)});
}

}  // namespace zorv::sheet
