// The advanced filter's row test on a real workbook: criteria rows joined by
// OR, formula conditions that follow each data row, and unique records that
// compare what the rows show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/access/advanced_filter.h"
#include "sheet/access/cell_input.h"
#include "sheet/formula/parser.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::dot_workbook;
using testing::put;

void put_rows(Workbook& workbook, const std::vector<std::vector<std::string>>& rows) {
    const char* columns[] = {"A", "B", "C"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            put(workbook, std::string(columns[c]) + std::to_string(r + 1), rows[r][c]);
        }
    }
}

// Region, Item, Amount in A1:C6.
Workbook sales_workbook() {
    Workbook workbook = dot_workbook();
    put_rows(workbook, {{"Region", "Item", "Amount"},
                        {"East", "pen", "50"},
                        {"West", "ink", "150"},
                        {"East", "pad", "200"},
                        {"North", "pen", "80"},
                        {"West", "cap", "90"}});
    return workbook;
}

AdvancedFilterRun run_for(const Workbook& workbook, std::string_view list) {
    AdvancedFilterRun run;
    run.workbook = &workbook;
    run.list = *parse_range_ref(list);
    run.first_data_row = run.list.first_row + 1;
    return run;
}

// The sheet rows (1-based, as shown) that pass, tested top to bottom.
std::vector<std::uint32_t> passing(AdvancedFilterRun& run) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t row = run.first_data_row; row <= run.list.last_row; ++row) {
        const AdvancedFilterOutcome outcome = advanced_filter_row_test(run, row);
        EXPECT_EQ(outcome.row, row);
        if (outcome.passes) rows.push_back(row + 1);
    }
    return rows;
}

AdvancedCriterion column(const Workbook& workbook, std::string_view criteria, std::uint32_t col) {
    return AdvancedColumnCondition{criteria_parse(Value::text(criteria), workbook.number_locale), col};
}

AdvancedCriterion formula(std::string_view text) {
    auto parsed = formula_from_text(text);
    EXPECT_TRUE(parse_ok(parsed)) << text;
    return AdvancedFormulaCondition{std::make_shared<const FormulaExpr>(parsed_expr(parsed))};
}

TEST(AdvancedFilter, CriteriaRowsAreAlternatives) {
    const Workbook workbook = sales_workbook();
    struct Case {
        std::string label;
        std::vector<std::vector<AdvancedCriterion>> criteria;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {"East or > 100", {{column(workbook, "East", 0)}, {column(workbook, ">100", 2)}}, {2, 3, 4}},
        {"East and > 100", {{column(workbook, "East", 0), column(workbook, ">100", 2)}}, {4}},
        {"an empty criteria row", {{}}, {2, 3, 4, 5, 6}},
        {"no criteria row holds", {{column(workbook, "South", 0)}}, {}},
        {"wildcards ignore case", {{column(workbook, "P*", 1)}}, {2, 4, 5}},
    };
    for (const Case& c : cases) {
        AdvancedFilterRun run = run_for(workbook, "A1:C6");
        run.has_criteria = true;
        run.criteria = c.criteria;
        EXPECT_EQ(passing(run), c.expected) << c.label;
    }
    AdvancedFilterRun without = run_for(workbook, "A1:C6");
    EXPECT_EQ(passing(without), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
}

TEST(AdvancedFilter, FormulaConditionsFollowEachRow) {
    const Workbook workbook = sales_workbook();
    struct Case {
        std::string formula;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases = {
        // Average 114: C2 for the first data row, C3 for the second; the absolute range stays.
        {"=C2>AVERAGE($C$2:$C$100)", {3, 4}},
        {"=1", {2, 3, 4, 5, 6}},
        {"=C2-50", {3, 4, 5, 6}},        // 0 fails
        {"=\"TRUE\"", {}},               // a text fails
        {"=C2/0", {}},                   // an error fails
        {"=D2", {}},                     // Empty fails
        {"=A2=\"east\"", {2, 4}},
    };
    for (const Case& c : cases) {
        AdvancedFilterRun run = run_for(workbook, "A1:C6");
        run.has_criteria = true;
        run.criteria = {{formula(c.formula)}};
        EXPECT_EQ(passing(run), c.expected) << c.formula;
    }
}

TEST(AdvancedFilter, UniqueRecordsCompareShownTexts) {
    Workbook workbook = dot_workbook();
    put_rows(workbook, {{"Name", "Qty"}, {"Apple", "10"}, {"apple", "10"}, {"Apple", "10"}, {"Pear", "3"}});
    AdvancedFilterRun run = run_for(workbook, "A1:B5");
    run.unique_only = true;
    EXPECT_EQ(passing(run), (std::vector<std::uint32_t>{2, 5}));

    // 10 and 10.0 are the same number shown differently: both pass.
    Workbook shown = dot_workbook();
    put_rows(shown, {{"Name", "Qty"}, {"Apple", "10"}, {"Apple", "10"}});
    const SheetCell cell = at("B3");
    CellEntry* entry = sheet_get_cell_mut(shown.sheets[0], cell.row, cell.col);
    ASSERT_NE(entry, nullptr);
    entry->style = style_with_number_format(shown, entry->style, "0.0");
    ASSERT_EQ(cell_display_text(shown, 0, cell.row, cell.col).text, "10.0");
    AdvancedFilterRun run_shown = run_for(shown, "A1:B3");
    run_shown.unique_only = true;
    EXPECT_EQ(passing(run_shown), (std::vector<std::uint32_t>{2, 3}));

    // Texts that would run together without their lengths stay distinct.
    Workbook joined = dot_workbook();
    put_rows(joined, {{"A", "B"}, {"ab", "c"}, {"a", "bc"}});
    AdvancedFilterRun run_joined = run_for(joined, "A1:B3");
    run_joined.unique_only = true;
    EXPECT_EQ(passing(run_joined), (std::vector<std::uint32_t>{2, 3}));
}

TEST(AdvancedFilter, RowsFailingTheCriteriaNeverEnterTheUniqueSet) {
    Workbook workbook = dot_workbook();
    put_rows(workbook, {{"Name", "Qty", "Flag"}, {"Apple", "1", "0"}, {"Apple", "1", "1"}, {"Apple", "1", "1"}});
    AdvancedFilterRun run = run_for(workbook, "A1:B4");
    run.unique_only = true;
    run.has_criteria = true;
    // The flag beside the list fails row 2 only: row 3, a duplicate of a
    // failed row, is new; row 4 repeats row 3.
    run.criteria = {{formula("=C2=1")}};
    std::vector<std::uint32_t> rows;
    for (std::uint32_t row = 1; row <= 3; ++row) {
        if (advanced_filter_row_test(run, row).passes) rows.push_back(row + 1);
    }
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{3}));
}

}  // namespace
}  // namespace zorv::sheet
