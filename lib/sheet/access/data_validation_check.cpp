// Data-validation checks. Typed kinds read the cell's value (a formula's
// cached result); list and text-length rules read what the cell shows.
// A list source is a quoted literal list, a reference whose cells give the
// entries, or any other formula whose text is split at commas.
#include "sheet/access/data_validation_check.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sheet/access/cell_input.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/formula_at_cell.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

CellRange normalised(const CellRange& range) {
    return CellRange{std::min(range.first_row, range.last_row), std::min(range.first_col, range.last_col),
                     std::max(range.first_row, range.last_row), std::max(range.first_col, range.last_col)};
}

// The formula text without surrounding white space and its leading "=";
// nothing when nothing remains to parse.
std::optional<FormulaExpr> parse_rule_formula(std::string_view formula) {
    std::string_view text = trim_white_space(formula);
    if (text.empty()) return std::nullopt;
    if (text.front() == '=') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    ParseResult parsed = formula_from_text(text, '.');
    if (!parse_ok(parsed)) return std::nullopt;
    return std::move(parsed_expr(parsed));
}

std::optional<ValidationContext> context_for(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                             std::uint32_t col, const DataValidation*& rule) {
    rule = validation_rule_at(workbook, sheet, row, col);
    if (!rule) return std::nullopt;
    const auto [anchor_row, anchor_col] = validation_anchor(*rule);
    return ValidationContext{&workbook, sheet, row, col, anchor_row, anchor_col};
}

std::optional<double> bound_number(const ValidationContext& context, std::string_view formula) {
    const std::optional<Value> value = validation_eval_formula(context, formula);
    if (!value || !value->is_number()) return std::nullopt;
    return value->as_number();
}

bool compare_with_bounds(const ValidationContext& context, const DataValidation& rule, double x) {
    const std::optional<double> a = bound_number(context, rule.formula1);
    if (!a) return true;  // no usable bound
    switch (rule.op) {
        case ValidationOperator::Between:
        case ValidationOperator::NotBetween: {
            const std::optional<double> f = bound_number(context, rule.formula2);
            if (!f) return true;
            const double lo = std::min(*a, *f);
            const double hi = std::max(*a, *f);
            const bool inside = lo <= x && x <= hi;
            return rule.op == ValidationOperator::Between ? inside : (x < lo || x > hi);
        }
        case ValidationOperator::Equal: return x == *a;
        case ValidationOperator::NotEqual: return x != *a;
        case ValidationOperator::GreaterThan: return x > *a;
        case ValidationOperator::LessThan: return x < *a;
        case ValidationOperator::GreaterThanOrEqual: return x >= *a;
        case ValidationOperator::LessThanOrEqual: return x <= *a;
    }
    return true;
}

bool custom_value_is_true(const Value& value) {
    if (value.is_number()) return value.as_number() != 0;
    if (value.is_text()) return ascii_eq_nocase(value.as_text(), "true");
    return value.is_bool() && value.as_bool();
}

// Splits at every comma, each entry trimmed; empty entries stay.
std::vector<std::string> split_entries(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        entries.emplace_back(trim_white_space(part));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return entries;
}

// A quoted literal list: its entries; nothing when the text is no such list.
std::optional<std::vector<std::string>> literal_list(std::string_view formula) {
    const std::string_view text = trim_white_space(formula);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string unquoted;
    unquoted.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        unquoted.push_back(inner[i]);
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return split_entries(unquoted);
}

// The sheet a list reference names: the rule's own without a sheet name.
std::optional<std::uint32_t> reference_sheet(const Workbook& workbook, const SharedText& name, std::uint32_t own) {
    if (!name) return own;
    return WorkbookEvalSource(workbook).sheet_index(*name);
}

std::string display_text(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    return cell_display_text(workbook, sheet, row, col).text;
}

std::vector<std::string> range_entries(const Workbook& workbook, std::uint32_t sheet, CellRange range) {
    std::vector<std::string> entries;
    const auto used = sheet_used_extent(workbook.sheets[sheet]);
    if (!used) return entries;
    range = normalised(range);
    range.last_row = std::min(range.last_row, used->first);
    range.last_col = std::min(range.last_col, used->second);
    if (range.first_row > range.last_row || range.first_col > range.last_col) return entries;
    for (std::uint32_t row = range.first_row; row <= range.last_row; ++row) {
        for (std::uint32_t col = range.first_col; col <= range.last_col; ++col) {
            std::string text = display_text(workbook, sheet, row, col);
            if (!text.empty()) entries.push_back(std::move(text));
        }
    }
    return entries;
}

std::vector<std::string> formula_list_items(const ValidationContext& context, std::string_view formula) {
    std::optional<FormulaExpr> expr = parse_rule_formula(formula);
    if (!expr) return {};
    ref_shift(*expr, static_cast<std::int64_t>(context.row) - context.anchor_row,
              static_cast<std::int64_t>(context.col) - context.anchor_col);
    const Workbook& workbook = *context.workbook;
    const FormulaExpr& node = strip_parens(*expr);
    if (const auto* ref = node.get_if<ExprRef>()) {
        const auto sheet = reference_sheet(workbook, ref->sheet, context.sheet);
        if (!sheet) return {};
        return {display_text(workbook, *sheet, ref->addr.row, ref->addr.col)};
    }
    if (const auto* range = node.get_if<ExprRange>()) {
        const auto sheet = reference_sheet(workbook, range->sheet, context.sheet);
        if (!sheet) return {};
        CellRange cells{range->a.row, range->a.col, range->b.row, range->b.col};
        if (range->kind == RangeKind::Cols) {
            cells.first_row = 0;
            cells.last_row = kLastRow;
        } else if (range->kind == RangeKind::Rows) {
            cells.first_col = 0;
            cells.last_col = kLastCol;
        }
        return range_entries(workbook, *sheet, cells);
    }
    // Already moved to the cell: evaluated there with no further offset.
    const Value value =
        evaluate_formula_at_cell(workbook, context.sheet, node, context.row, context.col, context.row, context.col);
    if (value.is_array() || value.is_lambda()) return {};
    const CellResult<SharedText> text = value_to_text(value);
    if (!text.ok() || text.value()->empty()) return {};
    return split_entries(*text.value());
}

std::vector<std::string> rule_list_items(const ValidationContext& context, const DataValidation& rule) {
    if (rule.kind != ValidationKind::List) return {};
    if (auto literal = literal_list(rule.formula1)) return std::move(*literal);
    return formula_list_items(context, rule.formula1);
}

bool list_contains(const ValidationContext& context, const DataValidation& rule, const Value& value) {
    const Workbook& workbook = *context.workbook;
    const std::string shown = to_lower_unicode(display_text(workbook, context.sheet, context.row, context.col));
    const char decimal = workbook.number_locale.decimal_separator;
    const char group = workbook.number_locale.thousands_separator;
    for (const std::string& entry : rule_list_items(context, rule)) {
        if (to_lower_unicode(entry) == shown) return true;
        if (value.is_number()) {
            const std::optional<double> number = parse_localized_number(entry, decimal, group);
            if (number && *number == value.as_number()) return true;
        }
    }
    return false;
}

}  // namespace

const DataValidation* validation_rule_at(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                         std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return nullptr;
    for (const DataValidation& rule : workbook.sheets[sheet].validations) {
        for (const CellRange& range : rule.ranges) {
            if (normalised(range).contains(row, col)) return &rule;
        }
    }
    return nullptr;
}

std::pair<std::uint32_t, std::uint32_t> validation_anchor(const DataValidation& rule) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> best;
    for (const CellRange& range : rule.ranges) {
        const CellRange r = normalised(range);
        const std::pair<std::uint32_t, std::uint32_t> first{r.first_row, r.first_col};
        if (!best || first < *best) best = first;
    }
    return best.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
}

std::optional<Value> validation_eval_formula(const ValidationContext& context, std::string_view formula) {
    if (!context.workbook) return std::nullopt;
    const std::optional<FormulaExpr> expr = parse_rule_formula(formula);
    if (!expr) return std::nullopt;
    return evaluate_formula_at_cell(*context.workbook, context.sheet, *expr, context.row, context.col,
                                    context.anchor_row, context.anchor_col);
}

bool validation_check_cell(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    const DataValidation* rule = nullptr;
    const std::optional<ValidationContext> context = context_for(workbook, sheet, row, col, rule);
    if (!context) return true;
    if (rule->kind == ValidationKind::None) return true;
    const Value& value = sheet_value_ref(workbook.sheets[sheet], row, col);
    if (value.is_empty() || (value.is_text() && trim_white_space(value.as_text()).empty())) return rule->allow_blank;
    switch (rule->kind) {
        case ValidationKind::Whole: {
            if (!value.is_number()) return false;
            const double x = value.as_number();
            if (!std::isfinite(x) || std::trunc(x) != x) return false;
            return compare_with_bounds(*context, *rule, x);
        }
        case ValidationKind::Decimal:
        case ValidationKind::Date:
        case ValidationKind::Time:
            return value.is_number() && compare_with_bounds(*context, *rule, value.as_number());
        case ValidationKind::TextLength: {
            const std::size_t length = value.is_text() ? utf8_char_count(value.as_text())
                                                       : utf8_char_count(display_text(workbook, sheet, row, col));
            return compare_with_bounds(*context, *rule, static_cast<double>(length));
        }
        case ValidationKind::List: return list_contains(*context, *rule, value);
        case ValidationKind::Custom: {
            const std::optional<Value> result = validation_eval_formula(*context, rule->formula1);
            return !result || custom_value_is_true(*result);
        }
        case ValidationKind::None: break;
    }
    return true;
}

std::vector<std::string> validation_list_items(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                               std::uint32_t col) {
    const DataValidation* rule = nullptr;
    const std::optional<ValidationContext> context = context_for(workbook, sheet, row, col, rule);
    if (!context) return {};
    return rule_list_items(*context, *rule);
}

}  // namespace zorv::sheet
