// Function calls: LET and LAMBDA, calling lambda values, and array lifting
// (a function given an array where it wants one value is computed once per
// element).
#pragma once

#include <cstdint>
#include <vector>

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

// One argument of a lambda or macro call: a value, a reference or omitted.
using CallArg = std::variant<Value, RangeRef, Omitted>;

// A Call node of a built-in function (never kNoFunction).
Value eval_function_call(EvalContext& ctx, FunctionId id, ArgList args);

// builtin_dispatch with array lifting: when the function met an array where
// it wants one value, it is computed again for each element.
Value dispatch_with_lifting(EvalContext& ctx, FunctionId id, ArgList args);

// Applies a lambda to arguments.
Value call_lambda(EvalContext& ctx, const Lambda& lambda, const std::vector<CallArg>& args);

// Bit i set: argument i takes a range or array as it is and is never
// lifted. All ones also covers positions from 64 on.
std::uint64_t array_param_mask(FunctionId id);
// The same mask, as the file readers name it.
std::uint64_t function_ref_arg_mask(FunctionId id);
// Whether argument `index` of `id` takes arrays as they are.
bool arg_takes_array(FunctionId id, std::size_t index);

// A lambda without parameters that calls the function with the arguments
// it is given, so a function name can stand where a LAMBDA is expected.
Value builtin_as_lambda(FunctionId id);

// The arguments of a call as values, references or omitted.
std::vector<CallArg> collect_call_args(EvalContext& ctx, ArgList args);
// Plain values as call arguments.
std::vector<CallArg> values_as_call_args(std::vector<Value> values);

}  // namespace zorv::sheet
