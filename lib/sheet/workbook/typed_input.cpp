// Typed cell input. parse_typed_input tries its rules in a fixed order (empty,
// apostrophe, number, Boolean, percent, currency, date, time, text) and the
// first that applies decides. enter_cell_inputs builds every change from the
// cells as they were before the call and writes them as one undo step.
#include "sheet/workbook/typed_input.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sheet/access/cell_input.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/r1c1.h"
#include "sheet/functions/date_core.h"
#include "sheet/format/value_display.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/cell_helpers.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

// A part too long for a signed 64-bit integer reads as 0.
int64_t read_int64(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits) {
        const int64_t d = c - '0';
        if (value > (INT64_MAX - d) / 10) return 0;
        value = value * 10 + d;
    }
    return value;
}

std::optional<TypedInput> read_percent(std::string_view t, const NumberLocale& locale) {
    if (t.empty() || t.back() != '%') return std::nullopt;
    const std::string_view number = t.substr(0, t.size() - 1);
    const auto n = parse_localized_number(number, locale.decimal_separator, locale.thousands_separator);
    if (!n) return std::nullopt;
    std::string format = "0%";
    const size_t dot = number.find(locale.decimal_separator);
    if (dot != std::string_view::npos) {
        const std::string_view decimals = trim_white_space(number.substr(dot + 1));
        if (!decimals.empty()) format = "0." + std::string(decimals.size(), '0') + "%";
    }
    return TypedInput{Value::number(*n / 100.0), std::move(format)};
}

std::optional<TypedInput> read_currency(std::string_view t, const NumberLocale& locale) {
    static constexpr std::string_view kSymbols[] = {"€", "$", "£"};
    for (std::string_view symbol : kSymbols) {
        if (symbol == "€" && t.size() < 3) continue;
        if (symbol == "£" && t.size() <= 1) continue;
        std::string_view rest;
        bool suffix = false;
        if (t.size() >= symbol.size() && t.substr(t.size() - symbol.size()) == symbol) {
            rest = t.substr(0, t.size() - symbol.size());
            suffix = true;
        } else if (t.substr(0, symbol.size()) == symbol) {
            rest = t.substr(symbol.size());
        } else {
            continue;
        }
        const auto n = parse_localized_number(trim_white_space(rest), locale.decimal_separator,
                                              locale.thousands_separator);
        if (!n) continue;
        const std::string quoted = "\"" + std::string(symbol) + "\"";
        return TypedInput{Value::number(*n), suffix ? "#,##0.00 " + quoted : quoted + "#,##0.00"};
    }
    return std::nullopt;
}

std::optional<TypedInput> read_date(std::string_view t, const NumberLocale& locale) {
    char separator = 0;
    if (t.find('/') != std::string_view::npos) {
        separator = '/';
    } else if (t.find('-') != std::string_view::npos) {
        separator = '-';
    } else if (t.find('.') != std::string_view::npos && locale.decimal_separator == ',') {
        separator = '.';
    } else {
        return std::nullopt;
    }
    std::string_view date_part = t;
    std::optional<std::string_view> time_part;
    const size_t space = t.find(' ');
    if (space != std::string_view::npos) {
        date_part = t.substr(0, space);
        time_part = t.substr(space + 1);
    }
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t next = date_part.find(separator, start);
        parts.push_back(date_part.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), ascii_digits_only)) return std::nullopt;

    int64_t year = 0, month = 0, day = 0;
    std::string format;
    if (parts[0].size() == 4) {
        year = read_int64(parts[0]);
        month = read_int64(parts[1]);
        day = read_int64(parts[2]);
        format = "yyyy-mm-dd";
    } else {
        std::string_view year_part;
        switch (locale.date_order) {
            case 0:
                day = read_int64(parts[0]);
                month = read_int64(parts[1]);
                year_part = parts[2];
                format = "dd/mm/yyyy";
                break;
            case 2:
                year_part = parts[0];
                month = read_int64(parts[1]);
                day = read_int64(parts[2]);
                format = "yyyy-mm-dd";
                break;
            default:
                month = read_int64(parts[0]);
                day = read_int64(parts[1]);
                year_part = parts[2];
                format = "mm/dd/yyyy";
                break;
        }
        year = read_int64(year_part);
        if (year_part.size() <= 2) year += year < 30 ? 2000 : 1900;
    }
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    // The nonexistent 1900-02-29 (serial 60) is refused too: typing never produces it.
    if (day > days_in_month(year, static_cast<int32_t>(month))) return std::nullopt;
    const double serial = serial_from_ymd(year, month, day);
    if (time_part) {
        const auto time = parse_time_text(*time_part);
        if (!time) return std::nullopt;
        return TypedInput{Value::number(serial + time->first), format + " " + time->second};
    }
    return TypedInput{Value::number(serial), std::move(format)};
}

// The sheet text of an external reference: "[book]sheet".
bool is_external_sheet(const SharedText& sheet) {
    return sheet && !sheet->empty() && sheet->front() == '[' && sheet->find(']') != std::string::npos;
}

SharedText* reference_sheet(FormulaExpr& node) {
    if (auto* ref = node.get_if<ExprRef>()) return &ref->sheet;
    if (auto* range = node.get_if<ExprRange>()) return &range->sheet;
    return nullptr;
}

const SharedText* reference_sheet(const FormulaExpr& node) {
    if (const auto* ref = node.get_if<ExprRef>()) return &ref->sheet;
    if (const auto* range = node.get_if<ExprRange>()) return &range->sheet;
    return nullptr;
}

bool is_link_index(std::string_view book) {
    std::string_view digits = book;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!ascii_digits_only(digits)) return false;
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

// Rewrites the formula's references to other workbooks as [n]Sheet, adding
// the books and sheet names to `links`. Gives the rewritten formula, or none
// when the formula has no such reference to rewrite.
std::optional<Formula> register_external_refs(const Formula& formula, std::vector<ExternalLink>& links) {
    FormulaExpr expr = formula_cell_expr(formula);
    bool found = false;
    expr_visit_refs_tables(static_cast<const FormulaExpr&>(expr), [&](const FormulaExpr& node) {
        const SharedText* sheet = reference_sheet(node);
        if (sheet && is_external_sheet(*sheet)) found = true;
    });
    if (!found) return std::nullopt;
    bool rewritten = false;
    expr_visit_refs(expr, [&](FormulaExpr& node) {
        SharedText* sheet = reference_sheet(node);
        if (!sheet || !is_external_sheet(*sheet)) return;
        const std::string& text = **sheet;
        const size_t close = text.find(']');
        const std::string book = text.substr(1, close - 1);
        const std::string sheet_name = text.substr(close + 1);
        if (is_link_index(book)) return;
        std::optional<size_t> position = external_link_find(links, book);
        if (!position) {
            links.push_back(ExternalLink{book, {}});
            position = links.size() - 1;
        }
        ExternalLink& link = links[*position];
        if (!sheet_name.empty() &&
            std::none_of(link.sheet_names.begin(), link.sheet_names.end(),
                         [&](const std::string& known) { return ascii_eq_nocase(known, sheet_name); })) {
            link.sheet_names.push_back(sheet_name);
        }
        *sheet = make_shared_text("[" + std::to_string(*position + 1) + "]" + sheet_name);
        rewritten = true;
    });
    if (!rewritten) return std::nullopt;
    return formula_from_expr(std::move(expr));
}

}  // namespace

TypedInput parse_typed_input(std::string_view text, const NumberLocale& locale) {
    if (text.empty()) return TypedInput{Value::empty(), std::nullopt};
    if (text.front() == '\'') return TypedInput{Value::text(text.substr(1)), std::nullopt};
    const std::string_view t = trim_white_space(text);
    if (auto n = parse_localized_number(t, locale.decimal_separator, locale.thousands_separator)) {
        return TypedInput{Value::number(*n), std::nullopt};
    }
    if (ascii_eq_nocase(t, "TRUE") || ascii_eq_nocase(t, "VERDADERO")) return TypedInput{Value::boolean(true), std::nullopt};
    if (ascii_eq_nocase(t, "FALSE") || ascii_eq_nocase(t, "FALSO")) return TypedInput{Value::boolean(false), std::nullopt};
    if (auto percent = read_percent(t, locale)) return std::move(*percent);
    if (auto currency = read_currency(t, locale)) return std::move(*currency);
    if (auto date = read_date(t, locale)) return std::move(*date);
    if (auto time = parse_time_text(t)) return TypedInput{Value::number(time->first), std::move(time->second)};
    return TypedInput{Value::text(text), std::nullopt};
}

Status enter_cell_inputs(Workbook& workbook, uint32_t sheet, std::span<const CellInput> inputs) {
    if (sheet >= workbook.sheets.size()) {
        return make_error("no sheet at position " + std::to_string(sheet + 1) + " (the workbook has " +
                          std::to_string(workbook.sheets.size()) + ")");
    }
    for (const CellInput& input : inputs) {
        if (input.row > kLastRow || input.col > kLastCol) {
            return make_error("the cell at row " + std::to_string(input.row + 1) + ", column " +
                              std::to_string(input.col + 1) + " lies beyond the grid");
        }
    }
    // Links that the typed formulas need are collected here and written in
    // the same undo step as the cells, so a refused step adds none and undo
    // removes them again.
    std::vector<ExternalLink> links = workbook.links;
    Edit edit{sheet, {}};
    edit.changes.reserve(inputs.size());
    for (const CellInput& input : inputs) {
        std::string text = input.text;
        if (workbook.calc_options.r1c1 && !text.empty() && text.front() == '=') {
            // A reference that has no A1 form leaves the text as typed.
            if (auto a1 = formula_r1c1_to_a1(text, input.row, input.col)) text = std::move(*a1);
        }
        ParsedInput parsed = parse_cell_input(workbook, text);
        if (auto* formula = std::get_if<FormulaContent>(&parsed.content)) {
            if (formula->formula) {
                if (auto rewritten = register_external_refs(formula->formula, links)) {
                    formula->formula = std::move(*rewritten);
                }
            }
        }
        const CellEntry* existing = sheet_get_cell(workbook.sheets[sheet], input.row, input.col);
        const uint32_t style =
            style_with_input_format(workbook, existing ? existing->style : 0, std::move(parsed.format_hint));
        std::optional<CellEntry> entry = cell_with_content(existing, std::move(parsed.content));
        if (entry) entry->style = style;
        edit.changes.push_back(CellChange{input.row, input.col, std::move(entry)});
    }
    const char* label = undo_step_label(UndoStep(Edit{}));
    if (links == workbook.links) return workbook_edit(workbook, UndoStep(std::move(edit)), label);
    Compound compound;
    compound.steps.push_back(UndoStep(Links{std::move(links)}));
    compound.steps.push_back(UndoStep(std::move(edit)));
    return workbook_edit(workbook, UndoStep(std::move(compound)), label);
}

Status enter_cell_input(Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col, std::string_view text) {
    const CellInput input{row, col, std::string(text)};
    return enter_cell_inputs(workbook, sheet, std::span<const CellInput>(&input, 1));
}

}  // namespace zorv::sheet
