// The Ctrl+arrow movement: from a cell, one step at a time, to the edge of a
// block of filled cells, to the next filled cell, or to the grid's edge. A
// cell is filled when it is stored and its value is not Empty (a formula
// counts by its cached result).
#pragma once

#include <cstdint>
#include <utility>

#include "sheet/column/sheet.h"

namespace zorv::sheet {

// The target (row, col) of a move from (row, col) by (row_step, col_step):
// one of them ±1 and the other 0.
std::pair<uint32_t, uint32_t> sheet_data_edge(const Sheet& sheet, uint32_t row, uint32_t col, int32_t row_step,
                                              int32_t col_step);

}  // namespace zorv::sheet
