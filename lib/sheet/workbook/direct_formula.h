// Formulas made only of numbers, same-sheet cell references, parentheses and
// arithmetic operators (the filled "=A1+1" blocks that make up most large
// sheets): read and evaluated in place at a cell's offsets, without copying
// the shared tree, so a recalculation spends no allocation on them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

struct FormulaExpr;
class EvalSource;

// True when `expr` has only the node kinds above, nested at most a few levels.
bool is_direct_formula(const FormulaExpr& expr);

// Appends the cell precedents of a direct formula moved by the offsets, as
// the moved tree would give them; false (nothing appended) when a reference
// leaves the grid, where the moved tree reads #REF! instead.
bool direct_formula_precedents(const FormulaExpr& expr, std::uint32_t sheet, std::int64_t row_offset,
                               std::int64_t col_offset, std::vector<PrecedentRef>& out);

// The number a direct formula moved by the offsets gives on `sheet`, reading
// cells in the evaluator's order; nothing when any operand or result is not
// a plain number (texts, errors, arrays, a reference leaving the grid), which
// the full evaluator then handles.
std::optional<double> direct_formula_number(const EvalSource& source, std::uint32_t sheet,
                                            const FormulaExpr& expr, std::int64_t row_offset,
                                            std::int64_t col_offset);

}  // namespace zorv::sheet
