// Formula texts for file exchange. The foreign-function walk keeps its own
// stack: parsed formulas can be tens of thousands of operators deep.
#include "sheet/formula/exchange_text.h"

#include <vector>

#include "sheet/formula/printer.h"

namespace zorv::sheet {

bool uses_foreign_functions(const FormulaExpr& root) {
    std::vector<const FormulaExpr*> pending{&root};
    while (!pending.empty()) {
        const FormulaExpr* node = pending.back();
        pending.pop_back();
        if (const auto* call = node->get_if<ExprCall>()) {
            if (call->func >= kFirstForeignFunction && call->func <= kLastForeignFunction) return true;
            for (const auto& arg : call->args) pending.push_back(&arg);
        } else if (const auto* binary = node->get_if<ExprBinary>()) {
            if (binary->left.get()) pending.push_back(binary->left.get());
            if (binary->right.get()) pending.push_back(binary->right.get());
        } else if (const auto* unary = node->get_if<ExprUnary>()) {
            if (unary->operand.get()) pending.push_back(unary->operand.get());
        } else if (const auto* percent = node->get_if<ExprPercent>()) {
            if (percent->operand.get()) pending.push_back(percent->operand.get());
        } else if (const auto* paren = node->get_if<ExprParen>()) {
            if (paren->inner.get()) pending.push_back(paren->inner.get());
        } else if (const auto* array = node->get_if<ExprArray>()) {
            for (const auto& row : array->rows)
                for (const auto& element : row) pending.push_back(&element);
        }
    }
    return false;
}

std::string dummy_function_formula(std::string_view formula_text, const Value& cached) {
    std::string out = "IFERROR(__xludf.DUMMYFUNCTION(\"";
    for (char ch : formula_text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += "\"),";
    const bool literal = cached.is_number() || cached.is_text() || cached.is_bool() || cached.is_error();
    FormulaPrinter printer;
    printer.out = std::move(out);
    formula_to_text(printer, literal ? expr_lit(cached) : expr_text(""));
    printer.out += ')';
    return std::move(printer.out);
}

std::string formula_text_localized(const Formula* formula, char32_t decimal_sep, char32_t list_sep) {
    if (!formula || !*formula || !(*formula)->expr) return {};
    return formula_display_text(formula_effective_expr(*formula).expr(), decimal_sep, list_sep);
}

std::optional<std::string> formula_text_plain(const FormulaExpr* expr) {
    if (!expr) return std::nullopt;
    return formula_plain_text(*expr);
}

}  // namespace zorv::sheet
