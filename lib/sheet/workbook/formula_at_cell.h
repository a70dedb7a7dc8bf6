// Evaluating a formula that belongs to a range rather than to one cell (a
// validation rule, for example) for one cell of that range: its relative
// references count from the range's anchor and move with the cell.
#pragma once

#include <cstdint>

#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// The value of `expr` on sheet `sheet` for the cell (row, col), its relative
// references moved by the offset from (anchor_row, anchor_col) to the cell,
// wrapping around the grid's edges. Failures are error values; a sheet index
// beyond the sheet list gives #REF!.
Value evaluate_formula_at_cell(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr,
                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                               std::uint32_t anchor_col);

}  // namespace zorv::sheet
