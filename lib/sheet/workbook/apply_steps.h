// The appliers behind workbook_apply_action, one per group of step kinds.
// They run on steps that step_check has accepted, so they cannot fail.
#pragma once

#include <vector>

#include "base/result.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Sets the cells of an Edit and keeps the dependency graph, the volatile and
// subtotal sets and changed_cells current. Gives the inverse Edit.
Edit apply_cell_edit(Workbook& workbook, Edit edit);

// Applies any checked step and gives its inverse.
UndoStep apply_checked_step(Workbook& workbook, UndoStep step);

// Undoes `inverses`, the inverses of steps applied in order, newest first, and
// gives back `cause`. Each came from applying a checked step to this workbook,
// so it passes the check again; should one not, the rest are still undone, a
// full recalculation is requested and the error adds that the workbook is left
// partly changed instead of passing for a refusal that changed nothing.
Error roll_back_applied(Workbook& workbook, std::vector<UndoStep> inverses, Error cause);

}  // namespace zorv::sheet
