// The walk shared by the call classifiers: unary, binary, percent and
// parenthesis nodes lead on; a call is examined, then its arguments walked.
#include "sheet/workbook/formula_calls.h"

namespace zorv::sheet {

namespace {

// Walks the operator path; `on_call` returns true to stop the walk.
template <typename OnCall>
bool walk_calls(const FormulaExpr& expr, OnCall& on_call) {
    switch (expr.kind()) {
        case ExprKind::Unary:
            return walk_calls(*std::get<ExprUnary>(expr.node).operand, on_call);
        case ExprKind::Binary: {
            const auto& binary = std::get<ExprBinary>(expr.node);
            return walk_calls(*binary.left, on_call) || walk_calls(*binary.right, on_call);
        }
        case ExprKind::Percent:
            return walk_calls(*std::get<ExprPercent>(expr.node).operand, on_call);
        case ExprKind::Paren:
            return walk_calls(*std::get<ExprParen>(expr.node).inner, on_call);
        case ExprKind::Call: {
            const auto& call = std::get<ExprCall>(expr.node);
            if (on_call(call)) return true;
            for (const FormulaExpr& arg : call.args) {
                if (walk_calls(arg, on_call)) return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool is_volatile_function(FunctionId id) {
    switch (id) {
        case fn::Rand: case fn::RandBetween: case fn::Today: case fn::Now: case fn::RandArray:
        case fn::Info: case fn::Offset: case fn::Indirect: case fn::GetPivotData: case fn::CellInfo:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool expr_has_volatile_call(const FormulaExpr& expr) {
    auto on_call = [](const ExprCall& call) { return is_volatile_function(call.func); };
    return walk_calls(expr, on_call);
}

bool expr_calls_function(const FormulaExpr& expr, FunctionId function) {
    auto on_call = [function](const ExprCall& call) { return call.func == function; };
    return walk_calls(expr, on_call);
}

void expr_visit_named_calls(const FormulaExpr& expr, const std::function<void(std::string_view)>& visit) {
    auto on_call = [&visit](const ExprCall& call) {
        if (call.func == kNoFunction && call.name) visit(*call.name);
        return false;
    };
    walk_calls(expr, on_call);
}

}  // namespace zorv::sheet
