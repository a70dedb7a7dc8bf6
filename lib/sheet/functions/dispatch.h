// The dispatch of built-in functions: one entry computes any FunctionId from
// its unevaluated argument nodes. Ids 0-103 and 469 are cases of the
// dispatcher; all others go through a fixed chain of group dispatchers.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "sheet/formula/function_names.h"
#include "sheet/functions/evaluator.h"

namespace zorv::sheet {

// Between the group dispatchers only: the id is not this group's.
struct NotHandled {};

// What a built-in function gives: a value, an error code, or NotHandled.
using FnResult = std::variant<Value, CellError, NotHandled>;

// The argument nodes of a call, unevaluated, in source order.
using ArgList = std::span<const FormulaExpr* const>;

// Computes one call. An id nobody computes gives #NAME?; a count of
// arguments outside a function's range gives #VALUE!.
FnResult builtin_dispatch(EvalContext& ctx, FunctionId id, ArgList args);

// The chain, in order. Each passes a previous result that is not NotHandled
// on unchanged, computes its own ids and gives NotHandled for others.
FnResult dispatch_math(EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_complex_bessel(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_statistics(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_text_extra(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_byte_text(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_web_info(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_dates(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_arrays(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_database(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_groupby(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_sheets_compat(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_finance(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_securities(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);
FnResult dispatch_info_eng(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args);

// The error value of functions whose family is not built yet (#CALC!): a
// clear failure, never a made-up result.
inline constexpr CellError kFunctionNotBuilt = CellError::Calc;

// An FnResult as a Value (an error code becomes its error value).
Value fn_result_value(FnResult result);

// How often, on this thread, a call reached a function whose group is not
// built yet. An evaluation during which the count grew computed nothing
// trustworthy: recalculation keeps the cell's previous (loaded) result
// instead (recalc/eval_cell.cpp), and shows #CALC! only when there is none.
std::uint64_t function_not_built_count();

// False for a function id that a dispatcher may answer with "not built yet"
// (ids some other path computes in part, such as MATCH, count as not built).
bool function_is_built(FunctionId id);

// True when the tree calls a function that is not built (function_is_built).
bool expr_calls_function_not_built(const FormulaExpr& expr);

}  // namespace zorv::sheet
