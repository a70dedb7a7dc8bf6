// The appliers behind workbook_apply_action, one per group of step kinds.
// They run on steps that step_check has accepted, so they cannot fail.
#pragma once

#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Sets the cells of an Edit and keeps the dependency graph, the volatile and
// subtotal sets and changed_cells current. Gives the inverse Edit.
Edit apply_cell_edit(Workbook& workbook, Edit edit);

// Applies any checked step and gives its inverse.
UndoStep apply_checked_step(Workbook& workbook, UndoStep step);

}  // namespace zorv::sheet
