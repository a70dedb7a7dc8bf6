// The formula evaluator: a walk over the tree that resolves references,
// names and operators and hands calls to the function-call layer. Every
// node passes the runaway guards first (stack window, step budget).
#include "sheet/functions/evaluator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <new>
#include <utility>

#include "sheet/functions/args.h"
#include "sheet/functions/array_ops.h"
#include "sheet/functions/call.h"
#include "sheet/functions/eval_limits.h"
#include "sheet/functions/operand.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

// Ranges of this many cells or more are clipped to the used area first.
constexpr std::uint64_t kClipCells = 1000001;
// Largest range made into one array.
constexpr std::uint64_t kMaxMatrixCells = 4000000;

Value error_value(CellError e) { return Value::error(e); }

std::uint64_t range_cells(const CellRange& r) {
    return std::uint64_t{r.last_row - r.first_row + 1} * std::uint64_t{r.last_col - r.first_col + 1};
}

CellRange normalised(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
    return CellRange{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

// Sets the scope list aside for a defined name's body and raises the name
// depth; both are put back when the guard ends.
class NameBodyScope {
public:
    explicit NameBodyScope(EvalContext& ctx) : ctx_(ctx) {
        saved_.swap(ctx_.scopes);
        ++ctx_.name_depth;
    }
    ~NameBodyScope() {
        ctx_.scopes.swap(saved_);
        --ctx_.name_depth;
    }
    NameBodyScope(const NameBodyScope&) = delete;
    NameBodyScope& operator=(const NameBodyScope&) = delete;

private:
    EvalContext& ctx_;
    std::vector<ScopeEntry> saved_;
};

// Moves the relative parts of a defined name's references by the formula
// cell's position, wrapping around the grid.
void move_relative_refs(FormulaExpr& expr, std::uint32_t drow, std::uint32_t dcol) {
    auto move = [&](CellAddr& a, bool rows, bool cols) {
        if (rows && !a.row_abs) a.row = static_cast<std::uint32_t>((std::uint64_t{a.row} + drow) % kSheetRows);
        if (cols && !a.col_abs) a.col = static_cast<std::uint32_t>((std::uint64_t{a.col} + dcol) % kSheetCols);
    };
    expr_visit_refs(expr, [&](FormulaExpr& node) {
        if (auto* ref = node.get_if<ExprRef>()) {
            move(ref->addr, true, true);
        } else if (auto* range = node.get_if<ExprRange>()) {
            bool rows = range->kind != RangeKind::Cols;
            bool cols = range->kind != RangeKind::Rows;
            move(range->a, rows, cols);
            move(range->b, rows, cols);
        } else if (auto* spill = node.get_if<ExprSpillRef>()) {
            move(spill->addr, true, true);
        }
    });
}

// The reference forms of INDEX, OFFSET, INDIRECT and TRIMRANGE belong to the
// lookup and reference functions, which are not built yet: until then those
// calls are no reference and are evaluated as values.
RefResult reference_call(EvalContext&, FunctionId, const ExprCall&) { return NotReference{}; }

RefResult ref_of_range_node(EvalContext& ctx, const ExprRange& range) {
    CellResult<std::uint32_t> sheet = resolve_sheet(ctx, range.sheet);
    if (!sheet) return sheet.error();
    CellRange r = normalised(range.a.row, range.a.col, range.b.row, range.b.col);
    if (range.kind == RangeKind::Cols) {
        r.first_row = 0;
        r.last_row = kLastRow;
    } else if (range.kind == RangeKind::Rows) {
        r.first_col = 0;
        r.last_col = kLastCol;
    }
    if (range.kind != RangeKind::Cells || range_cells(r) >= kClipCells)
        r = clip_to_used_area(*ctx.source, sheet.value(), r);
    return RangeRef{sheet.value(), r};
}

RefResult ref_of_binary(EvalContext& ctx, const ExprBinary& bin) {
    RefResult left = eval_reference(ctx, *bin.left);
    if (auto* e = std::get_if<CellError>(&left)) return *e;
    RefResult right = eval_reference(ctx, *bin.right);
    if (auto* e = std::get_if<CellError>(&right)) return *e;
    auto* a = std::get_if<RangeRef>(&left);
    auto* b = std::get_if<RangeRef>(&right);
    if (!a || !b || a->sheet != b->sheet) return CellError::Value;
    if (bin.op == BinaryOp::Isect) {
        CellRange r{std::max(a->range.first_row, b->range.first_row),
                    std::max(a->range.first_col, b->range.first_col),
                    std::min(a->range.last_row, b->range.last_row),
                    std::min(a->range.last_col, b->range.last_col)};
        if (r.first_row > r.last_row || r.first_col > r.last_col) return CellError::Null;
        return RangeRef{a->sheet, r};
    }
    CellRange r{std::min(a->range.first_row, b->range.first_row),
                std::min(a->range.first_col, b->range.first_col),
                std::max(a->range.last_row, b->range.last_row),
                std::max(a->range.last_col, b->range.last_col)};
    if (range_cells(r) > kClipCells - 1) r = clip_to_used_area(*ctx.source, a->sheet, r);
    return RangeRef{a->sheet, r};
}

RefResult ref_of_call(EvalContext& ctx, const ExprCall& call) {
    const std::size_t n = call.args.size();
    if (call.func == fn::If && (n == 2 || n == 3)) {
        Value cond = eval_formula_expr(ctx, call.args[0]);
        if (cond.is_array()) return NotReference{};
        CellResult<bool> b = value_to_bool(cond);
        if (!b) return b.error();
        if (b.value()) return eval_reference(ctx, call.args[1]);
        if (n == 3) return eval_reference(ctx, call.args[2]);
        return NotReference{};
    }
    if (call.func == fn::Choose && n >= 2) {
        Value index = eval_formula_expr(ctx, call.args[0]);
        if (index.is_array()) return NotReference{};
        CellResult<double> x = value_to_number(index);
        if (!x) return x.error();
        if (!(x.value() >= 1)) return CellError::Value;
        double k = std::trunc(x.value());
        if (k >= static_cast<double>(n)) return CellError::Value;
        return eval_reference(ctx, call.args[static_cast<std::size_t>(k)]);
    }
    if (call.func == fn::Index || call.func == fn::Offset || call.func == fn::Indirect ||
        call.func == fn::TrimRange)
        return reference_call(ctx, call.func, call);
    return NotReference{};
}

// The function-name rule: a name that is neither bound nor defined.
Value function_name_value(std::string_view name) {
    FunctionId id = function_id_from_name(name);
    if (id == kNoFunction || id == fn::True || id == fn::False || id == fn::Let || id == fn::Lambda)
        return error_value(CellError::Name);
    return builtin_as_lambda(id);
}

std::vector<const FormulaExpr*> arg_pointers(const std::vector<FormulaExpr>& args) {
    std::vector<const FormulaExpr*> out;
    out.reserve(args.size());
    for (const FormulaExpr& a : args) out.push_back(&a);
    return out;
}

// A Call whose name is no built-in function: a bound lambda, else a macro.
Value eval_unknown_call(EvalContext& ctx, const ExprCall& call) {
    std::string_view name = call.name ? std::string_view(*call.name) : std::string_view();
    std::vector<const FormulaExpr*> ptrs = arg_pointers(call.args);
    NameResult found = resolve_name(ctx, name);
    if (!std::holds_alternative<NameNotFound>(found)) {
        const Value* v = std::get_if<Value>(&found);
        if (!v || !v->is_lambda()) return error_value(CellError::Name);
        std::shared_ptr<const Lambda> lambda = v->as_lambda();
        return call_lambda(ctx, *lambda, collect_call_args(ctx, ptrs));
    }
    if (!ctx.source->has_macro_function(name)) return error_value(CellError::Name);
    std::vector<CallArg> args = collect_call_args(ctx, ptrs);
    std::vector<Value> values;
    values.reserve(args.size());
    for (CallArg& a : args) {
        if (auto* v = std::get_if<Value>(&a)) values.push_back(std::move(*v));
        else if (auto* r = std::get_if<RangeRef>(&a)) values.push_back(range_to_value(ctx, r->sheet, r->range));
        else values.push_back(Value{});
    }
    std::optional<Value> result =
        ctx.source->call_macro_function(name, values, CellPos{ctx.sheet, ctx.row, ctx.col});
    return result ? std::move(*result) : error_value(CellError::Name);
}

Value eval_percent(EvalContext& ctx, const ExprPercent& pct) {
    Value v = eval_formula_expr(ctx, *pct.operand);
    if (v.is_array()) {
        const Matrix& m = *v.as_array();
        eval_step_charge_saturating(m.data.size());
        std::vector<Value> out;
        out.reserve(m.data.size());
        for (const Value& e : m.data) {
            CellResult<double> x = value_to_number(e);
            out.push_back(x ? Value::number(x.value() / 100.0) : error_value(x.error()));
        }
        return Value::array(Matrix::from_data(m.rows, m.cols, std::move(out)));
    }
    CellResult<double> x = value_to_number(v);
    return x ? Value::number(x.value() / 100.0) : error_value(x.error());
}

Value eval_array_constant(EvalContext& ctx, const ExprArray& arr) {
    if (arr.rows.empty()) return error_value(CellError::Value);
    const std::size_t cols = arr.rows.front().size();
    std::vector<Value> values;
    for (const auto& row : arr.rows)
        for (const FormulaExpr& e : row) values.push_back(eval_formula_expr(ctx, e));
    // The parser gives rows of equal length; anything else cannot form a matrix.
    if (cols == 0 || values.size() != arr.rows.size() * cols) return error_value(CellError::Value);
    eval_step_charge_saturating(values.size());
    return array_to_value(Matrix::from_data(arr.rows.size(), cols, std::move(values)));
}

bool is_value_operator(BinaryOp op) {
    return op != BinaryOp::Union && op != BinaryOp::Isect && op != BinaryOp::Range;
}

Value apply_value_operator(BinaryOp bin_op, Value left, Value right) {
    ValueOp op = static_cast<ValueOp>(static_cast<std::uint8_t>(bin_op));
    if (left.is_array() || right.is_array()) return array_binary_op(std::move(left), std::move(right), op);
    return binary_op_scalar(op, std::move(left), std::move(right));
}

// A value operator whose left operand is another one ("1+2+3+..." parses as a
// chain leaning left, thousands deep) is evaluated along the chain in a loop:
// the leftmost operand first, then each right operand in turn, in the order
// the recursive walk would take, without one stack frame per term.
Value eval_binary(EvalContext& ctx, const ExprBinary& bin) {
    if (bin.op == BinaryOp::Union) return error_value(CellError::Value);
    if (bin.op == BinaryOp::Isect || bin.op == BinaryOp::Range) {
        RefResult ref = ref_of_binary(ctx, bin);
        if (auto* e = std::get_if<CellError>(&ref)) return error_value(*e);
        const RangeRef& r = std::get<RangeRef>(ref);
        return range_to_value(ctx, r.sheet, r.range);
    }
    std::vector<const ExprBinary*> chain{&bin};
    const FormulaExpr* leftmost = bin.left.get();
    for (;;) {
        const auto* inner = strip_parens(*leftmost).get_if<ExprBinary>();
        if (!inner || !is_value_operator(inner->op)) break;
        chain.push_back(inner);
        leftmost = inner->left.get();
    }
    Value result = eval_operand(ctx, *leftmost);
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        if (eval_node_guard_tripped()) return error_value(CellError::Num);
        Value right = eval_operand(ctx, *(*link)->right);
        result = apply_value_operator((*link)->op, std::move(result), std::move(right));
    }
    return result;
}

Value eval_node(EvalContext& ctx, const FormulaExpr& start);

Value value_of_ref_result(EvalContext& ctx, const RefResult& ref) {
    if (auto* e = std::get_if<CellError>(&ref)) return error_value(*e);
    if (auto* r = std::get_if<RangeRef>(&ref)) return range_to_value(ctx, r->sheet, r->range);
    return error_value(CellError::Ref);
}

}  // namespace

EvalContext make_eval_context(const EvalSource& source, std::uint32_t sheet, std::uint32_t row,
                              std::uint32_t col, const NumberLocale& locale) {
    EvalContext ctx;
    ctx.source = &source;
    ctx.sheet = sheet;
    ctx.row = row;
    ctx.col = col;
    ctx.input_settings = locale;
    return ctx;
}

const FormulaExpr& strip_parens(const FormulaExpr& node) {
    const FormulaExpr* n = &node;
    while (const auto* p = n->get_if<ExprParen>()) n = p->inner.get();
    return *n;
}

bool is_external_ref(const FormulaExpr& node) {
    const SharedText* sheet = nullptr;
    if (const auto* r = node.get_if<ExprRef>()) sheet = &r->sheet;
    else if (const auto* r = node.get_if<ExprRange>()) sheet = &r->sheet;
    if (!sheet || !*sheet) return false;
    const std::string& s = **sheet;
    return !s.empty() && s.front() == '[' && s.find(']') != std::string::npos;
}

CellResult<std::uint32_t> resolve_sheet(const EvalContext& ctx, const SharedText& sheet) {
    if (!sheet) return ctx.sheet;
    std::optional<std::uint32_t> index = ctx.source->sheet_index(*sheet);
    if (!index) return CellError::Ref;
    return *index;
}

Value cell_value_of(const EvalContext& ctx, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    return ctx.source->cell_value(sheet, row, col);
}

CellRange clip_to_used_area(const EvalSource& source, std::uint32_t sheet, const CellRange& range) {
    std::optional<UsedExtent> extent = source.used_extent(sheet);
    CellRange r = range;
    // A sheet without data keeps only the range's first row and column.
    std::uint32_t last_row = extent ? extent->last_row : 0;
    std::uint32_t last_col = extent ? extent->last_col : 0;
    r.last_row = std::clamp(last_row, r.first_row, range.last_row);
    r.last_col = std::clamp(last_col, r.first_col, range.last_col);
    return r;
}

std::optional<Value> eval_external_ref(EvalContext& ctx, const FormulaExpr& node) {
    if (!is_external_ref(node)) return std::nullopt;
    CellRange range;
    const std::string* sheet_text = nullptr;
    if (const auto* r = node.get_if<ExprRef>()) {
        range = CellRange::cell(r->addr.row, r->addr.col);
        sheet_text = r->sheet.get();
    } else {
        const auto& g = std::get<ExprRange>(node.node);
        range = normalised(g.a.row, g.a.col, g.b.row, g.b.col);
        if (g.kind == RangeKind::Cols) range.first_row = 0, range.last_row = kLastRow;
        if (g.kind == RangeKind::Rows) range.first_col = 0, range.last_col = kLastCol;
        sheet_text = g.sheet.get();
    }
    std::string_view text = *sheet_text;
    std::size_t close = text.find(']');
    std::string_view book = text.substr(1, close - 1);
    std::string_view sheet_name = text.substr(close + 1);
    return ctx.source->external_range_values(book, sheet_name, range);
}

Value eval_formula_expr(EvalContext& ctx, const FormulaExpr& node) {
    // Nothing may escape the evaluator: running out of memory inside a huge
    // array operation ends this node with #NUM!, any other library failure
    // with #VALUE!. The routines below restore the context by their guards.
    try {
        return eval_node(ctx, node);
    } catch (const std::bad_alloc&) {
        return error_value(CellError::Num);
    } catch (const std::exception&) {
        return error_value(CellError::Value);
    }
}

namespace {

Value eval_node(EvalContext& ctx, const FormulaExpr& start) {
    const FormulaExpr* node = &start;
    // Parentheses and unary plus are stepped through, each step guarded.
    for (;;) {
        if (eval_node_guard_tripped()) return error_value(CellError::Num);
        if (const auto* p = node->get_if<ExprParen>()) {
            node = p->inner.get();
            continue;
        }
        if (const auto* u = node->get_if<ExprUnary>(); u && u->op == UnaryOp::Plus) {
            node = u->operand.get();
            continue;
        }
        break;
    }
    if (is_external_ref(*node)) {
        if (std::optional<Value> v = eval_external_ref(ctx, *node))
            return v->is_empty() ? Value::number(0) : std::move(*v);
    }
    switch (node->kind()) {
    case ExprKind::Number: return Value::number(std::get<ExprNumber>(node->node).value);
    case ExprKind::Text: {
        const SharedText& t = std::get<ExprText>(node->node).text;
        return t ? Value::text(t) : Value::text(empty_shared_text());
    }
    case ExprKind::Bool: return Value::boolean(std::get<ExprBool>(node->node).value);
    case ExprKind::Error: return error_value(std::get<ExprError>(node->node).code);
    case ExprKind::Missing: return Value{};
    case ExprKind::Lit: return std::get<ExprLit>(node->node).value;
    case ExprKind::Unary: {
        const auto& u = std::get<ExprUnary>(node->node);
        if (u.op == UnaryOp::At) return implicit_intersection(ctx, *u.operand);
        return negate_value(eval_formula_expr(ctx, *u.operand));
    }
    case ExprKind::Percent: return eval_percent(ctx, std::get<ExprPercent>(node->node));
    case ExprKind::Binary: return eval_binary(ctx, std::get<ExprBinary>(node->node));
    case ExprKind::Ref: {
        const auto& r = std::get<ExprRef>(node->node);
        CellResult<std::uint32_t> sheet = resolve_sheet(ctx, r.sheet);
        if (!sheet) return error_value(sheet.error());
        Value v = ctx.source->cell_value(sheet.value(), r.addr.row, r.addr.col);
        return v.is_empty() ? Value::number(0) : v;
    }
    case ExprKind::Range:
    case ExprKind::SpillRef:
    case ExprKind::Structured: return value_of_ref_result(ctx, eval_reference(ctx, *node));
    case ExprKind::Name: {
        const SharedText& name = std::get<ExprName>(node->node).name;
        std::string_view text = name ? std::string_view(*name) : std::string_view();
        return name_result_to_value(ctx, text, resolve_name(ctx, text));
    }
    case ExprKind::Call: {
        const auto& call = std::get<ExprCall>(node->node);
        if (call.func == kNoFunction || call.func >= kFunctionCount) return eval_unknown_call(ctx, call);
        std::vector<const FormulaExpr*> ptrs = arg_pointers(call.args);
        return eval_function_call(ctx, call.func, ptrs);
    }
    case ExprKind::Array: return eval_array_constant(ctx, std::get<ExprArray>(node->node));
    case ExprKind::Paren: break;  // stepped through above
    }
    assert(false && "unknown formula node kind");
    return error_value(CellError::Value);
}

}  // namespace

RefResult eval_reference(EvalContext& ctx, const FormulaExpr& start) {
    const FormulaExpr& node = strip_parens(start);
    switch (node.kind()) {
    case ExprKind::Ref: {
        const auto& r = std::get<ExprRef>(node.node);
        CellResult<std::uint32_t> sheet = resolve_sheet(ctx, r.sheet);
        if (!sheet) return sheet.error();
        return RangeRef{sheet.value(), CellRange::cell(r.addr.row, r.addr.col)};
    }
    case ExprKind::Range: return ref_of_range_node(ctx, std::get<ExprRange>(node.node));
    case ExprKind::SpillRef: {
        const auto& s = std::get<ExprSpillRef>(node.node);
        CellResult<std::uint32_t> sheet = resolve_sheet(ctx, s.sheet);
        if (!sheet) return sheet.error();
        std::optional<CellRange> spill = ctx.source->spill_range(sheet.value(), s.addr.row, s.addr.col);
        if (!spill) return CellError::Ref;
        return RangeRef{sheet.value(), *spill};
    }
    case ExprKind::Structured: {
        std::optional<SheetArea> area = ctx.source->structured_ref_range(ctx.sheet, ctx.row, ctx.col, node);
        if (!area) return CellError::Ref;
        if (range_cells(area->range) >= kClipCells)
            area->range = clip_to_used_area(*ctx.source, area->sheet, area->range);
        return *area;
    }
    case ExprKind::Binary: {
        const auto& bin = std::get<ExprBinary>(node.node);
        if (bin.op == BinaryOp::Isect || bin.op == BinaryOp::Range) return ref_of_binary(ctx, bin);
        return NotReference{};
    }
    case ExprKind::Name: {
        const SharedText& name = std::get<ExprName>(node.node).name;
        NameResult r = resolve_name(ctx, name ? std::string_view(*name) : std::string_view());
        if (auto* ref = std::get_if<RangeRef>(&r)) return *ref;
        return NotReference{};
    }
    case ExprKind::Call: return ref_of_call(ctx, std::get<ExprCall>(node.node));
    default: return NotReference{};
    }
}

NameResult resolve_name(EvalContext& ctx, std::string_view name) {
    for (auto it = ctx.scopes.rbegin(); it != ctx.scopes.rend(); ++it) {
        if (!it->name || !ascii_eq_nocase(*it->name, name)) continue;
        return std::visit([](const auto& b) -> NameResult { return b; }, it->binding);
    }
    std::shared_ptr<const FormulaExpr> body = ctx.source->defined_name_formula(ctx.sheet, name);
    if (!body) return NameNotFound{};
    if (ctx.name_depth > kMaxNameDepth) return error_value(CellError::Name);
    if (!eval_count_call()) return error_value(CellError::Num);

    FormulaExpr expr = *body;
    move_relative_refs(expr, ctx.row, ctx.col);

    NameBodyScope scope(ctx);
    if (is_external_ref(expr)) {
        if (std::optional<Value> v = eval_external_ref(ctx, expr)) return std::move(*v);
    }
    RefResult ref = eval_reference(ctx, expr);
    if (auto* r = std::get_if<RangeRef>(&ref)) return *r;
    if (auto* e = std::get_if<CellError>(&ref)) return error_value(*e);
    return eval_formula_expr(ctx, expr);
}

Value name_result_to_value(EvalContext& ctx, std::string_view name, const NameResult& result) {
    if (const auto* v = std::get_if<Value>(&result)) return *v;
    if (const auto* r = std::get_if<RangeRef>(&result)) return range_to_value(ctx, r->sheet, r->range);
    if (std::holds_alternative<Omitted>(result)) return Value{};
    return function_name_value(name);
}

Value range_to_value(EvalContext& ctx, std::uint32_t sheet, const CellRange& range) {
    if (range.is_single_cell()) {
        Value v = ctx.source->cell_value(sheet, range.first_row, range.first_col);
        return v.is_empty() ? Value::number(0) : v;
    }
    CellResult<Matrix> m = range_to_matrix(*ctx.source, sheet, range);
    if (!m) return error_value(m.error());
    return Value::array(std::move(m).value());
}

CellResult<Matrix> range_to_matrix(const EvalSource& source, std::uint32_t sheet, const CellRange& range) {
    const std::uint64_t cells = range_cells(range);
    if (cells > kMaxMatrixCells) return CellError::Num;
    const std::size_t rows = range.last_row - range.first_row + 1;
    const std::size_t cols = range.last_col - range.first_col + 1;
    Matrix m = Matrix::filled(rows, cols);
    std::uint64_t visited = 0;
    source.for_each_cell(sheet, range, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
        if (row < range.first_row || row > range.last_row || col < range.first_col || col > range.last_col)
            return;
        m.at(row - range.first_row, col - range.first_col) = v;
        ++visited;
    });
    eval_step_charge_saturating(std::max<std::uint64_t>(visited, 1));
    eval_step_charge_saturating(cells);
    return m;
}

}  // namespace zorv::sheet
