// How built-in functions read their arguments: as a scalar, a number, a
// boolean, a text, a reference, a range-or-array or one value at a time.
// The coercions here make the function families behave alike.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "sheet/functions/array_ops.h"
#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

// An argument standing for a block of cells: a reference read on demand, or
// an array. Element (row, col) is read with array_view_get, which counts a
// reference read against the step budget (an empty budget reads as #NUM!).
using RangeArg = ArrayView;

// Element at a flat row-major index (below rows x cols).
Value range_arg_element(const RangeArg& arg, std::size_t index);

// Empty FALSE; numbers non-zero; the texts TRUE/VERDADERO and FALSE/FALSO in
// any ASCII case; Bool itself; errors pass; other texts, arrays, lambdas #VALUE!.
CellResult<bool> value_to_bool(const Value& value);

// A scalar; an Array or Lambda gives #VALUE! and raises array_arg_seen.
Value eval_scalar_arg(EvalContext& ctx, const FormulaExpr& node);
CellResult<double> eval_number_arg(EvalContext& ctx, const FormulaExpr& node);
// The default when `index` is past the arguments or names a Missing node.
CellResult<double> opt_number_arg(EvalContext& ctx, ArgList args, std::size_t index, double fallback);
CellResult<bool> eval_bool_arg(EvalContext& ctx, const FormulaExpr& node);
CellResult<bool> opt_bool_arg(EvalContext& ctx, ArgList args, std::size_t index, bool fallback);
// Like eval_scalar_arg, but a reference to one cell gives the stored value
// (an empty cell stays Empty).
Value eval_cell_value_arg(EvalContext& ctx, const FormulaExpr& node);
CellResult<SharedText> eval_text_arg(EvalContext& ctx, const FormulaExpr& node);
// Exactly one argument, read with eval_text_arg.
CellResult<SharedText> single_text_arg(EvalContext& ctx, ArgList args);

// Visitor of for_each_arg_value: a value and whether it was given directly
// (true) or met inside a range or array (false).
using ArgValueVisitor = std::function<void(const Value& value, bool direct)>;
// Every value of one argument: the stored non-empty cells of a reference
// (column by column), the elements of an array, or the value itself.
void for_each_arg_value(EvalContext& ctx, const FormulaExpr& node, const ArgValueVisitor& visit);

CellResult<RangeArg> eval_range_arg(EvalContext& ctx, const FormulaExpr& node);
// The argument must be a reference; values give #VALUE!.
CellResult<RangeRef> eval_ref_arg(EvalContext& ctx, const FormulaExpr& node);
// A reference when the node is one, otherwise its value (arrays kept).
std::variant<RangeRef, Value> eval_ref_or_value(EvalContext& ctx, const FormulaExpr& node);
// A rows x cols matrix of `values`, after charging the step budget.
Matrix values_to_matrix(std::vector<Value> values, std::size_t rows, std::size_t cols);

// The numbers of one argument by the SUM rules (texts and booleans of
// ranges skipped, direct ones converted); the first error met wins.
CellResult<std::vector<double>> arg_numbers(EvalContext& ctx, const FormulaExpr& node);

}  // namespace zorv::sheet
