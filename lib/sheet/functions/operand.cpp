// Operands of the evaluator's operators. Binary operators read one-cell
// references as the stored value, so ="" = A1 is TRUE for an empty A1 while
// the formula =A1 alone gives 0.
#include "sheet/functions/operand.h"

#include <utility>

#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

Value negate_scalar(const Value& v) {
    CellResult<double> x = value_to_number(v);
    if (!x) return Value::error(x.error());
    // 0 stays 0 rather than becoming -0, which would print as "-0".
    return Value::number(x.value() == 0 ? 0.0 : -x.value());
}

bool is_reference_call(const FormulaExpr& node) {
    const auto* call = node.get_if<ExprCall>();
    return call && (call->func == fn::Index || call->func == fn::Offset || call->func == fn::Indirect);
}

}  // namespace

Value negate_value(const Value& value) {
    if (!value.is_array()) return negate_scalar(value);
    const Matrix& m = *value.as_array();
    if (!eval_step_check_bulk(m.data.size())) return Value::error(CellError::Num);
    std::vector<Value> out;
    out.reserve(m.data.size());
    for (const Value& e : m.data) out.push_back(negate_scalar(e));
    eval_step_charge_saturating(m.data.size());
    return Value::array(Matrix::from_data(m.rows, m.cols, std::move(out)));
}

std::optional<CellAddr> intersect_cell(const EvalContext& ctx, const RangeRef& ref) {
    const CellRange& r = ref.range;
    if (r.is_single_cell()) return CellAddr{r.first_row, r.first_col};
    if (r.first_col == r.last_col && ctx.row >= r.first_row && ctx.row <= r.last_row)
        return CellAddr{ctx.row, r.first_col};
    if (r.first_row == r.last_row && ctx.col >= r.first_col && ctx.col <= r.last_col)
        return CellAddr{r.first_row, ctx.col};
    return std::nullopt;
}

namespace {

// @ over a node: the picked cell's stored value, or the node's value (an
// array giving its first element).
Value intersect_value(EvalContext& ctx, const FormulaExpr& node, bool empty_as_zero) {
    RefResult ref = eval_reference(ctx, node);
    if (auto* e = std::get_if<CellError>(&ref)) return Value::error(*e);
    if (auto* r = std::get_if<RangeRef>(&ref)) {
        std::optional<CellAddr> cell = intersect_cell(ctx, *r);
        if (!cell) return Value::error(CellError::Value);
        Value v = ctx.source->cell_value(r->sheet, cell->row, cell->col);
        return v.is_empty() && empty_as_zero ? Value::number(0) : v;
    }
    Value v = eval_formula_expr(ctx, node);
    if (v.is_array()) {
        const Matrix& m = *v.as_array();
        return m.data.empty() ? Value::error(CellError::Value) : m.data.front();
    }
    return v;
}

}  // namespace

Value implicit_intersection(EvalContext& ctx, const FormulaExpr& node) {
    return intersect_value(ctx, node, true);
}

Value eval_operand(EvalContext& ctx, const FormulaExpr& start) {
    const FormulaExpr* node = &start;
    for (;;) {
        if (const auto* p = node->get_if<ExprParen>()) {
            node = p->inner.get();
        } else if (const auto* u = node->get_if<ExprUnary>(); u && u->op == UnaryOp::Plus) {
            node = u->operand.get();
        } else {
            break;
        }
    }
    if (is_external_ref(*node)) {
        if (std::optional<Value> v = eval_external_ref(ctx, *node)) return std::move(*v);
    }
    if (const auto* name = node->get_if<ExprName>()) {
        std::string_view text = name->name ? std::string_view(*name->name) : std::string_view();
        NameResult r = resolve_name(ctx, text);
        if (const auto* ref = std::get_if<RangeRef>(&r); ref && ref->range.is_single_cell())
            return ctx.source->cell_value(ref->sheet, ref->range.first_row, ref->range.first_col);
        return name_result_to_value(ctx, text, r);
    }
    if (const auto* ref = node->get_if<ExprRef>()) {
        CellResult<std::uint32_t> sheet = resolve_sheet(ctx, ref->sheet);
        if (!sheet) return Value::error(sheet.error());
        return ctx.source->cell_value(sheet.value(), ref->addr.row, ref->addr.col);
    }
    if (const auto* u = node->get_if<ExprUnary>(); u && u->op == UnaryOp::At)
        return intersect_value(ctx, *u->operand, false);
    if (is_reference_call(*node)) {
        RefResult ref = eval_reference(ctx, *node);
        if (auto* r = std::get_if<RangeRef>(&ref); r && r->range.is_single_cell())
            return ctx.source->cell_value(r->sheet, r->range.first_row, r->range.first_col);
    }
    return eval_formula_expr(ctx, *node);
}

}  // namespace zorv::sheet
