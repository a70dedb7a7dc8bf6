// Function calls: the binding forms LET and LAMBDA, calling lambda values,
// and array lifting. Lifting evaluates each lifted argument once and then
// calls the function per result cell with literal nodes in its place.
#include "sheet/functions/call.h"

#include <array>
#include <cassert>
#include <string>
#include <utility>

#include "sheet/functions/array_ops.h"
#include "sheet/functions/eval_limits.h"
#include "sheet/functions/multi_area.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {
namespace {

constexpr FunctionId kMatch = 50;
// The captured name that marks a lambda made from a function name: the byte
// 1 followed by "eta", which no formula can write.
constexpr std::string_view kBuiltinMarker = "\x01" "eta";
// Parameter names of a rewritten builtin lambda start with the byte 1.
constexpr char kParamPrefix = '\x01';
// Longest text a function may give, in characters.
constexpr std::size_t kMaxResultChars = 32767;
constexpr std::size_t kMaxLiftCells = 4000000;
constexpr std::size_t kMaxLiftTextBytes = 268435456;

// ---- array-parameter masks ----

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr std::uint64_t bits(std::initializer_list<int> positions) {
    std::uint64_t m = 0;
    for (int p : positions) m |= std::uint64_t{1} << p;
    return m;
}
constexpr std::uint64_t kOddAndZero = 0xAAAAAAAAAAAAAAAAull | 1;
constexpr std::uint64_t kEven = 0x5555555555555555ull;

struct MaskGroup {
    std::uint64_t mask;
    std::initializer_list<std::string_view> names;
};

const std::array<std::uint64_t, kFunctionCount>& mask_table() {
    static const std::array<std::uint64_t, kFunctionCount> table = [] {
        std::array<std::uint64_t, kFunctionCount> t{};
        const MaskGroup groups[] = {
            {kAll,
             {"SUM", "AVERAGE", "MIN", "MAX", "COUNT", "COUNTA", "COUNTBLANK", "PRODUCT", "MEDIAN", "STDEV",
              "VAR", "AND", "OR", "XOR", "SUMPRODUCT", "ROW", "COLUMN", "ROWS", "COLUMNS", "CONCAT", "NPV",
              "SUBTOTAL", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "GCD", "LCM", "MULTINOMIAL",
              "IMPRODUCT", "IMSUM", "AVERAGEA", "MAXA", "MINA", "MODE", "MODE.MULT", "STDEVP", "STDEVA",
              "STDEVPA", "VARP", "VARA", "VARPA", "AVEDEV", "DEVSQ", "GEOMEAN", "HARMEAN", "KURT", "SKEW",
              "SKEW.P", "CORREL", "PEARSON", "RSQ", "COVAR", "COVARIANCE.S", "SLOPE", "INTERCEPT", "STEYX",
              "FREQUENCY", "CHISQ.TEST", "F.TEST", "OFFSET", "CHOOSECOLS", "CHOOSEROWS", "TAKE", "DROP",
              "FILTER", "SORT", "SORTBY", "UNIQUE", "VSTACK", "HSTACK", "TRANSPOSE", "EXPAND", "TOCOL",
              "TOROW", "WRAPROWS", "WRAPCOLS", "AREAS", "FORMULATEXT", "MAP", "REDUCE", "SCAN", "BYROW",
              "BYCOL", "MAKEARRAY", "ISOMITTED", "GROUPBY", "PIVOTBY", "PERCENTOF", "TRIMRANGE", "TYPE",
              "ISREF", "ISFORMULA", "SHEET", "SHEETS", "QUERY", "ARRAYFORMULA", "JOIN", "FLATTEN",
              "COUNTUNIQUE", "SORTN"}},
            {bits({0}),
             {"COUNTIF", "INDEX", "LARGE", "SMALL", "MINVERSE", "MDETERM", "PERCENTILE", "PERCENTILE.EXC",
              "QUARTILE", "QUARTILE.EXC", "PERCENTRANK", "PERCENTRANK.EXC", "TRIMMEAN", "Z.TEST",
              "ARRAYTOTEXT", "PHONETIC", "IRR", "MIRR", "ARRAY_CONSTRAIN"}},
            {bits({1}),
             {"VLOOKUP", "HLOOKUP", "MATCH", "RANK", "RANK.AVG", "TEXTBEFORE", "TEXTAFTER", "XMATCH",
              "GETPIVOTDATA", "CELL", "FVSCHEDULE"}},
            {bits({0, 1}),
             {"MMULT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT", "LINEST", "LOGEST", "T.TEST", "PROB",
              "XIRR"}},
            {bits({1, 2}), {"XLOOKUP", "FORECAST", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "LOOKUP", "XNPV"}},
            {bits({0, 1, 2}), {"TREND", "GROWTH", "TEXTSPLIT"}},
            {bits({0, 2}),
             {"SUMIF", "AVERAGEIF", "DAVERAGE", "DCOUNT", "DCOUNTA", "DGET", "DMAX", "DMIN", "DPRODUCT",
              "DSTDEV", "DSTDEVP", "DSUM", "DVAR", "DVARP"}},
            {bits({2}), {"NETWORKDAYS", "WORKDAY"}},
            {bits({3}), {"SERIESSUM", "NETWORKDAYS.INTL", "WORKDAY.INTL"}},
            {kOddAndZero, {"SUMIFS", "AVERAGEIFS", "MAXIFS", "MINIFS"}},
            {kEven, {"COUNTIFS"}},
            {kAll & ~bits({0}), {"CHOOSE"}},
            {kAll & ~bits({0, 1}), {"TEXTJOIN", "AGGREGATE"}},
        };
        for (const MaskGroup& g : groups) {
            for (std::string_view name : g.names) {
                FunctionId id = function_id_from_name(name);
                assert(id != kNoFunction && "function of the mask table missing from the name table");
                if (id < kFunctionCount) t[id] = g.mask;
            }
        }
        return t;
    }();
    return table;
}

// ---- LET and LAMBDA ----

// Cuts the scope list back to its length at construction (LET).
class ScopeMark {
public:
    explicit ScopeMark(EvalContext& ctx) : ctx_(ctx), length_(ctx.scopes.size()) {}
    ~ScopeMark() { ctx_.scopes.resize(length_); }
    ScopeMark(const ScopeMark&) = delete;
    ScopeMark& operator=(const ScopeMark&) = delete;

private:
    EvalContext& ctx_;
    std::size_t length_;
};

// Swaps in a lambda's own scope list for the body; puts everything back.
class LambdaFrame {
public:
    LambdaFrame(EvalContext& ctx, std::vector<ScopeEntry>& scope)
        : ctx_(ctx), scope_(scope), saved_flag_(ctx.array_arg_seen) {
        scope_.swap(ctx_.scopes);
        ++ctx_.name_depth;
        ctx_.array_arg_seen = false;
    }
    ~LambdaFrame() {
        ctx_.array_arg_seen = saved_flag_;
        --ctx_.name_depth;
        ctx_.scopes.swap(scope_);
    }
    LambdaFrame(const LambdaFrame&) = delete;
    LambdaFrame& operator=(const LambdaFrame&) = delete;

private:
    EvalContext& ctx_;
    std::vector<ScopeEntry>& scope_;
    bool saved_flag_;
};

// The binding of a LET value or a lambda argument node.
Binding bind_node(EvalContext& ctx, const FormulaExpr& node) {
    if (node.is<ExprMissing>()) return Omitted{};
    const FormulaExpr& inner = strip_parens(node);
    if (is_external_ref(inner)) {
        if (std::optional<Value> v = eval_external_ref(ctx, inner)) return std::move(*v);
    }
    RefResult ref = eval_reference(ctx, node);
    if (auto* r = std::get_if<RangeRef>(&ref)) return *r;
    if (auto* e = std::get_if<CellError>(&ref)) return Value::error(*e);
    return eval_formula_expr(ctx, node);
}

const SharedText* plain_name(const FormulaExpr& node) {
    const auto* name = node.get_if<ExprName>();
    if (!name || !name->name || name->name->empty()) return nullptr;
    // A name written after a sheet ("Sheet1!x") is no parameter or LET name.
    if (name->name->find('!') != std::string::npos) return nullptr;
    return &name->name;
}

Value eval_let(EvalContext& ctx, ArgList args) {
    if (args.size() < 3 || args.size() % 2 == 0) return Value::error(CellError::Value);
    ScopeMark mark(ctx);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const SharedText* name = plain_name(*args[i]);
        if (!name) return Value::error(CellError::Value);
        Binding b = bind_node(ctx, *args[i + 1]);
        ctx.scopes.push_back(ScopeEntry{*name, std::move(b)});
    }
    return eval_formula_expr(ctx, *args.back());
}

Value eval_lambda(EvalContext& ctx, ArgList args) {
    if (args.empty()) return Value::error(CellError::Value);
    auto lambda = std::make_shared<Lambda>();
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const SharedText* name = plain_name(*args[i]);
        if (!name) return Value::error(CellError::Value);
        for (const SharedText& p : lambda->params)
            if (ascii_eq_nocase(*p, **name)) return Value::error(CellError::Value);
        lambda->params.push_back(*name);
    }
    for (const ScopeEntry& e : ctx.scopes) {
        Value v;
        if (const auto* bound = std::get_if<Value>(&e.binding)) v = *bound;
        else if (const auto* r = std::get_if<RangeRef>(&e.binding)) v = range_to_value(ctx, r->sheet, r->range);
        lambda->captured.emplace_back(e.name, std::move(v));
    }
    lambda->body = std::make_shared<const FormulaExpr>(*args.back());
    return Value::lambda(std::move(lambda));
}

// ---- dispatch and lifting ----

Value finish_result(FnResult result) {
    Value v = fn_result_value(std::move(result));
    if (v.is_text()) {
        const std::string& t = v.as_text();
        if (t.size() > kMaxResultChars && utf8_char_count(t) > kMaxResultChars)
            return Value::error(CellError::Value);
    }
    return v;
}

// One builtin_dispatch with array_arg_seen lowered; tells whether it rose.
FnResult dispatch_once(EvalContext& ctx, FunctionId id, ArgList args, bool& raised) {
    struct FlagRestore {
        EvalContext& ctx;
        bool saved;
        bool& raised;
        ~FlagRestore() {
            raised = ctx.array_arg_seen;
            ctx.array_arg_seen = saved;
        }
    } restore{ctx, ctx.array_arg_seen, raised};
    ctx.array_arg_seen = false;
    return builtin_dispatch(ctx, id, args);
}

Value lift_call(EvalContext& ctx, FunctionId id, ArgList args, FnResult first) {
    // Positions that are lifted: evaluated once here.
    std::vector<std::optional<Value>> lifted(args.size());
    bool any_array = false;
    std::size_t rows = 1, cols = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const FormulaExpr& node = *args[i];
        if (arg_takes_array(id, i) || node.is<ExprLit>() || node.is<ExprMissing>()) continue;
        lifted[i] = eval_formula_expr(ctx, node);
        if (lifted[i]->is_array()) {
            any_array = true;
            const Matrix& m = *lifted[i]->as_array();
            rows = std::max(rows, m.rows);
            cols = std::max(cols, m.cols);
        }
    }
    if (!any_array) return finish_result(std::move(first));
    if (rows * cols > kMaxLiftCells) return Value::error(CellError::Num);

    std::vector<FormulaExpr> literals(args.size());
    std::vector<const FormulaExpr*> cell_args(args.begin(), args.end());
    for (std::size_t i = 0; i < args.size(); ++i)
        if (lifted[i]) cell_args[i] = &literals[i];
    std::vector<Value> cells;
    cells.reserve(rows * cols);
    std::size_t text_bytes = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (!lifted[i]) continue;
                const Value& v = *lifted[i];
                Value element;
                if (!v.is_array()) {
                    element = v;
                } else {
                    const Matrix& m = *v.as_array();
                    std::size_t rr = m.rows == 1 ? 0 : r;
                    std::size_t cc = m.cols == 1 ? 0 : c;
                    element = rr < m.rows && cc < m.cols ? m.at(rr, cc) : Value::error(CellError::Na);
                }
                literals[i] = expr_lit(std::move(element));
            }
            if (eval_thread_state().depth > 0 && eval_thread_state().budget == 0)
                return Value::error(CellError::Num);
            if (!eval_step_check() || eval_time_expired()) return Value::error(CellError::Num);
            bool raised = false;
            Value cell = fn_result_value(dispatch_once(ctx, id, cell_args, raised));
            if (cell.is_text()) {
                text_bytes += cell.as_text().size();
                if (text_bytes > kMaxLiftTextBytes) return Value::error(CellError::Num);
            }
            cells.push_back(std::move(cell));
        }
    }
    eval_step_charge_saturating(cells.size());
    return array_to_value(Matrix::from_data(rows, cols, std::move(cells)));
}

// True when a multi-area argument may be among the arguments.
bool may_have_areas(ArgList args) {
    for (const FormulaExpr* a : args) {
        if (const auto* r = a->get_if<ExprRef>(); r && r->sheet) return true;
        if (const auto* r = a->get_if<ExprRange>(); r && r->sheet) return true;
        if (const auto* b = a->get_if<ExprBinary>(); b && b->op == BinaryOp::Union) return true;
        if (a->is<ExprParen>()) return true;
    }
    return false;
}

}  // namespace

std::uint64_t array_param_mask(FunctionId id) {
    return id < kFunctionCount ? mask_table()[id] : 0;
}

std::uint64_t function_ref_arg_mask(FunctionId id) { return array_param_mask(id); }

bool arg_takes_array(FunctionId id, std::size_t index) {
    std::uint64_t mask = array_param_mask(id);
    if (index >= 64) return mask == kAll;
    return (mask >> index) & 1u;
}

Value dispatch_with_lifting(EvalContext& ctx, FunctionId id, ArgList args) {
    bool raised = false;
    FnResult first = dispatch_once(ctx, id, args, raised);
    if (!raised) return finish_result(std::move(first));
    return lift_call(ctx, id, args, std::move(first));
}

Value eval_function_call(EvalContext& ctx, FunctionId id, ArgList args) {
    if (id == fn::Let) return eval_let(ctx, args);
    if (id == fn::Lambda) return eval_lambda(ctx, args);
    if (may_have_areas(args)) {
        if (std::optional<Value> v = eval_multi_area_call(ctx, id, args)) return std::move(*v);
    }
    if (id == kMatch && args.size() == 3) {
        if (std::optional<Value> v = match_array_index(ctx, args)) return std::move(*v);
    }
    return dispatch_with_lifting(ctx, id, args);
}

Value builtin_as_lambda(FunctionId id) {
    auto lambda = std::make_shared<Lambda>();
    lambda->captured.emplace_back(make_shared_text(std::string(kBuiltinMarker)), Value{});
    lambda->body = std::make_shared<const FormulaExpr>(expr_call(id, {}));
    return Value::lambda(std::move(lambda));
}

std::vector<CallArg> collect_call_args(EvalContext& ctx, ArgList args) {
    std::vector<CallArg> out;
    out.reserve(args.size());
    for (const FormulaExpr* a : args) {
        Binding b = bind_node(ctx, *a);
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<CallArg> values_as_call_args(std::vector<Value> values) {
    std::vector<CallArg> out;
    out.reserve(values.size());
    for (Value& v : values) out.emplace_back(std::move(v));
    return out;
}

Value call_lambda(EvalContext& ctx, const Lambda& lambda, const std::vector<CallArg>& args) {
    if (!lambda.captured.empty() && lambda.captured.front().first &&
        *lambda.captured.front().first == kBuiltinMarker && lambda.body) {
        const auto* call = lambda.body->get_if<ExprCall>();
        if (call && call->func != kNoFunction && call->func < kFunctionCount) {
            Lambda direct;
            std::vector<FormulaExpr> call_args;
            for (std::size_t i = 0; i < args.size(); ++i) {
                SharedText name = make_shared_text(kParamPrefix + std::to_string(i));
                direct.params.push_back(name);
                call_args.push_back(expr_name(*name));
            }
            direct.body = std::make_shared<const FormulaExpr>(expr_call(call->func, std::move(call_args)));
            return call_lambda(ctx, direct, args);
        }
    }
    if (args.size() > lambda.params.size()) return Value::error(CellError::Value);
    if (ctx.name_depth > kMaxLambdaDepth) return Value::error(CellError::Num);
    if (!eval_count_call()) return Value::error(CellError::Num);
    if (!lambda.body) return Value::error(CellError::Value);

    std::vector<ScopeEntry> scope;
    scope.reserve(lambda.captured.size() + lambda.params.size());
    for (const auto& [name, value] : lambda.captured) scope.push_back(ScopeEntry{name, value});
    for (std::size_t i = 0; i < lambda.params.size(); ++i) {
        Binding b = Omitted{};
        if (i < args.size()) b = std::visit([](const auto& a) -> Binding { return a; }, args[i]);
        scope.push_back(ScopeEntry{lambda.params[i], std::move(b)});
    }
    LambdaFrame frame(ctx, scope);
    return eval_formula_expr(ctx, *lambda.body);
}

}  // namespace zorv::sheet
