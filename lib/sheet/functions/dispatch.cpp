// builtin_dispatch: ids 0-103 and 469 are cases of the dispatcher itself;
// every other id runs through the chain of fourteen group dispatchers in a
// fixed order. An id nobody claims ends as #NAME?.
#include "sheet/functions/dispatch.h"

#include <utility>
#include <vector>

#include "sheet/functions/aggregates.h"
#include "sheet/functions/conditional_aggregates.h"
#include "sheet/functions/info.h"
#include "sheet/functions/logical.h"
#include "sheet/functions/math_rounding.h"

namespace zorv::sheet {
namespace {

constexpr FunctionId kEcmaCeiling = 469;

constexpr CellError kNotBuiltYet = kFunctionNotBuilt;

bool in(FunctionId id, FunctionId first, FunctionId last) { return id >= first && id <= last; }

// One group of the chain: pass a previous result on, compute own ids.
template <typename Handles, typename Compute>
FnResult group(FnResult previous, FunctionId id, Handles handles, Compute compute) {
    if (!std::holds_alternative<NotHandled>(previous)) return previous;
    if (!handles(id)) return NotHandled{};
    return compute();
}

thread_local std::uint64_t t_not_built_count = 0;

FnResult not_built() {
    ++t_not_built_count;
    return kNotBuiltYet;
}

FnResult inline_case(EvalContext& ctx, FunctionId id, ArgList args) {
    if (id <= 10) return aggregate_function(ctx, id, args);
    if (id <= 20) return logical_function(ctx, id, args);
    if (id <= 39 || id == kEcmaCeiling) return math_rounding_function(ctx, id, args);
    if (in(id, 40, 45)) return conditional_aggregate_function(ctx, id, args);
    if (in(id, 77, 82)) return info_core_function(ctx, id, args);
    // Lookups, text, dates, finance and SUBTOTAL (ids 46-76, 83-103) are
    // later families.
    return not_built();
}

FnResult chain(EvalContext& ctx, FunctionId id, ArgList args) {
    FnResult r = dispatch_math(ctx, id, args);
    r = dispatch_complex_bessel(std::move(r), ctx, id, args);
    r = dispatch_statistics(std::move(r), ctx, id, args);
    r = dispatch_text_extra(std::move(r), ctx, id, args);
    r = dispatch_byte_text(std::move(r), ctx, id, args);
    r = dispatch_web_info(std::move(r), ctx, id, args);
    r = dispatch_dates(std::move(r), ctx, id, args);
    r = dispatch_arrays(std::move(r), ctx, id, args);
    r = dispatch_database(std::move(r), ctx, id, args);
    r = dispatch_groupby(std::move(r), ctx, id, args);
    r = dispatch_sheets_compat(std::move(r), ctx, id, args);
    r = dispatch_finance(std::move(r), ctx, id, args);
    r = dispatch_securities(std::move(r), ctx, id, args);
    r = dispatch_info_eng(std::move(r), ctx, id, args);
    if (std::holds_alternative<NotHandled>(r)) return CellError::Name;
    return r;
}

}  // namespace

FnResult builtin_dispatch(EvalContext& ctx, FunctionId id, ArgList args) {
    if (id <= 103 || id == kEcmaCeiling) return inline_case(ctx, id, args);
    return chain(ctx, id, args);
}

std::uint64_t function_not_built_count() { return t_not_built_count; }

bool function_is_built(FunctionId id) {
    // The cases of inline_case that compute, and the binding forms that the
    // call evaluator handles before any dispatch.
    return id <= 45 || id == kEcmaCeiling || in(id, 77, 82) || in(id, 336, 347) || id == fn::Let || id == fn::Lambda ||
           id >= kFunctionCount;
}

bool expr_calls_function_not_built(const FormulaExpr& root) {
    return expr_any_call(root, [](FunctionId func) { return func != kNoFunction && !function_is_built(func); });
}

Value fn_result_value(FnResult result) {
    if (auto* v = std::get_if<Value>(&result)) return std::move(*v);
    if (auto* e = std::get_if<CellError>(&result)) return Value::error(*e);
    return Value::error(CellError::Name);
}

FnResult dispatch_math(EvalContext&, FunctionId id, ArgList) {
    return group(NotHandled{}, id, [](FunctionId i) { return in(i, 104, 158); }, not_built);
}

FnResult dispatch_complex_bessel(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 439, 468); }, not_built);
}

FnResult dispatch_statistics(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 161, 257) || in(i, 470, 473); },
                 not_built);
}

FnResult dispatch_text_extra(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 258, 274); }, not_built);
}

FnResult dispatch_byte_text(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 275, 285); }, not_built);
}

FnResult dispatch_web_info(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 286, 289); }, not_built);
}

FnResult dispatch_dates(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 290, 301); }, not_built);
}

FnResult dispatch_arrays(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id,
                 [](FunctionId i) { return in(i, 159, 160) || in(i, 302, 325) || in(i, 328, 335); },
                 not_built);
}

FnResult dispatch_groupby(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 348, 352); }, not_built);
}

FnResult dispatch_sheets_compat(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 474, 502); }, not_built);
}

FnResult dispatch_finance(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 353, 376); }, not_built);
}

FnResult dispatch_securities(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 377, 404); }, not_built);
}

FnResult dispatch_info_eng(FnResult previous, EvalContext&, FunctionId id, ArgList) {
    return group(std::move(previous), id, [](FunctionId i) { return in(i, 405, 438); }, not_built);
}

}  // namespace zorv::sheet
