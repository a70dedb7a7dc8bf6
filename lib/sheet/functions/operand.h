// Operands of the evaluator's operators: negation, implicit intersection
// (@) and the reading of a binary operator's operands, where a one-cell
// reference yields the stored cell value (an empty cell stays Empty).
#pragma once

#include "sheet/functions/evaluator.h"

namespace zorv::sheet {

// -value: arrays element by element (charged to the step budget).
Value negate_value(const Value& value);

// The value of @node: one cell of a reference in the formula's row or column.
Value implicit_intersection(EvalContext& ctx, const FormulaExpr& node);

// An operand of a binary operator: one-cell references give the stored
// value, Empty staying Empty; everything else its value.
Value eval_operand(EvalContext& ctx, const FormulaExpr& node);

// The one cell a reference picks for @: the cell itself, or the cell of a
// one-column range in the formula's row, or of a one-row range in its
// column; nothing (#VALUE!) otherwise.
std::optional<CellAddr> intersect_cell(const EvalContext& ctx, const RangeRef& ref);

}  // namespace zorv::sheet
