// Tables of a sheet as formulas see them: derived data rows, lookups by cell
// and column name, structured references resolved to ranges and evaluated
// through the workbook, and formulas of a range evaluated for one cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/column/sheet_table.h"
#include "sheet/formula/parser.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/formula_at_cell.h"
#include "sheet/workbook/structured_ref.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;
using testing::put;
using testing::show;

TableColumn column(const char* name) {
    TableColumn c;
    c.name = name;
    return c;
}

// Sales on rows 1 to 10 (0-based 0 to 9), columns B to E: a header row, data
// rows 2 to 9 and a totals row 10.
SheetTable sales_table() {
    SheetTable table;
    table.name = make_shared_text("Sales");
    table.range = CellRange{0, 1, 9, 4};
    table.header_row_shown = true;
    table.totals_row_shown = true;
    for (const char* name : {"Region", "Q1", "Q2", " Q3 "}) table.columns.push_back(column(name));
    return table;
}

Workbook workbook_with_tables() {
    Workbook workbook = testing::dot_workbook();
    workbook.sheets.push_back(sheet_new("Other"));
    workbook.sheets[0].tables.push_back(sales_table());
    SheetTable bare;
    bare.name = make_shared_text("Bare");
    bare.header_row_shown = false;  // no header, no totals
    bare.range = CellRange{20, 0, 22, 1};
    bare.columns = {column("A"), column("B")};
    workbook.sheets[0].tables.push_back(bare);
    SheetTable far;
    far.name = make_shared_text("Far");
    far.range = CellRange{0, 0, 4, 0};
    far.columns = {column("Amount")};
    workbook.sheets[1].tables.push_back(far);
    return workbook;
}

TEST(SheetTables, DataRowsAndLookups) {
    SheetTable table = sales_table();
    EXPECT_EQ(table_first_data_row(table), 1u);
    EXPECT_EQ(table_last_data_row(table), 8u);
    // Header and totals leaving no row: the data area is still one row.
    table.range = CellRange{3, 1, 4, 4};
    EXPECT_EQ(table_first_data_row(table), 4u);
    EXPECT_EQ(table_last_data_row(table), 4u);
    table.range = CellRange{0, 0, 0, 0};
    table.header_row_shown = false;
    EXPECT_EQ(table_last_data_row(table), 0u);  // L - T stops at 0

    const SheetTable sales = sales_table();
    struct Case {
        const char* name;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {{"Q1", 1}, {"q2", 2}, {"REGION", 0}, {"Q3", 3}, {" q3 ", 3}, {"Q4", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(table_column_index(sales, c.name), c.index) << c.name;

    const Workbook workbook = workbook_with_tables();
    EXPECT_EQ(find_table_by_name(workbook, "far"), (std::pair<std::uint32_t, std::size_t>{1, 0}));
    EXPECT_EQ(find_table_by_name(workbook, "SALES"), (std::pair<std::uint32_t, std::size_t>{0, 0}));
    EXPECT_EQ(find_table_by_name(workbook, "Sales "), std::nullopt);  // no trimming
}

TEST(SheetTables, StructuredReferencesResolve) {
    const Workbook workbook = workbook_with_tables();
    struct Case {
        const char* formula;
        std::uint32_t row;  // of the formula's cell (column G, sheet 0)
        std::optional<SheetArea> expected;
    };
    auto area = [](std::uint32_t sheet, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
        return std::optional<SheetArea>(SheetArea{sheet, CellRange{r1, c1, r2, c2}});
    };
    const Case cases[] = {
        {"=Sales[Q1]", 0, area(0, 1, 2, 8, 2)},
        {"=Sales[[#All],[Q1]]", 0, area(0, 0, 2, 9, 2)},
        {"=Sales[[#Headers],[Q1]]", 0, area(0, 0, 2, 0, 2)},
        {"=Sales[[#Totals],[Q1]]", 0, area(0, 9, 2, 9, 2)},
        {"=Sales[[#Headers],[#Data],[Q1]]", 0, area(0, 0, 2, 8, 2)},
        {"=Sales[[#Data],[#Totals],[Q1]]", 0, area(0, 1, 2, 9, 2)},
        {"=Sales[[#Headers],[#Totals],[Q1]]", 0, area(0, 0, 2, 9, 2)},
        {"=Sales[#Data]", 0, area(0, 1, 1, 8, 4)},
        {"=Sales[#All]", 0, area(0, 0, 1, 9, 4)},
        {"=Sales[[Q2]:[Q1]]", 0, area(0, 1, 2, 8, 3)},  // either order
        {"=Sales[[Q1]:[Q2]]", 0, area(0, 1, 2, 8, 3)},
        {"=sales[q3]", 0, area(0, 1, 4, 8, 4)},
        {"=Sales[Q9]", 0, std::nullopt},
        {"=Sales[[Q1]:[Q9]]", 0, std::nullopt},
        {"=Nope[Q1]", 0, std::nullopt},
        {"=Bare[[#Totals],[A]]", 0, std::nullopt},
        {"=Bare[[#Headers],[A]]", 0, std::nullopt},
        {"=Bare[B]", 0, area(0, 20, 1, 22, 1)},
        {"=Sales[[#This Row],[Q1]]", 4, area(0, 4, 2, 4, 2)},
        {"=Sales[[#This Row],[Q1]]", 0, std::nullopt},  // header row
        {"=Sales[[#This Row],[Q1]]", 9, std::nullopt},  // totals row
        {"=Sales[[#This Row],[Q1]]", 15, std::nullopt},
        {"=Far[[#This Row],[Amount]]", 2, std::nullopt},  // another sheet
        {"=Far[Amount]", 2, area(1, 1, 0, 4, 0)},
    };
    for (const Case& c : cases) {
        const FormulaExpr node = parse_or_fail(c.formula);
        const auto* structured = node.get_if<ExprStructured>();
        if (!structured) {
            ADD_FAILURE() << "not a structured reference: " << c.formula;
            continue;
        }
        const auto got = structured_ref_range(workbook, 0, c.row, 6, *structured->ref);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.formula;
        if (got && c.expected) {
            EXPECT_EQ(got->sheet, c.expected->sheet) << c.formula;
            EXPECT_EQ(got->range, c.expected->range) << c.formula;
        }
    }
    // Without a table name the table around the formula's cell is meant.
    StructRef bare_column;
    bare_column.cols = std::pair<SharedText, SharedText>{make_shared_text("Q2"), nullptr};
    const auto inside = structured_ref_range(workbook, 0, 3, 2, bare_column);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->range, (CellRange{1, 3, 8, 3}));
    EXPECT_FALSE(structured_ref_range(workbook, 0, 3, 9, bare_column));
    EXPECT_FALSE(structured_ref_range(workbook, 7, 3, 2, bare_column));
}

TEST(SheetTables, FormulasReadTablesThroughTheWorkbook) {
    Workbook workbook = workbook_with_tables();
    put(workbook, "B1", "Region");
    put(workbook, "C1", "Q1");
    for (int r = 2; r <= 9; ++r) put(workbook, "C" + std::to_string(r), std::to_string(r));
    put(workbook, "C10", "=SUM(Sales[Q1])");
    put(workbook, "G5", "=Sales[[#This Row],[Q1]]*10");
    put(workbook, "G1", "=SUM(Bare[[#Totals],[A]])");
    EXPECT_EQ(testing::number_at(workbook, "C10"), 44);
    EXPECT_EQ(testing::number_at(workbook, "G5"), 50);
    EXPECT_EQ(show(testing::value_at(workbook, "G1")), "#REF!");
    // The dependency index knows the table's range: an edit inside it recomputes.
    put(workbook, "C2", "100");
    EXPECT_EQ(testing::number_at(workbook, "C10"), 142);
}

TEST(SheetTables, FormulaOfARangeForOneCell) {
    Workbook workbook = testing::dot_workbook();
    put(workbook, "A1", "1");
    put(workbook, "A2", "2");
    put(workbook, "A3", "3");
    put(workbook, "B1", "10");
    // Written for the anchor B2 (it reads the cell to its left, one row up).
    const FormulaExpr expr = parse_or_fail("=A1*$B$1");
    struct Case {
        std::uint32_t row, col;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, "10"},  // the anchor itself
        {2, 1, "20"},
        {3, 1, "30"},
        {2, 2, "0"},   // B2 is empty
        {0, 1, "0"},   // wraps to the last row
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(evaluate_formula_at_cell(workbook, 0, expr, c.row, c.col, 1, 1)), c.expected)
            << c.row << "," << c.col;
    EXPECT_EQ(show(evaluate_formula_at_cell(workbook, 4, expr, 0, 0, 0, 0)), "#REF!");
}

}  // namespace
}  // namespace zorv::sheet
