// The in-memory EvalSource of the evaluator's tests. It keeps cells in an
// ordered map keyed by (sheet, column, row), which gives for_each_cell its
// column-by-column, top-to-bottom order for free.
#include "test_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "sheet/addr/addr.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/general_text.h"

namespace zorv::sheet::testing {
namespace {

bool names_equal(std::string_view a, std::string_view b) { return text_eq_nocase(a, b); }

}  // namespace

TestSource::TestSource(std::vector<std::string> sheet_names)
    : transition(sheet_names.size(), false), names_(std::move(sheet_names)) {}

void TestSource::set(std::string_view a1, Value value, std::uint32_t sheet) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pos = parse_cell_ref(a1);
    ASSERT_TRUE(pos.has_value()) << "bad cell reference " << a1;
    cells_[{sheet, pos->second, pos->first}] = std::move(value);
}

void TestSource::define_name(std::string name, std::string_view formula) {
    defined_[std::move(name)] = std::make_shared<const FormulaExpr>(parse_or_fail(formula));
}

void TestSource::set_spill(std::uint32_t sheet, std::uint32_t row, std::uint32_t col, CellRange range) {
    spills_[{sheet, row, col}] = range;
}

void TestSource::set_external(std::string book, std::string sheet, CellRange r, Value value) {
    external_[{std::move(book), std::move(sheet), r.first_row, r.first_col, r.last_row, r.last_col}] =
        std::move(value);
}

void TestSource::set_macro(std::string name, Macro macro) { macros_[std::move(name)] = std::move(macro); }

Value TestSource::cell_value(uint32_t sheet, uint32_t row, uint32_t col) const {
    if (sheet >= names_.size()) return Value::error(CellError::Ref);
    ++reads;
    if (row > kLastRow || col > kLastCol) ++reads_past_grid;
    auto it = cells_.find({sheet, col, row});
    return it == cells_.end() ? Value{} : it->second;
}

std::optional<uint32_t> TestSource::sheet_index(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_equal(names_[i], name)) return static_cast<uint32_t>(i);
    return std::nullopt;
}

void TestSource::for_each_cell(uint32_t sheet, const CellRange& range, CellVisitor visit) const {
    auto it = cells_.lower_bound({sheet, range.first_col, range.first_row});
    for (; it != cells_.end(); ++it) {
        auto [s, col, row] = it->first;
        if (s != sheet || col > range.last_col) break;
        if (row < range.first_row || row > range.last_row) continue;
        ++reads;
        if (!it->second.is_empty()) visit(row, col, it->second);
    }
}

std::optional<UsedExtent> TestSource::used_extent(uint32_t sheet) const {
    std::optional<UsedExtent> extent;
    for (const auto& [key, value] : cells_) {
        auto [s, col, row] = key;
        if (s != sheet) continue;
        if (!extent) extent = UsedExtent{row, col};
        extent->last_row = std::max(extent->last_row, row);
        extent->last_col = std::max(extent->last_col, col);
    }
    return extent;
}

std::optional<CellRange> TestSource::spill_range(uint32_t sheet, uint32_t row, uint32_t col) const {
    auto it = spills_.find({sheet, row, col});
    if (it == spills_.end()) return std::nullopt;
    return it->second;
}

bool TestSource::has_macro_function(std::string_view name) const {
    for (const auto& [n, m] : macros_)
        if (names_equal(n, name)) return true;
    return false;
}

std::optional<Value> TestSource::call_macro_function(std::string_view name, std::span<const Value> args,
                                                     std::optional<CellPos>) const {
    for (const auto& [n, m] : macros_)
        if (names_equal(n, name)) return m(args);
    return std::nullopt;
}

bool TestSource::sheet_transition_eval(uint32_t sheet) const {
    return sheet < transition.size() && transition[sheet];
}

std::optional<std::string> TestSource::sheet_name(uint32_t sheet) const {
    if (sheet >= names_.size()) return std::nullopt;
    return names_[sheet];
}

std::optional<Value> TestSource::external_range_values(std::string_view book, std::string_view sheet,
                                                       const CellRange& r) const {
    auto it = external_.find({std::string(book), std::string(sheet), r.first_row, r.first_col, r.last_row,
                              r.last_col});
    if (it == external_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<const FormulaExpr> TestSource::defined_name_formula(uint32_t, std::string_view name) const {
    for (const auto& [n, expr] : defined_)
        if (names_equal(n, name)) return expr;
    return nullptr;
}

FormulaExpr parse_or_fail(std::string_view formula) {
    ParseResult parsed = formula_from_text(formula);
    if (!parse_ok(parsed)) {
        ADD_FAILURE() << "formula does not parse: " << formula << ": " << parse_error_text(parse_error(parsed));
        return expr_text("parse error");
    }
    return std::move(parsed_expr(parsed));
}

Value eval_at(const TestSource& source, std::string_view formula, std::uint32_t sheet, std::uint32_t row,
              std::uint32_t col) {
    FormulaExpr expr = parse_or_fail(formula);
    NumberLocale locale = number_locale_dot();
    EvalScopeGuard scope(&source, sheet, row, col, locale, source.sheet_transition_eval(sheet));
    EvalContext ctx = make_eval_context(source, sheet, row, col, locale);
    return eval_formula_expr(ctx, expr);
}

void expect_cases(const TestSource& source, const std::vector<FormulaCase>& cases, std::uint32_t sheet,
                  std::uint32_t row, std::uint32_t col) {
    for (const FormulaCase& c : cases) EXPECT_EQ(show(eval_at(source, c.formula, sheet, row, col)), c.expected) << c.formula;
}

std::string show(const Value& v) {
    switch (v.tag()) {
    case ValueTag::Empty: return "<empty>";
    case ValueTag::Number: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", v.as_number());
        return buf;
    }
    case ValueTag::Text: return "\"" + v.as_text() + "\"";
    case ValueTag::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case ValueTag::Error: return std::string(cell_error_text(v.as_error()));
    case ValueTag::Lambda: return "<lambda>";
    case ValueTag::Array: {
        const Matrix& m = *v.as_array();
        std::string out = "{";
        for (std::size_t r = 0; r < m.rows; ++r) {
            if (r) out += ";";
            for (std::size_t c = 0; c < m.cols; ++c) {
                if (c) out += ",";
                out += show(m.at(r, c));
            }
        }
        return out + "}";
    }
    }
    return "?";
}

}  // namespace zorv::sheet::testing
