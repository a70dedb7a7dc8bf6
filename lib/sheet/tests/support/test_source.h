// A small in-memory EvalSource for the evaluator's tests: cells, sheet
// names, defined names, spills, external links and macro functions, plus a
// helper that evaluates formula text at a cell inside an evaluation scope.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/eval_source.h"
#include "sheet/value/value.h"

namespace zorv::sheet::testing {

class TestSource final : public EvalSource {
public:
    explicit TestSource(std::vector<std::string> sheet_names = {"Sheet1"});

    // Cells by A1 text ("B2") on a sheet (default 0).
    void set(std::string_view a1, Value value, std::uint32_t sheet = 0);
    void set_number(std::string_view a1, double x, std::uint32_t sheet = 0) { set(a1, Value::number(x), sheet); }
    void set_text(std::string_view a1, std::string_view t, std::uint32_t sheet = 0) { set(a1, Value::text(t), sheet); }
    // A defined name whose expression is the formula text (without "=").
    void define_name(std::string name, std::string_view formula);
    void set_spill(std::uint32_t sheet, std::uint32_t row, std::uint32_t col, CellRange range);
    void set_external(std::string book, std::string sheet, CellRange range, Value value);
    using Macro = std::function<Value(std::span<const Value>)>;
    void set_macro(std::string name, Macro macro);

    // How many cells cell_value and for_each_cell have reported.
    mutable std::uint64_t reads = 0;
    // How many cell_value calls asked for a position outside the grid.
    mutable std::uint64_t reads_past_grid = 0;

    Value cell_value(uint32_t sheet, uint32_t row, uint32_t col) const override;
    std::optional<uint32_t> sheet_index(std::string_view name) const override;
    void for_each_cell(uint32_t sheet, const CellRange& range, CellVisitor visit) const override;
    std::optional<UsedExtent> used_extent(uint32_t sheet) const override;
    RowState row_state(uint32_t, uint32_t) const override { return RowState::Shown; }
    bool is_subtotal_cell(uint32_t, uint32_t, uint32_t) const override { return false; }
    std::optional<CellRange> spill_range(uint32_t sheet, uint32_t row, uint32_t col) const override;
    bool has_macro_function(std::string_view name) const override;
    std::optional<Value> call_macro_function(std::string_view name, std::span<const Value> args,
                                             std::optional<CellPos> caller) const override;
    std::optional<std::string> cell_formula_text(uint32_t, uint32_t, uint32_t) const override { return std::nullopt; }
    bool sheet_transition_eval(uint32_t sheet) const override;
    uint32_t sheet_count() const override { return static_cast<uint32_t>(names_.size()); }
    std::optional<std::string> sheet_name(uint32_t sheet) const override;
    std::optional<SheetArea> structured_ref_range(uint32_t, uint32_t, uint32_t, const FormulaExpr&) const override {
        return std::nullopt;
    }
    CellFormatInfo cell_format_info(uint32_t, uint32_t, uint32_t) const override { return {"General", 8.43}; }
    std::optional<Value> external_range_values(std::string_view book, std::string_view sheet_name,
                                               const CellRange& range) const override;
    std::shared_ptr<const FormulaExpr> defined_name_formula(uint32_t sheet, std::string_view name) const override;
    bool manual_calc() const override { return false; }
    std::optional<Value> data_table_value(uint32_t, uint32_t, uint32_t) const override { return std::nullopt; }

    std::vector<bool> transition;  // per sheet

private:
    // Keyed (sheet, col, row) so a walk goes column by column.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Value> cells_;
    std::vector<std::string> names_;
    std::map<std::string, std::shared_ptr<const FormulaExpr>> defined_;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, CellRange> spills_;
    std::map<std::tuple<std::string, std::string, uint32_t, uint32_t, uint32_t, uint32_t>, Value> external_;
    std::map<std::string, Macro> macros_;
};

// Parses `formula` (with or without "=") and evaluates it at (sheet, row,
// col) inside an evaluation scope. A parse failure fails the test and gives
// the text "parse error".
Value eval_at(const TestSource& source, std::string_view formula, std::uint32_t sheet = 0,
              std::uint32_t row = 0, std::uint32_t col = 0);

// A formula and the show() text its value must have.
struct FormulaCase {
    const char* formula;
    const char* expected;
};
// Evaluates each case at (sheet, row, col) and checks show() of its value.
void expect_cases(const TestSource& source, const std::vector<FormulaCase>& cases, std::uint32_t sheet = 0,
                  std::uint32_t row = 0, std::uint32_t col = 0);

// The parsed tree of formula text; a parse failure fails the test.
FormulaExpr parse_or_fail(std::string_view formula);

// Compact text of a value for assertions: 1.5, "a", TRUE, #N/A, {1,2;3,4}, <empty>, <lambda>.
std::string show(const Value& value);

}  // namespace zorv::sheet::testing
