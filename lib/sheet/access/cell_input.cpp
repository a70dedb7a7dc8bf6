// Typed text to cell content and stored cells to shown text. Nothing here
// fails: text that is no formula becomes a text value, and a stored formula
// that does not parse is shown as it stands.
#include "sheet/access/cell_input.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "sheet/access/typed_input.h"
#include "sheet/format/value_display.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/functions/criteria.h"
#include "sheet/value/unicode_classes.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

std::string_view trim_ascii(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

ParsedInput parse_cell_input(const Workbook& workbook, std::string_view text) {
    if (text.size() >= 2 && text[0] == '=') {
        ParseResult parsed = formula_from_text(text, workbook.number_locale.decimal_separator);
        if (parse_ok(parsed))
            return {FormulaContent{Value{}, formula_from_expr(std::move(parsed_expr(parsed)))},
                    std::nullopt};
        return {Value::text(text), std::nullopt};
    }
    TypedInput typed = parse_typed_input(text, workbook.number_locale);
    if (typed.value.is_empty()) return {NoContent{}, std::nullopt};
    return {std::move(typed.value), std::move(typed.format)};
}

uint32_t input_format_style(Workbook& workbook, uint32_t style, std::optional<std::string> hint) {
    if (!hint) return style;
    const CellStyle& current = style_table_get(workbook.styles, style);
    if (!current.number_format || *current.number_format != "General") return style;
    return style_with_number_format(workbook, style, *hint);
}

uint32_t style_with_number_format(Workbook& workbook, uint32_t style, std::string_view code) {
    CellStyle copy = style_table_get(workbook.styles, style);
    copy.number_format = make_shared_text(std::string(code));
    return style_intern(workbook.styles, std::move(copy));
}

FormattedText cell_display_text(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col) {
    if (sheet >= workbook.sheets.size()) return {};
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], row, col);
    if (!entry) return {};
    const NumberFormat& format = style_table_format(workbook.styles, entry->style);
    return formatted_text_string(format_value(cell_entry_value(*entry), format, workbook.number_locale));
}

std::string number_to_edit_text(double x, char32_t decimal_separator) {
    std::string text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::isinf(x)) {
        text = x < 0 ? "-inf" : "inf";
    } else if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        text = std::to_string(static_cast<long long>(x));  // -0.0 becomes "0"
    } else {
        // Shortest round-tripping digits in positional form: at most 309
        // integer digits plus sign and fraction.
        char buffer[512];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
        text.assign(buffer, error == std::errc{} ? end : buffer);
    }
    if (decimal_separator == '.') return text;
    std::string out;
    out.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '.') utf8_append(out, decimal_separator);
        else out += c;
    }
    return out;
}

std::string formula_display_text(const Workbook& workbook, std::string_view stored_text) {
    if (stored_text.empty()) return {};
    ParseResult parsed = formula_from_text(stored_text, '.');
    if (!parse_ok(parsed)) return std::string(stored_text);
    const FormulaExpr& expr = parsed_expr(parsed);
    const NumberLocale& locale = workbook.number_locale;
    auto show_number = [&](double x) {
        return formatted_text_string(
                   format_value(Value::number(x), style_table_format(workbook.styles, 0), locale))
            .text;
    };
    if (const auto* number = expr.get_if<ExprNumber>()) return show_number(number->value);
    if (const auto* text = expr.get_if<ExprText>()) return text->text ? *text->text : std::string();
    if (const auto* literal = expr.get_if<ExprLit>()) {
        if (literal->value.is_number()) return show_number(literal->value.as_number());
        if (literal->value.is_text()) return literal->value.as_text();
    }
    const char32_t decimal = static_cast<unsigned char>(locale.decimal_separator);
    const char32_t arg_sep = locale.decimal_separator == ',' ? U';' : static_cast<unsigned char>(locale.list_separator);
    return expr_print(expr, "=", decimal, arg_sep, false, false);
}

std::vector<std::pair<uint32_t, Criteria>> data_form_criteria(const Workbook& workbook,
                                                              const std::vector<std::string>& fields,
                                                              const CellRange& list_range) {
    std::vector<std::pair<uint32_t, Criteria>> out;
    for (size_t offset = 0; offset < fields.size(); ++offset) {
        const std::string& typed = fields[offset];
        if (trim_ascii(typed).empty()) continue;
        std::string criterion = typed;
        const char first = typed.front();
        if (first != '=' && first != '<' && first != '>' &&
            parse_typed_input(typed, workbook.number_locale).value.is_text())
            criterion += '*';
        const uint64_t col = uint64_t{list_range.first_col} + offset;
        if (col > kLastCol) break;
        out.emplace_back(static_cast<uint32_t>(col),
                         criteria_parse(Value::text(criterion), workbook.number_locale));
    }
    return out;
}

Status workbook_apply_step(Workbook& workbook, UndoStep step) {
    const char* label = undo_step_label(step);
    return workbook_edit(workbook, std::move(step), label);
}

}  // namespace zorv::sheet
