// Argument helpers. A function gets its arguments as nodes and reads each
// in the form it needs; an array met where one value is expected raises
// array_arg_seen so the call is lifted element by element.
#include "sheet/functions/args.h"

#include <algorithm>
#include <utility>

#include "sheet/value/ascii_text.h"
#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

// A reference, or the value of a node that is no reference. A name is
// resolved once (its body is evaluated only once).
struct RefOrValue {
    std::optional<RangeRef> ref;
    Value value;
};

RefOrValue ref_or_value(EvalContext& ctx, const FormulaExpr& start) {
    const FormulaExpr& node = strip_parens(start);
    if (is_external_ref(node)) {
        if (std::optional<Value> v = eval_external_ref(ctx, node)) return {std::nullopt, std::move(*v)};
    }
    if (const auto* name = node.get_if<ExprName>()) {
        std::string_view text = name->name ? std::string_view(*name->name) : std::string_view();
        NameResult r = resolve_name(ctx, text);
        if (const auto* ref = std::get_if<RangeRef>(&r)) return {*ref, Value{}};
        return {std::nullopt, name_result_to_value(ctx, text, r)};
    }
    RefResult r = eval_reference(ctx, node);
    if (auto* ref = std::get_if<RangeRef>(&r)) return {*ref, Value{}};
    if (auto* e = std::get_if<CellError>(&r)) return {std::nullopt, Value::error(*e)};
    return {std::nullopt, eval_formula_expr(ctx, node)};
}

Value scalar_or_flag(EvalContext& ctx, Value v) {
    if (v.is_array() || v.is_lambda()) {
        ctx.array_arg_seen = true;
        return Value::error(CellError::Value);
    }
    return v;
}

bool is_missing(const FormulaExpr& node) { return node.is<ExprMissing>(); }

}  // namespace

Value range_arg_element(const RangeArg& arg, std::size_t index) {
    const std::size_t cols = arg.width();
    return array_view_get(arg, index / cols, index % cols);
}

CellResult<bool> value_to_bool(const Value& value) {
    switch (value.tag()) {
    case ValueTag::Empty: return false;
    case ValueTag::Number: return value.as_number() != 0;
    case ValueTag::Bool: return value.as_bool();
    case ValueTag::Error: return value.as_error();
    case ValueTag::Text: {
        const std::string& t = value.as_text();
        if (ascii_eq_nocase(t, "TRUE") || ascii_eq_nocase(t, "VERDADERO")) return true;
        if (ascii_eq_nocase(t, "FALSE") || ascii_eq_nocase(t, "FALSO")) return false;
        return CellError::Value;
    }
    default: return CellError::Value;
    }
}

Value eval_scalar_arg(EvalContext& ctx, const FormulaExpr& node) {
    return scalar_or_flag(ctx, eval_formula_expr(ctx, node));
}

CellResult<double> eval_number_arg(EvalContext& ctx, const FormulaExpr& node) {
    return value_to_number(eval_scalar_arg(ctx, node));
}

CellResult<double> opt_number_arg(EvalContext& ctx, ArgList args, std::size_t index, double fallback) {
    if (index >= args.size() || is_missing(*args[index])) return fallback;
    return eval_number_arg(ctx, *args[index]);
}

CellResult<bool> eval_bool_arg(EvalContext& ctx, const FormulaExpr& node) {
    return value_to_bool(eval_scalar_arg(ctx, node));
}

CellResult<bool> opt_bool_arg(EvalContext& ctx, ArgList args, std::size_t index, bool fallback) {
    if (index >= args.size() || is_missing(*args[index])) return fallback;
    return eval_bool_arg(ctx, *args[index]);
}

Value eval_cell_value_arg(EvalContext& ctx, const FormulaExpr& start) {
    const FormulaExpr& node = strip_parens(start);
    if (const auto* name = node.get_if<ExprName>()) {
        std::string_view text = name->name ? std::string_view(*name->name) : std::string_view();
        NameResult r = resolve_name(ctx, text);
        if (const auto* ref = std::get_if<RangeRef>(&r)) {
            if (ref->range.is_single_cell())
                return ctx.source->cell_value(ref->sheet, ref->range.first_row, ref->range.first_col);
            return scalar_or_flag(ctx, range_to_value(ctx, ref->sheet, ref->range));
        }
        if (const auto* v = std::get_if<Value>(&r)) return scalar_or_flag(ctx, *v);
        return scalar_or_flag(ctx, name_result_to_value(ctx, text, r));
    }
    if (const auto* ref = node.get_if<ExprRef>(); ref && !is_external_ref(node)) {
        CellResult<std::uint32_t> sheet = resolve_sheet(ctx, ref->sheet);
        if (!sheet) return Value::error(sheet.error());
        return ctx.source->cell_value(sheet.value(), ref->addr.row, ref->addr.col);
    }
    if (const auto* u = node.get_if<ExprUnary>(); u && u->op == UnaryOp::At) {
        RefResult r = eval_reference(ctx, *u->operand);
        if (auto* e = std::get_if<CellError>(&r)) return Value::error(*e);
        if (auto* ref = std::get_if<RangeRef>(&r)) {
            const CellRange& g = ref->range;
            if (g.is_single_cell()) return ctx.source->cell_value(ref->sheet, g.first_row, g.first_col);
            if (g.first_col == g.last_col && ctx.row >= g.first_row && ctx.row <= g.last_row)
                return ctx.source->cell_value(ref->sheet, ctx.row, g.first_col);
            if (g.first_row == g.last_row && ctx.col >= g.first_col && ctx.col <= g.last_col)
                return ctx.source->cell_value(ref->sheet, g.first_row, ctx.col);
            return Value::error(CellError::Value);
        }
    }
    if (const auto* call = node.get_if<ExprCall>();
        call && (call->func == fn::Index || call->func == fn::Offset || call->func == fn::Indirect)) {
        RefResult r = eval_reference(ctx, node);
        if (auto* ref = std::get_if<RangeRef>(&r); ref && ref->range.is_single_cell())
            return ctx.source->cell_value(ref->sheet, ref->range.first_row, ref->range.first_col);
    }
    return eval_scalar_arg(ctx, node);
}

CellResult<SharedText> eval_text_arg(EvalContext& ctx, const FormulaExpr& node) {
    return value_to_text(eval_cell_value_arg(ctx, node));
}

CellResult<SharedText> single_text_arg(EvalContext& ctx, ArgList args) {
    if (args.size() != 1) return CellError::Value;
    return eval_text_arg(ctx, *args[0]);
}

void for_each_arg_value(EvalContext& ctx, const FormulaExpr& node, const ArgValueVisitor& visit) {
    RefOrValue arg = ref_or_value(ctx, node);
    if (arg.ref) {
        std::uint64_t visited = 0;
        ctx.source->for_each_cell(arg.ref->sheet, arg.ref->range,
                                  [&](std::uint32_t, std::uint32_t, const Value& v) {
                                      ++visited;
                                      if (!v.is_empty()) visit(v, false);
                                  });
        eval_step_charge_saturating(std::max<std::uint64_t>(visited, 1));
        return;
    }
    if (arg.value.is_array()) {
        std::shared_ptr<const Matrix> m = arg.value.as_array();
        for (const Value& e : m->data) visit(e, false);
        return;
    }
    visit(arg.value, true);
}

CellResult<RangeArg> eval_range_arg(EvalContext& ctx, const FormulaExpr& node) {
    RefOrValue arg = ref_or_value(ctx, node);
    if (arg.ref) {
        const CellRange& r = arg.ref->range;
        return RangeArg::range(ctx.source, arg.ref->sheet, r.first_row, r.first_col, r.last_row, r.last_col);
    }
    if (arg.value.is_error()) return arg.value.as_error();
    if (arg.value.is_array()) return RangeArg::array(arg.value.as_array());
    eval_step_charge_saturating(1);
    return RangeArg::array(std::make_shared<const Matrix>(Matrix::filled(1, 1, arg.value)));
}

CellResult<RangeRef> eval_ref_arg(EvalContext& ctx, const FormulaExpr& node) {
    RefOrValue arg = ref_or_value(ctx, node);
    if (arg.ref) return *arg.ref;
    if (arg.value.is_error()) return arg.value.as_error();
    return CellError::Value;
}

std::variant<RangeRef, Value> eval_ref_or_value(EvalContext& ctx, const FormulaExpr& node) {
    RefOrValue arg = ref_or_value(ctx, node);
    if (arg.ref) return *arg.ref;
    return std::move(arg.value);
}

Matrix values_to_matrix(std::vector<Value> values, std::size_t rows, std::size_t cols) {
    eval_step_charge_saturating(values.size());
    return Matrix::from_data(rows, cols, std::move(values));
}

CellResult<std::vector<double>> arg_numbers(EvalContext& ctx, const FormulaExpr& node) {
    std::vector<double> numbers;
    std::optional<CellError> error;
    for_each_arg_value(ctx, node, [&](const Value& v, bool direct) {
        switch (v.tag()) {
        case ValueTag::Number: numbers.push_back(v.as_number()); break;
        case ValueTag::Error:
            if (!error) error = v.as_error();
            break;
        case ValueTag::Text:
        case ValueTag::Bool:
            if (direct) {
                CellResult<double> x = value_to_number(v);
                if (x) numbers.push_back(x.value());
                else if (!error) error = x.error();
            }
            break;
        default: break;
        }
    });
    if (error) return *error;
    return numbers;
}

}  // namespace zorv::sheet
