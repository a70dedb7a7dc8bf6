// Cell readers of the commands. Raw and JSON texts never depend on the
// workbook's locale: they are for scripts, which read "." decimals.
#include "app/cli/cell_readers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "sheet/access/cell_input.h"
#include "sheet/access/typed_input.h"
#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/format/value_display.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/general_text.h"

namespace zorv::app {

namespace {

using sheet::Value;

bool is_time_kind(sheet::DateKind kind) {
    switch (kind) {
        case sheet::DateKind::Hour:
        case sheet::DateKind::Hour2:
        case sheet::DateKind::Minute:
        case sheet::DateKind::Minute2:
        case sheet::DateKind::Second:
        case sheet::DateKind::Second2:
        case sheet::DateKind::AmPm:
        case sheet::DateKind::Elapsed:
        case sheet::DateKind::SecondFraction:
            return true;
        default:
            return false;
    }
}

bool is_date_kind(sheet::DateKind kind) {
    return !is_time_kind(kind) && kind != sheet::DateKind::WeekdayAbbr && kind != sheet::DateKind::WeekdayName;
}

// A date or time number written in the canonical pattern typing reads back.
std::string date_edit_text(double x, const sheet::FormatSection& section, const sheet::NumberLocale& locale) {
    bool has_date = false;
    bool has_time = false;
    for (const sheet::FormatPart& part : section.parts) {
        if (const auto* field = std::get_if<sheet::format_part::Date>(&part)) {
            if (is_time_kind(field->kind)) has_time = true;
            if (is_date_kind(field->kind)) has_date = true;
        }
    }
    const char* date_pattern = locale.date_order == 0   ? "dd/mm/yyyy"
                               : locale.date_order == 2 ? "yyyy-mm-dd"
                                                        : "mm/dd/yyyy";
    std::string pattern;
    if (has_date && has_time)
        pattern = std::string(date_pattern) + " hh:mm:ss";
    else if (has_time)
        pattern = "hh:mm:ss";
    else
        pattern = date_pattern;
    const sheet::NumberFormat format = sheet::number_format_compile(pattern);
    return sheet::formatted_text_string(sheet::format_number(x, format, locale)).text;
}

std::string value_edit_text(const sheet::Workbook& workbook, const Value& value, std::uint32_t style) {
    const sheet::NumberLocale& locale = workbook.number_locale;
    switch (value.tag()) {
        case sheet::ValueTag::Empty:
        case sheet::ValueTag::Array:
        case sheet::ValueTag::Lambda:
            return {};
        case sheet::ValueTag::Bool:
        case sheet::ValueTag::Error:
            return sheet::formatted_text_string(
                       sheet::format_value(value, sheet::style_table_format(workbook.styles, 0), locale))
                .text;
        case sheet::ValueTag::Number: {
            const double x = value.as_number();
            const sheet::NumberFormat& format = sheet::style_table_format(workbook.styles, style);
            if (!format.sections.empty()) {
                const sheet::FormatSection& first = format.sections.front();
                if (first.date) return date_edit_text(x, first, locale);
                if (first.percent)
                    return sheet::number_to_edit_text(x * 100, static_cast<unsigned char>(locale.decimal_separator)) +
                           "%";
            }
            return sheet::number_to_edit_text(x, static_cast<unsigned char>(locale.decimal_separator));
        }
        case sheet::ValueTag::Text: {
            const std::string& text = value.as_text();
            // A text that typing would read as something else needs the apostrophe.
            const sheet::TypedInput typed = sheet::parse_typed_input(text, locale);
            if (typed.value.is_text() && (text.empty() || text[0] != '=')) return text;
            return "'" + text;
        }
    }
    return {};
}

}  // namespace

std::string value_raw_text(const Value& value) {
    switch (value.tag()) {
        case sheet::ValueTag::Empty:
            return {};
        case sheet::ValueTag::Number:
            return sheet::number_to_general_text(value.as_number(), '.');
        case sheet::ValueTag::Text:
            return value.as_text();
        case sheet::ValueTag::Bool:
            return value.as_bool() ? "TRUE" : "FALSE";
        case sheet::ValueTag::Error:
            return std::string(sheet::cell_error_text(value.as_error()));
        case sheet::ValueTag::Array: {
            const auto& matrix = value.as_array();
            if (!matrix || matrix->data.empty()) return {};
            return value_raw_text(matrix->data.front());
        }
        case sheet::ValueTag::Lambda:
            return "#CALC!";
    }
    return {};
}

std::string json_quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        switch (ch) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(ch));
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string value_json(const Value& value) {
    switch (value.tag()) {
        case sheet::ValueTag::Empty:
            return "null";
        case sheet::ValueTag::Bool:
            return value.as_bool() ? "true" : "false";
        case sheet::ValueTag::Number:
            // Programs read JSON: the shortest text that reads back as the
            // very same double, not the ten digits a cell shows.
            if (std::isfinite(value.as_number())) {
                char buffer[32];
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, value.as_number());
                return std::string(buffer, written.ptr);
            }
            break;
        default:
            break;
    }
    return json_quote(value_raw_text(value));
}

std::string cell_json_value(const sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    return value_json(sheet::sheet_value_ref(sheet, row, col));
}

std::string cell_json_formula(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                              std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return "null";
    const sheet::CellEntry* entry = sheet::sheet_get_cell(workbook.sheets[sheet], row, col);
    if (entry)
        if (const sheet::FormulaContent* formula = sheet::content_formula(entry->content))
            return json_quote(sheet::formula_display_text(sheet::formula_cell_expr(formula->formula), '.', ','));
    return cell_json_value(workbook.sheets[sheet], row, col);
}

std::string cell_edit_text(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return {};
    const sheet::CellEntry* entry = sheet::sheet_get_cell(workbook.sheets[sheet], row, col);
    if (!entry) return {};
    if (const sheet::FormulaContent* formula = sheet::content_formula(entry->content)) {
        const sheet::NumberLocale& locale = workbook.number_locale;
        return sheet::formula_display_text(sheet::formula_cell_expr(formula->formula),
                                           static_cast<unsigned char>(locale.decimal_separator),
                                           static_cast<unsigned char>(locale.list_separator));
    }
    if (const auto* value = std::get_if<Value>(&entry->content)) return value_edit_text(workbook, *value, entry->style);
    if (const auto* spilled = std::get_if<sheet::SpilledContent>(&entry->content))
        return value_edit_text(workbook, spilled->value, entry->style);
    return {};
}

std::vector<std::string> row_texts(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                                   std::uint32_t first_col, std::uint32_t last_col, CellTextMode mode) {
    std::vector<std::string> texts;
    if (last_col < first_col) return texts;
    texts.reserve(last_col - first_col + 1);
    for (std::uint32_t col = first_col; col <= last_col; ++col) {
        switch (mode) {
            case CellTextMode::Formatted:
                texts.push_back(sheet::cell_display_text(workbook, sheet, row, col).text);
                break;
            case CellTextMode::Raw:
                texts.push_back(sheet < workbook.sheets.size()
                                    ? value_raw_text(sheet::sheet_value_ref(workbook.sheets[sheet], row, col))
                                    : std::string());
                break;
            case CellTextMode::Formulas:
                texts.push_back(cell_edit_text(workbook, sheet, row, col));
                break;
        }
        if (col == sheet::kLastCol) break;
    }
    return texts;
}

}  // namespace zorv::app
