// Criteria rows of the database functions. Headers match without case and
// surrounding white space. A formula condition is evaluated once per data
// row in a nested evaluation scope, its relative references moved down to
// that row; an error or a reference pushed off the grid counts as false.
#include "sheet/functions/database_criteria.h"

#include <utility>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/args.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

bool is_blank_criteria_cell(const Value& value) {
    return value.is_empty() || (value.is_text() && value.as_text().empty());
}

// A plain text under a column header selects the values that begin with it:
// it is read as a prefix pattern unless it starts with a comparison or reads
// as a typed number, date, percentage or boolean.
Criteria column_criteria(const Value& cell, const NumberLocale& locale) {
    if (cell.is_text()) {
        const std::string& text = cell.as_text();
        const bool has_operator = text.starts_with('=') || text.starts_with('<') || text.starts_with('>');
        if (!has_operator && parse_typed_input(text, locale).value.is_text()) {
            return criteria_parse(Value::text(text + "*"), locale);
        }
    }
    return criteria_parse(cell, locale);
}

// The formula of a criteria cell of a range, when it has one that parses.
std::shared_ptr<const FormulaExpr> criteria_cell_formula(const EvalContext& ctx, const RangeView& range,
                                                         std::uint32_t row, std::uint32_t col) {
    if (!range.source) return nullptr;
    const std::optional<std::string> text = range.source->cell_formula_text(range.sheet, row, col);
    if (!text) return nullptr;
    ParseResult parsed = formula_from_text(*text, static_cast<char>(ctx.input_settings.decimal_separator));
    if (!parse_ok(parsed)) return nullptr;
    return std::make_shared<const FormulaExpr>(std::move(parsed_expr(parsed)));
}

bool formula_condition_holds(const EvalContext& ctx, const DbFormulaCondition& condition, std::size_t row) {
    if (!condition.formula || !ctx.source) return false;
    FormulaExpr moved = *condition.formula;
    ref_shift(moved, static_cast<std::int64_t>(row) - 1, 0);
    const EvalSource& source = *ctx.source;
    EvalScopeGuard scope(&source, condition.sheet, condition.row, condition.col, ctx.input_settings,
                         source.sheet_transition_eval(condition.sheet));
    EvalContext nested = make_eval_context(source, condition.sheet, condition.row, condition.col, ctx.input_settings);
    const CellResult<bool> outcome = value_to_bool(eval_formula_expr(nested, moved));
    return outcome.ok() && outcome.value();
}

}  // namespace

std::string header_key(const Value& header) {
    if (header.is_array() || header.is_lambda()) return {};
    const CellResult<SharedText> text = value_to_text(header);
    if (!text.ok()) return {};
    return to_lower_unicode(trim_white_space(*text.value()));
}

std::optional<std::size_t> find_db_column(const ArrayView& database, const Value& header) {
    const std::string wanted = header_key(header);
    if (wanted.empty() || database.height() == 0) return std::nullopt;
    for (std::size_t col = 0; col < database.width(); ++col) {
        if (header_key(array_view_get(database, 0, col)) == wanted) return col;
    }
    return std::nullopt;
}

std::vector<CriteriaRow> database_criteria_rows(const EvalContext& ctx, const ArrayView& database,
                                                const ArrayView& criteria) {
    std::vector<CriteriaRow> rows;
    const std::size_t height = criteria.height();
    const std::size_t width = criteria.width();
    if (height < 2) return {CriteriaRow{}};  // headers alone select every row
    std::vector<std::optional<std::size_t>> columns(width);
    for (std::size_t j = 0; j < width; ++j) columns[j] = find_db_column(database, array_view_get(criteria, 0, j));
    const RangeView* range = criteria.is_range() ? &std::get<RangeView>(criteria.source) : nullptr;
    for (std::size_t i = 1; i < height; ++i) {
        CriteriaRow row;
        for (std::size_t j = 0; j < width; ++j) {
            const Value cell = array_view_get(criteria, i, j);
            if (is_blank_criteria_cell(cell)) continue;
            if (columns[j]) {
                row.push_back(DbColumnCondition{*columns[j], column_criteria(cell, ctx.input_settings)});
                continue;
            }
            if (range) {
                const auto at_row = static_cast<std::uint32_t>(range->first_row + i);
                const auto at_col = static_cast<std::uint32_t>(range->first_col + j);
                if (auto formula = criteria_cell_formula(ctx, *range, at_row, at_col)) {
                    row.push_back(DbFormulaCondition{std::move(formula), range->sheet, at_row, at_col});
                    continue;
                }
            }
            row.push_back(DbFixedOutcome{cell.is_bool() && cell.as_bool()});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool criteria_row_matches(const EvalContext& ctx, const CriteriaRow& criteria, const ArrayView& database,
                          std::size_t row) {
    for (const CriterionEntry& entry : criteria) {
        bool holds = false;
        if (const auto* column = std::get_if<DbColumnCondition>(&entry)) {
            holds = criteria_match(column->criteria, array_view_get(database, row, column->column));
        } else if (const auto* fixed = std::get_if<DbFixedOutcome>(&entry)) {
            holds = fixed->outcome;
        } else {
            holds = formula_condition_holds(ctx, std::get<DbFormulaCondition>(entry), row);
        }
        if (!holds) return false;
    }
    return true;
}

std::vector<std::size_t> database_selected_rows(const EvalContext& ctx, const std::vector<CriteriaRow>& criteria,
                                                const ArrayView& database) {
    std::vector<std::size_t> selected;
    for (std::size_t row = 1; row < database.height(); ++row) {
        for (const CriteriaRow& criteria_row : criteria) {
            if (criteria_row_matches(ctx, criteria_row, database, row)) {
                selected.push_back(row);
                break;
            }
        }
    }
    return selected;
}

std::size_t count_numbers_at(const ArrayView& database, std::size_t column, std::span<const std::size_t> rows) {
    std::size_t count = 0;
    for (const std::size_t row : rows) count += array_view_get(database, row, column).is_number() ? 1 : 0;
    return count;
}

std::size_t count_nonempty_at(const ArrayView& database, std::size_t column, std::span<const std::size_t> rows) {
    std::size_t count = 0;
    for (const std::size_t row : rows) count += array_view_get(database, row, column).is_empty() ? 0 : 1;
    return count;
}

}  // namespace zorv::sheet
