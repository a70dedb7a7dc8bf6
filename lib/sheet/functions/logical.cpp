// IF, IFERROR, IFNA, IFS, AND, OR, NOT, XOR, TRUE and FALSE. The branch
// functions evaluate only the branch they choose and give its whole value
// (an array, a lambda or an error alike).
#include "sheet/functions/logical.h"

#include <optional>
#include <vector>

#include "sheet/functions/args.h"

namespace zorv::sheet {
namespace {

enum Id : FunctionId { If = 11, IfError, IfNa, Ifs, And, Or, Not, Xor, True, False };

FnResult eval_if(EvalContext& ctx, ArgList args) {
    if (args.empty() || args.size() > 3) return CellError::Value;
    CellResult<bool> cond = eval_bool_arg(ctx, *args[0]);
    if (!cond) return cond.error();
    if (cond.value()) {
        if (args.size() == 1) return Value::boolean(true);
        return eval_formula_expr(ctx, *args[1]);
    }
    if (args.size() == 3) return eval_formula_expr(ctx, *args[2]);
    return Value::boolean(false);
}

FnResult eval_iferror(EvalContext& ctx, ArgList args, bool only_na) {
    if (args.size() != 2) return CellError::Value;
    const bool saved = ctx.array_arg_seen;
    ctx.array_arg_seen = false;
    Value v = eval_scalar_arg(ctx, *args[0]);
    const bool raised = ctx.array_arg_seen;
    ctx.array_arg_seen = saved || raised;
    // An array argument reads as #VALUE! here; the call is then lifted, so
    // that error must not choose the fallback.
    const bool take_fallback =
        v.is_error() && (only_na ? v.as_error() == CellError::Na : !raised);
    if (take_fallback) return eval_formula_expr(ctx, *args[1]);
    return v;
}

FnResult eval_ifs(EvalContext& ctx, ArgList args) {
    if (args.empty() || args.size() % 2 != 0) return CellError::Value;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        Value c = eval_formula_expr(ctx, *args[i]);
        if (c.is_array() || c.is_lambda()) {
            ctx.array_arg_seen = true;
            c = Value::error(CellError::Value);
        }
        CellResult<bool> b = value_to_bool(c);
        if (!b) return b.error();
        if (b.value()) return eval_formula_expr(ctx, *args[i + 1]);
    }
    return CellError::Na;
}

// AND, OR and XOR: collect booleans argument by argument.
FnResult fold_logical(EvalContext& ctx, FunctionId id, ArgList args) {
    if (args.empty()) return CellError::Value;
    std::size_t count = 0, trues = 0;
    auto add = [&](bool b) {
        ++count;
        if (b) ++trues;
    };
    for (const FormulaExpr* arg : args) {
        if (arg->is<ExprMissing>()) {
            add(false);
            continue;
        }
        std::optional<CellError> error;
        for_each_arg_value(ctx, *arg, [&](const Value& v, bool direct) {
            switch (v.tag()) {
            case ValueTag::Empty: return;
            case ValueTag::Number: add(v.as_number() != 0); return;  // NaN counts as not 0
            case ValueTag::Bool: add(v.as_bool()); return;
            case ValueTag::Error: error = v.as_error(); return;  // the last one of the argument
            default:
                if (!direct) return;
                CellResult<bool> b = value_to_bool(v);
                if (b) add(b.value());
                else error = b.error();
            }
        });
        if (error) return *error;
    }
    if (count == 0) return CellError::Value;
    switch (id) {
    case And: return Value::boolean(trues == count);
    case Or: return Value::boolean(trues > 0);
    default: return Value::boolean(trues % 2 == 1);
    }
}

}  // namespace

FnResult logical_function(EvalContext& ctx, FunctionId id, ArgList args) {
    switch (id) {
    case If: return eval_if(ctx, args);
    case IfError: return eval_iferror(ctx, args, false);
    case IfNa: return eval_iferror(ctx, args, true);
    case Ifs: return eval_ifs(ctx, args);
    case And:
    case Or:
    case Xor: return fold_logical(ctx, id, args);
    case Not: {
        if (args.size() != 1) return CellError::Value;
        CellResult<bool> b = eval_bool_arg(ctx, *args[0]);
        if (!b) return b.error();
        return Value::boolean(!b.value());
    }
    case True: return Value::boolean(true);
    case False: return Value::boolean(false);
    default: return CellError::Name;
    }
}

}  // namespace zorv::sheet
