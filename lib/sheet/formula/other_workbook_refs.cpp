// Finding the references of a formula that name another workbook.
#include "sheet/formula/other_workbook_refs.h"

#include <algorithm>

namespace zorv::sheet {
namespace {

bool is_external(const SharedText& sheet) { return sheet && sheet_name_is_external(*sheet); }

void collect(const FormulaExpr& expr, std::vector<ExternalRef>& out) {
    const FormulaExpr* node = &expr;
    // Operator chains can be long: the right operand continues the loop.
    while (node) {
        switch (node->kind()) {
        case ExprKind::Ref: {
            const auto& ref = *node->get_if<ExprRef>();
            if (is_external(ref.sheet))
                out.push_back({*ref.sheet, CellRange::cell(ref.addr.row, ref.addr.col)});
            return;
        }
        case ExprKind::Range: {
            const auto& range = *node->get_if<ExprRange>();
            if (is_external(range.sheet)) {
                out.push_back({*range.sheet,
                               CellRange{std::min(range.a.row, range.b.row), std::min(range.a.col, range.b.col),
                                         std::max(range.a.row, range.b.row), std::max(range.a.col, range.b.col)}});
            }
            return;
        }
        case ExprKind::Unary:
            node = node->get_if<ExprUnary>()->operand.get();
            break;
        case ExprKind::Percent:
            node = node->get_if<ExprPercent>()->operand.get();
            break;
        case ExprKind::Paren:
            node = node->get_if<ExprParen>()->inner.get();
            break;
        case ExprKind::Binary: {
            const auto& binary = *node->get_if<ExprBinary>();
            collect(*binary.left, out);
            node = binary.right.get();
            break;
        }
        case ExprKind::Call:
            for (const FormulaExpr& arg : node->get_if<ExprCall>()->args) collect(arg, out);
            return;
        case ExprKind::Array:
            for (const auto& row : node->get_if<ExprArray>()->rows)
                for (const FormulaExpr& element : row) collect(element, out);
            return;
        default:
            return;
        }
    }
}

}  // namespace

bool sheet_name_is_external(std::string_view sheet) {
    return !sheet.empty() && sheet.front() == '[' && sheet.find(']', 1) != std::string_view::npos;
}

bool formula_has_external_ref(const FormulaExpr& expr) {
    bool found = false;
    expr_visit_refs(expr, [&](const FormulaExpr& node) {
        if (const auto* ref = node.get_if<ExprRef>()) found = found || is_external(ref->sheet);
        else if (const auto* range = node.get_if<ExprRange>()) found = found || is_external(range->sheet);
    });
    return found;
}

void external_refs_in_formula(const FormulaExpr& expr, std::vector<ExternalRef>& out) {
    collect(expr, out);
}

}  // namespace zorv::sheet
