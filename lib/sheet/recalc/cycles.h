// Settling the cells a pass could not order because they wait on themselves:
// iterated to convergence when iterative calculation is on, otherwise
// resolved by tracked evaluation along a depth-first path, giving "#CIRC!"
// only to cells that really read their own path. Sets circular_cell.
#pragma once

#include <vector>

#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

struct Workbook;

// Iterative calculation stops after this long.
inline constexpr double kIterationTimeLimitSeconds = 10.0;

// `unfinished`: the cells left with waiting precedents, sorted by (sheet, row,
// column), at least one. Cells written by the spill step go to `changed`.
void settle_unfinished_cells(Workbook& workbook, const std::vector<SheetCell>& unfinished,
                             std::vector<SheetCell>& changed);

}  // namespace zorv::sheet
