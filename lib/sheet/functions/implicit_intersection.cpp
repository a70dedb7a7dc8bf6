// Implicit intersection of formulas kept in files: the evaluation mode of each
// position in a tree, the reader's rewrite that adds "@", and the writer's test
// for formulas that must be stored as one-cell array formulas.
#include "sheet/functions/implicit_intersection.h"

#include <array>
#include <string_view>
#include <utility>

#include "sheet/functions/call.h"

namespace zorv::sheet {
namespace {

// Functions whose every argument is evaluated as an array.
constexpr std::string_view kAllArrayFunctions[] = {
    "SUMPRODUCT", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "CORREL", "PEARSON", "RSQ", "COVAR",
    "COVARIANCE.S", "SLOPE", "INTERCEPT", "STEYX", "FREQUENCY", "CHISQ.TEST", "F.TEST",
    "CHOOSECOLS", "CHOOSEROWS", "TAKE", "DROP", "FILTER", "SORT", "SORTBY", "UNIQUE", "VSTACK",
    "HSTACK", "EXPAND", "TOCOL", "TOROW", "WRAPROWS", "WRAPCOLS", "MAP", "REDUCE", "SCAN",
    "BYROW", "BYCOL", "MAKEARRAY", "GROUPBY", "PIVOTBY", "PERCENTOF", "QUERY", "ARRAYFORMULA",
    "JOIN", "FLATTEN", "COUNTUNIQUE", "SORTN",
};

// Functions with some array arguments: bit i set for argument i.
struct ArrayArgs {
    std::string_view name;
    std::uint64_t mask;
};
constexpr ArrayArgs kArrayArguments[] = {
    {"XLOOKUP", 0b110}, {"FORECAST", 0b110}, {"LOOKUP", 0b110},
    {"AGGREGATE", 0b11111100},
    {"MMULT", 0b11}, {"LINEST", 0b11}, {"LOGEST", 0b11}, {"T.TEST", 0b11}, {"PROB", 0b11},
    {"MINVERSE", 0b1}, {"MDETERM", 0b1}, {"TRANSPOSE", 0b1}, {"ARRAY_CONSTRAIN", 0b1},
    {"TREND", 0b111}, {"GROWTH", 0b111},
    {"XMATCH", 0b10},
};

// Array-returning functions the reader always intersects.
constexpr std::string_view kArrayResultFunctions[] = {
    "MMULT", "MINVERSE", "TREND", "GROWTH", "LINEST", "LOGEST", "FREQUENCY", "TRANSPOSE",
};

constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

struct FunctionTables {
    std::array<bool, kFunctionCount> all_array{};
    std::array<std::uint64_t, kFunctionCount> array_args{};
    std::array<bool, kFunctionCount> array_result{};
    FunctionId row = kNoFunction, column = kNoFunction;
};

// Looked up once by name: the ids of names this build does not know stay unset.
const FunctionTables& function_tables() {
    static const FunctionTables tables = [] {
        FunctionTables t;
        auto id_of = [](std::string_view name) -> int {
            FunctionId id = function_id_from_name(name);
            return id < kFunctionCount ? id : -1;
        };
        for (std::string_view name : kAllArrayFunctions)
            if (int id = id_of(name); id >= 0) t.all_array[id] = true;
        for (const ArrayArgs& entry : kArrayArguments)
            if (int id = id_of(entry.name); id >= 0) t.array_args[id] |= entry.mask;
        for (std::string_view name : kArrayResultFunctions)
            if (int id = id_of(name); id >= 0) t.array_result[id] = true;
        t.row = function_id_from_name("ROW");
        t.column = function_id_from_name("COLUMN");
        return t;
    }();
    return tables;
}

bool is_known(FunctionId func) { return func < kFunctionCount; }

bool left_as_written(const ExprCall& call) {
    return !is_known(call.func) || call.func == fn::Let || call.func == fn::Lambda;
}

// Operands of arithmetic, comparison, concatenation, sign and percent keep
// array mode and otherwise want one value.
ArgMode operand_mode(ArgMode mode) {
    return mode == ArgMode::AsArray ? ArgMode::AsArray : ArgMode::SingleValue;
}

bool is_value_operator(BinaryOp op) { return op <= BinaryOp::Ge; }

bool has_this_row(const ExprStructured& node) {
    return node.ref.get() && (node.ref->items & struct_item::ThisRow) != 0;
}

bool is_number_one(const FormulaExpr& expr) {
    const auto* number = expr.get_if<ExprNumber>();
    return number && number->value == 1.0;
}

// An OFFSET call gives several cells unless its height and width are absent
// or 1.
bool offset_gives_area(const ExprCall& call) {
    const std::vector<FormulaExpr>& args = call.args;
    if (args.size() <= 3) return false;
    auto one_or_missing = [](const FormulaExpr& arg) {
        return arg.is<ExprMissing>() || is_number_one(arg);
    };
    bool height_single = one_or_missing(args[3]);
    bool width_single = args.size() < 5 || one_or_missing(args[4]);
    return !(height_single && width_single);
}

bool call_gives_array(const ExprCall& call) {
    const FunctionTables& tables = function_tables();
    if (tables.array_result[call.func]) return true;
    if (call.func == tables.row || call.func == tables.column)
        return !call.args.empty() && range_is_multi_cell(&call.args[0]);
    if (call.func == fn::Offset) return offset_gives_area(call);
    return false;
}

void wrap_at(FormulaExpr& expr) { expr = expr_unary(UnaryOp::At, std::move(expr)); }

// "@" binds tighter than the reference operators, so an operator node gets
// parentheses under it; otherwise its text would read back as a different tree.
void wrap_at_operator(FormulaExpr& expr) {
    expr = expr_unary(UnaryOp::At, expr_paren(std::move(expr)));
}

void rewrite(FormulaExpr& expr, ArgMode mode);

void rewrite_call(FormulaExpr& expr, ExprCall& call, ArgMode mode) {
    if (left_as_written(call)) return;
    for (std::size_t i = 0; i < call.args.size(); ++i)
        rewrite(call.args[i], arg_eval_mode(mode, call.func, i));
    if (mode == ArgMode::SingleValue && call_gives_array(call)) wrap_at(expr);
}

void rewrite(FormulaExpr& expr, ArgMode mode) {
    switch (expr.kind()) {
    case ExprKind::Name:
    case ExprKind::Range:
        if (mode == ArgMode::SingleValue) wrap_at(expr);
        return;
    case ExprKind::Unary: {
        auto& unary = *expr.get_if<ExprUnary>();
        if (unary.op != UnaryOp::At) rewrite(*unary.operand, operand_mode(mode));
        return;
    }
    case ExprKind::Binary: {
        auto& binary = *expr.get_if<ExprBinary>();
        if (is_value_operator(binary.op)) {
            rewrite(*binary.left, operand_mode(mode));
            rewrite(*binary.right, operand_mode(mode));
            return;
        }
        rewrite(*binary.left, ArgMode::AsReference);
        rewrite(*binary.right, ArgMode::AsReference);
        if (mode == ArgMode::SingleValue && binary.op != BinaryOp::Union) wrap_at_operator(expr);
        return;
    }
    case ExprKind::Percent:
        rewrite(*expr.get_if<ExprPercent>()->operand, operand_mode(mode));
        return;
    case ExprKind::Paren:
        rewrite(*expr.get_if<ExprParen>()->inner, mode);
        return;
    case ExprKind::Call:
        rewrite_call(expr, *expr.get_if<ExprCall>(), mode);
        return;
    case ExprKind::Structured:
        if (mode == ArgMode::SingleValue && !has_this_row(*expr.get_if<ExprStructured>()))
            wrap_at(expr);
        return;
    default:
        return;
    }
}

}  // namespace

ArgMode arg_eval_mode(ArgMode mode, FunctionId func, std::uint64_t index) {
    if (mode == ArgMode::AsArray && func != fn::If) return ArgMode::AsArray;
    if (!is_known(func)) return ArgMode::SingleValue;
    const FunctionTables& tables = function_tables();
    if (tables.all_array[func]) return ArgMode::AsArray;
    if (index < 64 && ((tables.array_args[func] >> index) & 1u)) return ArgMode::AsArray;
    std::uint64_t refs = function_ref_arg_mask(func);
    bool takes_reference = index < 64 ? ((refs >> index) & 1u) != 0 : refs == kAllBits;
    return takes_reference ? ArgMode::AsReference : ArgMode::SingleValue;
}

FormulaExpr expr_implicit_intersect(FormulaExpr expr, ArgMode mode) {
    rewrite(expr, mode);
    return expr;
}

bool expr_needs_array_eval(const FormulaExpr& expr, ArgMode mode) {
    switch (expr.kind()) {
    case ExprKind::Range:
        return mode == ArgMode::SingleValue;
    case ExprKind::Unary: {
        const auto& unary = *expr.get_if<ExprUnary>();
        return unary.op != UnaryOp::At && expr_needs_array_eval(*unary.operand, operand_mode(mode));
    }
    case ExprKind::Percent:
        return expr_needs_array_eval(*expr.get_if<ExprPercent>()->operand, operand_mode(mode));
    case ExprKind::Binary: {
        const auto& binary = *expr.get_if<ExprBinary>();
        if (is_value_operator(binary.op))
            return expr_needs_array_eval(*binary.left, operand_mode(mode)) ||
                   expr_needs_array_eval(*binary.right, operand_mode(mode));
        if (binary.op != BinaryOp::Union && mode == ArgMode::SingleValue) return true;
        return expr_needs_array_eval(*binary.left, ArgMode::AsReference) ||
               expr_needs_array_eval(*binary.right, ArgMode::AsReference);
    }
    case ExprKind::Paren:
        return expr_needs_array_eval(*expr.get_if<ExprParen>()->inner, mode);
    case ExprKind::Call: {
        const auto& call = *expr.get_if<ExprCall>();
        if (left_as_written(call)) return false;
        for (std::size_t i = 0; i < call.args.size(); ++i)
            if (expr_needs_array_eval(call.args[i], arg_eval_mode(mode, call.func, i))) return true;
        return false;
    }
    case ExprKind::Structured:
        return mode == ArgMode::SingleValue && !has_this_row(*expr.get_if<ExprStructured>());
    default:
        return false;
    }
}

bool range_is_multi_cell(const FormulaExpr* expr) {
    if (!expr) return false;
    const auto* range = expr->get_if<ExprRange>();
    if (!range) return false;
    return range->a.row != range->b.row || range->a.col != range->b.col ||
           range->a.row_abs != range->b.row_abs || range->a.col_abs != range->b.col_abs;
}

}  // namespace zorv::sheet
