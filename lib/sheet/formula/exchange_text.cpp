// Formula texts for file exchange.
#include "sheet/formula/exchange_text.h"

#include <vector>

#include "sheet/formula/printer.h"

namespace zorv::sheet {

bool uses_foreign_functions(const FormulaExpr& root) {
    return expr_any_call(root, [](FunctionId func) { return func >= kFirstForeignFunction && func <= kLastForeignFunction; });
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
