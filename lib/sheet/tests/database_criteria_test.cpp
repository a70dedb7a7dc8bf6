// Criteria rows of the database functions on a real workbook: header keys,
// column conditions joined by AND within a row and OR across rows, formula
// conditions that follow each data row, fixed outcomes, and the two counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/database_criteria.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/eval_source_impl.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

// Region, Amount, Item in A1:C6.
Workbook sales_workbook() {
    Workbook workbook = dot_workbook();
    const std::vector<std::vector<std::string>> rows = {
        {"Region", "Amount", "Item"}, {"East", "50", "pen"},   {"West", "150", "ink"},
        {"East", "200", "pad"},       {"North", "80", "pen"},  {"West", "90", "cap"},
    };
    const char* columns[] = {"A", "B", "C"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < 3; ++c) put(workbook, std::string(columns[c]) + std::to_string(r + 1), rows[r][c]);
    }
    return workbook;
}

// Runs the selection as a database function would, inside its evaluation.
struct Selection {
    const Workbook& workbook;
    WorkbookEvalSource source{workbook};

    std::vector<std::size_t> rows(const CellRange& criteria_range) {
        EvalScopeGuard scope(&source, 0, 20, 0, workbook.number_locale, false);
        const EvalContext ctx = make_eval_context(source, 0, 20, 0, workbook.number_locale);
        const ArrayView database = ArrayView::range(&source, 0, 0, 0, 5, 2);
        const ArrayView criteria = ArrayView::range(&source, 0, criteria_range.first_row, criteria_range.first_col,
                                                    criteria_range.last_row, criteria_range.last_col);
        return database_selected_rows(ctx, database_criteria_rows(ctx, database, criteria), database);
    }
};

CellRange range(std::string_view text) {
    const auto parsed = parse_range_ref(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(CellRange{});
}

TEST(DatabaseCriteria, HeaderKeys) {
    struct Case {
        Value header;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Value::text("  Sales \t"), "sales"},
        {Value::text("ÉTÉ"), "été"},
        {Value::number(12), "12"},
        {Value::boolean(true), "true"},
        {Value::error(CellError::Na), ""},
        {Value{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(header_key(c.header), c.expected) << c.header;

    const auto matrix = std::make_shared<const Matrix>(
        Matrix::from_data(1, 3, {Value::text("Region"), Value::text("sales"), Value::text("Sales")}));
    const ArrayView database = ArrayView::array(matrix);
    EXPECT_EQ(find_db_column(database, Value::text(" Sales ")), std::optional<std::size_t>(1));
    EXPECT_EQ(find_db_column(database, Value::text("REGION")), std::optional<std::size_t>(0));
    EXPECT_EQ(find_db_column(database, Value::text("")), std::nullopt);
    EXPECT_EQ(find_db_column(database, Value::text("   ")), std::nullopt);
    EXPECT_EQ(find_db_column(database, Value::text("Price")), std::nullopt);
}

TEST(DatabaseCriteria, RowsAreOrConditionsWithinARowAreAnd) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> cells;  // criteria cells by A1 text
        std::string criteria;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        // Two rows: East, or Amount > 100.
        {{{"E1", "Region"}, {"F1", "Amount"}, {"E2", "East"}, {"F3", ">100"}}, "E1:F3", {1, 2, 3}},
        // One row: East and Amount > 100.
        {{{"E1", "Region"}, {"F1", "Amount"}, {"E2", "East"}, {"F2", ">100"}}, "E1:F2", {3}},
        // Header with surrounding spaces and other case.
        {{{"E1", " amount "}, {"E2", "<=80"}}, "E1:E2", {1, 4}},
        // A wildcard text condition.
        {{{"E1", "Item"}, {"E2", "p*"}}, "E1:E2", {1, 3, 4}},
        // An empty criteria row matches every row.
        {{{"E1", "Region"}}, "E1:E2", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        Workbook workbook = sales_workbook();
        for (const auto& [cell, text] : c.cells) put(workbook, cell, text);
        Selection selection{workbook};
        EXPECT_EQ(selection.rows(range(c.criteria)), c.expected) << c.criteria;
    }
}

TEST(DatabaseCriteria, FormulaConditionsFollowEachDataRow) {
    struct Case {
        std::string header;
        std::string formula;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        // B2 for the first data row, B3 for the second, ...
        {"Big", "=B2>100", {2, 3}},
        {"", "=B2>100", {2, 3}},  // an empty header names no column
        {"Flag", "=IF(B2>100,\"TRUE\",\"yes\")", {2, 3}},  // the text TRUE counts as true, yes as false
        {"Flag", "=B2/0", {}},     // an error counts as false
        {"Flag", "=B2", {1, 2, 3, 4, 5}},  // a number other than 0 is true
        // Written for the first data row against the last grid row: every
        // later row moves the reference off the sheet and gets #REF!.
        {"Edge", "=ISBLANK(B1048576)", {1}},
        {"Edge", "=B1048576=0", {1}},
    };
    for (const Case& c : cases) {
        Workbook workbook = sales_workbook();
        if (!c.header.empty()) put(workbook, "E1", c.header);
        put(workbook, "E2", c.formula);
        Selection selection{workbook};
        EXPECT_EQ(selection.rows(range("E1:E2")), c.expected) << c.header << " " << c.formula;
    }
}

TEST(DatabaseCriteria, FixedOutcomesAndArrayCriteria) {
    struct Case {
        std::string value;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"TRUE", {1, 2, 3, 4, 5}},
        {"FALSE", {}},
        {"East", {}},  // a text under a header that is no column never holds
        {"1", {}},
    };
    for (const Case& c : cases) {
        Workbook workbook = sales_workbook();
        put(workbook, "E1", "Other");
        put(workbook, "E2", c.value);
        Selection selection{workbook};
        EXPECT_EQ(selection.rows(range("E1:E2")), c.expected) << c.value;
    }

    // Criteria given as an array: column conditions only, no formulas.
    Workbook workbook = sales_workbook();
    const WorkbookEvalSource source(workbook);
    const EvalContext ctx = make_eval_context(source, 0, 20, 0, workbook.number_locale);
    const ArrayView database = ArrayView::range(&source, 0, 0, 0, 5, 2);
    const ArrayView criteria = ArrayView::array(std::make_shared<const Matrix>(
        Matrix::from_data(3, 1, {Value::text("Region"), Value::text("west"), Value::text("north")})));
    const auto rows = database_criteria_rows(ctx, database, criteria);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(database_selected_rows(ctx, rows, database), (std::vector<std::size_t>{2, 4, 5}));
}

TEST(DatabaseCriteria, CountNumbersAndNonEmpty) {
    const auto matrix = std::make_shared<const Matrix>(Matrix::from_data(
        7, 1,
        {Value::text("Field"), Value::number(1), Value::text("a"), Value::boolean(true),
         Value::error(CellError::Na), Value{}, Value::number(2)}));
    const ArrayView database = ArrayView::array(matrix);
    const std::vector<std::size_t> all = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(count_numbers_at(database, 0, all), 2u);    // texts and booleans ignored
    EXPECT_EQ(count_nonempty_at(database, 0, all), 5u);   // #N/A counts
    const std::vector<std::size_t> some = {2, 6};
    EXPECT_EQ(count_numbers_at(database, 0, some), 1u);
    EXPECT_EQ(count_nonempty_at(database, 0, some), 2u);
}

}  // namespace
}  // namespace zorv::sheet
