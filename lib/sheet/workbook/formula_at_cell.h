// Evaluating a formula that belongs to no cell (a validation bound, a filter
// condition) as if it stood in a given cell: its relative references move by
// the offset from the cell they were written for, inside a full evaluation
// scope of that sheet.
#pragma once

#include <cstdint>

#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// The value of `expr` evaluated at (row, col) of the sheet, its relative
// references moved by (row - anchor_row, col - anchor_col); a reference moved
// off the grid reads "#REF!". An unknown sheet gives "#REF!". Never fails
// otherwise: failures are error values.
Value evaluate_formula_at_cell(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr,
                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                               std::uint32_t anchor_col);

}  // namespace zorv::sheet
