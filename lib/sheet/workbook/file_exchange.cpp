// Workbook-wide file conversions. Whether a style shows a date is decided once
// per style, not once per cell: a large sheet has few styles and many cells.
#include "sheet/workbook/file_exchange.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "sheet/format/number_format.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/other_workbook_refs.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/ascii_text.h"

namespace zorv::sheet {

namespace {

// A number is a date when the first section, the one positive numbers use,
// shows a year, month or day. Other sections (a text section "@", a negative
// section) do not decide it; weekday-only and time-only formats hold times
// or durations, which are the same in both systems.
bool format_shows_date(const NumberFormat& format) {
    if (format.sections.empty()) return false;
    const auto& parts = format.sections.front().parts;
    return std::any_of(parts.begin(), parts.end(), [](const FormatPart& part) {
        const auto* date = std::get_if<format_part::Date>(&part);
        if (!date) return false;
        switch (date->kind) {
        case DateKind::YearShort:
        case DateKind::YearLong:
        case DateKind::Month:
        case DateKind::Month2:
        case DateKind::MonthAbbr:
        case DateKind::MonthName:
        case DateKind::Day:
        case DateKind::Day2: return true;
        default: return false;
        }
    });
}

const SharedText* reference_sheet(const FormulaExpr& node) {
    if (const auto* ref = node.get_if<ExprRef>()) return &ref->sheet;
    if (const auto* range = node.get_if<ExprRange>()) return &range->sheet;
    if (const auto* spill = node.get_if<ExprSpillRef>()) return &spill->sheet;
    return nullptr;
}

SharedText* reference_sheet(FormulaExpr& node) {
    return const_cast<SharedText*>(reference_sheet(static_cast<const FormulaExpr&>(node)));
}

bool is_external_sheet(const SharedText& sheet) { return sheet && sheet_name_is_external(*sheet); }

// As formula_has_external_ref, spill references ("[1]S!A1#") included.
bool refers_to_other_book(const FormulaExpr& expr) {
    bool found = false;
    expr_visit_refs(expr, [&](const FormulaExpr& node) {
        const SharedText* sheet = reference_sheet(node);
        if (sheet && is_external_sheet(*sheet)) found = true;
    });
    return found;
}

// A book key that is a link number ("1", "+2"), which the list already names.
bool is_link_number(std::string_view book) {
    std::string_view digits = book;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!ascii_digits_only(digits)) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

}  // namespace

void shift_date_serials(Workbook& workbook, double days) {
    const StyleTable& styles = workbook.styles;
    std::vector<bool> is_date(styles.styles.size());
    for (std::size_t i = 0; i < is_date.size(); ++i)
        is_date[i] = format_shows_date(style_table_format(styles, static_cast<std::uint32_t>(i)));
    // A style number past the table reads as the table gives it (style 0).
    auto shows_date = [&](std::uint32_t style) {
        return style < is_date.size() ? is_date[style] : format_shows_date(style_table_format(styles, style));
    };
    for (auto& sheet : workbook.sheets) {
        for (auto& column : sheet.columns) {
            for (auto& [number, block] : column.blocks) {
                for (auto& entry : block.entries) {
                    if (!shows_date(entry.style)) continue;
                    Value* value = nullptr;
                    if (auto* constant = std::get_if<Value>(&entry.content)) value = constant;
                    if (auto* formula = std::get_if<FormulaContent>(&entry.content)) value = &formula->cached;
                    if (auto* spilled = std::get_if<SpilledContent>(&entry.content)) value = &spilled->value;
                    if (value && value->is_number()) *value = Value::number(value->as_number() + days);
                }
            }
        }
    }
}

bool external_link_transform(FormulaExpr& expr, std::vector<ExternalLink>& links) {
    if (!refers_to_other_book(expr)) return false;
    bool rewritten = false;
    expr_visit_refs(expr, [&](FormulaExpr& node) {
        SharedText* sheet = reference_sheet(node);
        if (!sheet || !is_external_sheet(*sheet)) return;
        const std::string& text = **sheet;
        const std::size_t close = text.find(']');
        const std::string book = text.substr(1, close - 1);
        const std::string sheet_name = text.substr(close + 1);
        if (is_link_number(book)) return;
        std::optional<std::size_t> position = external_link_find(links, book);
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
    return rewritten;
}

void relink_external_refs(Workbook& workbook) {
    std::vector<ExternalLink> links = std::move(workbook.links);
    for (auto& sheet : workbook.sheets) {
        for (auto& column : sheet.columns) {
            // Cells of a filled block share one record: its answer is reused.
            const FormulaRecord* last_tested = nullptr;
            bool last_refers = false;
            for (auto& [number, block] : column.blocks) {
                for (auto& entry : block.entries) {
                    auto* content = std::get_if<FormulaContent>(&entry.content);
                    if (!content || !content->formula || !content->formula->expr) continue;
                    if (content->formula.get() != last_tested) {
                        last_tested = content->formula.get();
                        last_refers = refers_to_other_book(*content->formula->expr);
                    }
                    if (!last_refers) continue;
                    FormulaExpr expr = formula_cell_expr(content->formula);
                    if (!external_link_transform(expr, links)) continue;
                    const bool single_value = content->formula->single_value;
                    auto record = std::make_shared<FormulaRecord>();
                    record->expr = std::make_shared<const FormulaExpr>(std::move(expr));
                    record->single_value = single_value;
                    content->formula = std::move(record);
                    // The new record is this cell's alone; the next cell tests its own.
                    last_tested = nullptr;
                }
            }
        }
    }
    for (DefinedName& name : workbook.names) {
        if (!name.formula) continue;
        FormulaExpr expr = *name.formula;
        if (external_link_transform(expr, links)) name.formula = std::make_shared<const FormulaExpr>(std::move(expr));
    }
    workbook.links = std::move(links);
}

CfOperator cf_operator_from_name(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, CfOperator>, 8> kNames{{
        {"between", CfOperator::Between},
        {"notBetween", CfOperator::NotBetween},
        {"equal", CfOperator::Equal},
        {"notEqual", CfOperator::NotEqual},
        {"greaterThan", CfOperator::GreaterThan},
        {"lessThan", CfOperator::LessThan},
        {"greaterThanOrEqual", CfOperator::GreaterThanOrEqual},
        {"lessThanOrEqual", CfOperator::LessThanOrEqual},
    }};
    for (const auto& [text, op] : kNames)
        if (text == name) return op;
    return CfOperator::Between;
}

}  // namespace zorv::sheet
