// Cell readers over the column storage. Raw, JSON and CSV texts never depend
// on the workbook's locale: they are for scripts and other programs, which
// read "." decimals.
#include "sheet/access/cell_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "sheet/access/cell_input.h"
#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/format/value_display.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/general_text.h"
#include "sheet/value/typed_number.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

bool is_time_kind(DateKind kind) {
    switch (kind) {
        case DateKind::Hour:
        case DateKind::Hour2:
        case DateKind::Minute:
        case DateKind::Minute2:
        case DateKind::Second:
        case DateKind::Second2:
        case DateKind::AmPm:
        case DateKind::Elapsed:
        case DateKind::SecondFraction:
            return true;
        default:
            return false;
    }
}

bool is_date_kind(DateKind kind) {
    return !is_time_kind(kind) && kind != DateKind::WeekdayAbbr && kind != DateKind::WeekdayName;
}

// A date or time number written in the canonical pattern typing reads back.
std::string date_edit_text(double x, const FormatSection& section, const NumberLocale& locale) {
    bool has_date = false;
    bool has_time = false;
    for (const FormatPart& part : section.parts) {
        if (const auto* field = std::get_if<format_part::Date>(&part)) {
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
    const NumberFormat format = number_format_compile(pattern);
    return formatted_text_string(format_number(x, format, locale)).text;
}

std::string value_edit_text(const Workbook& workbook, const Value& value, std::uint32_t style) {
    const NumberLocale& locale = workbook.number_locale;
    switch (value.tag()) {
        case ValueTag::Empty:
        case ValueTag::Array:
        case ValueTag::Lambda:
            return {};
        case ValueTag::Bool:
        case ValueTag::Error:
            return formatted_text_string(
                       format_value(value, style_table_format(workbook.styles, 0), locale))
                .text;
        case ValueTag::Number: {
            const double x = value.as_number();
            const NumberFormat& format = style_table_format(workbook.styles, style);
            if (!format.sections.empty()) {
                const FormatSection& first = format.sections.front();
                if (first.date) return date_edit_text(x, first, locale);
                if (first.percent)
                    return number_to_edit_text(x * 100, static_cast<unsigned char>(locale.decimal_separator)) +
                           "%";
            }
            return number_to_edit_text(x, static_cast<unsigned char>(locale.decimal_separator));
        }
        case ValueTag::Text: {
            const std::string& text = value.as_text();
            // A text that typing would read as something else needs the apostrophe.
            const TypedInput typed = parse_typed_input(text, locale);
            if (typed.value.is_text() && (text.empty() || text[0] != '=')) return text;
            return "'" + text;
        }
    }
    return {};
}

}  // namespace

std::string value_raw_text(const Value& value) {
    switch (value.tag()) {
        case ValueTag::Empty:
            return {};
        case ValueTag::Number:
            return number_to_general_text(value.as_number(), '.');
        case ValueTag::Text:
            return value.as_text();
        case ValueTag::Bool:
            return value.as_bool() ? "TRUE" : "FALSE";
        case ValueTag::Error:
            return std::string(cell_error_text(value.as_error()));
        case ValueTag::Array: {
            const auto& matrix = value.as_array();
            if (!matrix || matrix->data.empty()) return {};
            return value_raw_text(matrix->data.front());
        }
        case ValueTag::Lambda:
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
        case ValueTag::Empty:
            return "null";
        case ValueTag::Bool:
            return value.as_bool() ? "true" : "false";
        case ValueTag::Number:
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

std::string cell_json_value(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    return value_json(sheet_value_ref(sheet, row, col));
}

std::string cell_json_formula(const Workbook& workbook, std::size_t sheet, std::uint32_t row,
                              std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return "null";
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], row, col);
    if (entry)
        if (const FormulaContent* formula = content_formula(entry->content))
            return json_quote(formula_display_text(formula_cell_expr(formula->formula), '.', ','));
    return cell_json_value(workbook.sheets[sheet], row, col);
}

std::string cell_edit_text(const Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return {};
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], row, col);
    if (!entry) return {};
    if (const FormulaContent* formula = content_formula(entry->content)) {
        const NumberLocale& locale = workbook.number_locale;
        return formula_display_text(formula_cell_expr(formula->formula),
                                           static_cast<unsigned char>(locale.decimal_separator),
                                           static_cast<unsigned char>(locale.list_separator));
    }
    if (const auto* value = std::get_if<Value>(&entry->content)) return value_edit_text(workbook, *value, entry->style);
    if (const auto* spilled = std::get_if<SpilledContent>(&entry->content))
        return value_edit_text(workbook, spilled->value, entry->style);
    return {};
}

std::vector<std::string> row_texts(const Workbook& workbook, std::size_t sheet, std::uint32_t row,
                                   std::uint32_t first_col, std::uint32_t last_col, CellTextMode mode) {
    std::vector<std::string> texts;
    if (last_col < first_col) return texts;
    texts.reserve(last_col - first_col + 1);
    for (std::uint32_t col = first_col; col <= last_col; ++col) {
        switch (mode) {
            case CellTextMode::Formatted:
                texts.push_back(cell_display_text(workbook, sheet, row, col).text);
                break;
            case CellTextMode::Raw:
                texts.push_back(sheet < workbook.sheets.size()
                                    ? value_raw_text(sheet_value_ref(workbook.sheets[sheet], row, col))
                                    : std::string());
                break;
            case CellTextMode::Formulas:
                texts.push_back(cell_edit_text(workbook, sheet, row, col));
                break;
        }
        if (col == kLastCol) break;
    }
    return texts;
}


std::string delimited_field(std::string_view text, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::string csv_field(std::string_view text) { return delimited_field(text, ','); }

bool range_has_value(const Sheet& sheet, const CellRange& range) {
    if (sheet.columns.empty() || range.last_row < range.first_row) return false;
    const std::size_t last_col = std::min<std::size_t>(range.last_col, sheet.columns.size() - 1);
    for (std::size_t col = range.first_col; col <= last_col; ++col) {
        ColumnRowsWalk walk = column_rows(sheet.columns[col], range.first_row, range.last_row);
        while (const auto found = column_rows_next(walk))
            if (!cell_entry_value(*found->second).is_empty()) return true;
    }
    return false;
}

bool row_has_number(const Sheet& sheet, std::uint32_t row, std::uint32_t first_col, std::uint32_t last_col) {
    if (last_col < first_col) return false;
    for (std::uint64_t col = first_col; col <= last_col && col < sheet.columns.size(); ++col)
        if (const CellEntry* entry = column_cell_get(sheet.columns[col], row))
            if (cell_entry_value(*entry).is_number()) return true;
    return false;
}

std::optional<SheetPlace> parse_sheet_place(const Workbook& workbook, std::string_view text,
                                            std::uint32_t current_sheet) {
    std::uint32_t sheet = current_sheet;
    const SheetQualifiedText place = split_sheet_qualified(text);
    if (place.sheet) {
        const auto found = std::find_if(workbook.sheets.begin(), workbook.sheets.end(),
                                        [&](const Sheet& s) { return ascii_eq_nocase(s.name, *place.sheet); });
        if (found == workbook.sheets.end()) return std::nullopt;
        sheet = static_cast<std::uint32_t>(found - workbook.sheets.begin());
    }
    const auto cell = parse_cell_ref(place.reference);
    if (!cell) return std::nullopt;
    return SheetPlace{sheet, CellAddr{cell->first, cell->second, false, false}};
}

std::vector<double> axis_edges(const Axis& axis, std::uint32_t first, std::uint32_t last) {
    std::vector<double> edges;
    if (last < first) return edges;
    // The offset of `first`: every index before it at the default size,
    // corrected by the custom sizes before it (the map is sorted by index).
    double offset = static_cast<double>(axis.default_size) * first;
    for (auto it = axis.sizes.begin(); it != axis.sizes.end() && it->first < first; ++it)
        offset += static_cast<double>(it->second) - axis.default_size;
    edges.reserve(std::size_t{last} - first + 1);
    for (std::uint64_t index = first; index <= last; ++index) {
        edges.push_back(offset);
        offset += axis_size(axis, static_cast<std::uint32_t>(index));
    }
    return edges;
}

QueryValue query_cell_value(const Sheet& sheet, const StyleTable& styles, std::uint32_t row, std::uint32_t col) {
    const CellEntry* entry = sheet_get_cell(sheet, row, col);
    if (!entry) return QueryNull{};
    const Value& value = cell_entry_value(*entry);
    switch (value.tag()) {
        case ValueTag::Number: {
            const NumberFormat& format = style_table_format(styles, entry->style);
            const bool dated = std::any_of(format.sections.begin(), format.sections.end(),
                                           [](const FormatSection& section) { return section.date; });
            if (dated) return QueryDateTime{value.as_number()};
            return value.as_number();
        }
        case ValueTag::Text:
            return value.as_text();
        case ValueTag::Bool:
            return value.as_bool();
        case ValueTag::Error:
            return std::string(cell_error_text(value.as_error()));
        default:
            return QueryNull{};
    }
}

}  // namespace zorv::sheet
