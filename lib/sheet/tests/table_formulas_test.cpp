// Tables seen from the workbook: the table and data query of a cell, and
// renames of a table or column carried into every formula as one undo step.
#include "sheet/workbook/table_formulas.h"

#include <gtest/gtest.h>

#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/names.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;
using testing::put;

SheetTable table(std::string_view name, CellRange range) {
    SheetTable t;
    t.name = make_shared_text(std::string(name));
    t.range = range;
    return t;
}

DataQuery query(std::optional<std::string> table_name) { return DataQuery{std::move(table_name)}; }

// Two sheets; Sales covers A1:D10 of the first, Other B2:C3 (over Sales) and
// Lonely H1:H3.
Workbook workbook_with_tables() {
    Workbook workbook = testing::dot_workbook();
    while (workbook.sheets.size() < 2) workbook.sheets.push_back(sheet_new("Sheet" + std::to_string(workbook.sheets.size() + 1)));
    workbook.sheets[0].tables = {table("Sales", {0, 0, 9, 3}), table("Other", {1, 1, 2, 2}),
                                 table("Lonely", {0, 7, 2, 7})};
    return workbook;
}

std::string formula_at(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], row, col);
    const FormulaContent* content = entry ? content_formula(entry->content) : nullptr;
    return content ? formula_display_text(formula_cell_expr(content->formula)) : "";
}

const FormulaRecord* record_at(const Workbook& workbook, std::uint32_t row, std::uint32_t col) {
    return content_formula(sheet_get_cell(workbook.sheets[0], row, col)->content)->formula.get();
}

TEST(TableFormulas, TableAndQueryAtCell) {
    Workbook workbook = workbook_with_tables();
    workbook.data_queries = {query(std::nullopt), query("other"), query("SALES"), query("sales")};
    struct Case {
        std::uint32_t sheet, row, col;
        std::optional<TableIndex> table;
        std::optional<std::size_t> query;
    };
    const Case cases[] = {
        {0, 0, 0, TableIndex{0, 0}, 2},  // names compare ignoring case
        {0, 1, 1, TableIndex{0, 0}, 2},  // overlap: the first table of the sheet
        {0, 9, 3, TableIndex{0, 0}, 2},
        {0, 10, 3, std::nullopt, std::nullopt},
        {0, 1, 7, TableIndex{0, 2}, std::nullopt},  // no query fills Lonely
        {1, 0, 0, std::nullopt, std::nullopt},
        {7, 0, 0, std::nullopt, std::nullopt},       // no such sheet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table_at_cell(workbook, c.sheet, c.row, c.col), c.table) << c.row << "," << c.col;
        EXPECT_EQ(query_for_table_at_cell(workbook, c.sheet, c.row, c.col), c.query) << c.row << "," << c.col;
    }
    // Queries without a table name are passed over, the first match wins.
    workbook.sheets[0].tables[0] = table("Other", {0, 0, 9, 3});
    EXPECT_EQ(query_for_table_at_cell(workbook, 0, 0, 0), 1u);
}

TEST(TableFormulas, RenameTableInEveryFormula) {
    Workbook workbook = workbook_with_tables();
    put(workbook, "E1", "=Sales[Amount]+sales[[#Totals],[Amount]]");
    put(workbook, "A1", "=SUM(Sales[Amount])+SalesOld[Amount]", 1);
    put(workbook, "B1", "=1+2", 1);
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Total", std::nullopt, parse_or_fail("=SUM(SALES[Tax])"))).ok());
    const std::size_t undo_before = workbook.undo.size();

    ASSERT_TRUE(workbook_rename_table_refs(workbook, "Sales", "Revenue").ok());
    EXPECT_EQ(workbook.undo.size(), undo_before + 1);
    EXPECT_EQ(formula_at(workbook, 0, 0, 4), "=Revenue[Amount]+Revenue[[#Totals],[Amount]]");
    EXPECT_EQ(formula_at(workbook, 1, 0, 0), "=SUM(Revenue[Amount])+SalesOld[Amount]");
    EXPECT_EQ(formula_display_text(*workbook.names[0].formula), "=SUM(Revenue[Tax])");

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(formula_at(workbook, 0, 0, 4), "=Sales[Amount]+sales[[#Totals],[Amount]]");
    EXPECT_EQ(formula_at(workbook, 1, 0, 0), "=SUM(Sales[Amount])+SalesOld[Amount]");
    EXPECT_EQ(formula_display_text(*workbook.names[0].formula), "=SUM(SALES[Tax])");

    // Nothing to rewrite: no undo step.
    ASSERT_TRUE(workbook_rename_table_refs(workbook, "Nowhere", "Else").ok());
    EXPECT_EQ(workbook.undo.size(), undo_before);
    EXPECT_FALSE(workbook_rename_table_refs(workbook, "Sales", "").ok());
}

TEST(TableFormulas, RenameColumnInsideAndOutsideTheTable) {
    Workbook workbook = workbook_with_tables();
    // One shared tree: D2 and D3 inside the table, D12 below it.
    Formula shared = formula_from_expr(parse_or_fail("=[@Amount]*Sales[[Amount]:[Tax]]"));
    auto place = [&](std::uint32_t row, std::int32_t offset) {
        auto record = std::make_shared<FormulaRecord>(*shared);
        record->row_offset = offset;
        CellEntry entry;
        entry.content = FormulaContent{Value::number(0), offset == 0 ? shared : Formula(record)};
        sheet_set_cell(workbook.sheets[0], row, 3, entry);
    };
    place(1, 0);
    place(2, 0);
    place(11, 10);
    put(workbook, "A1", "=Sales[Amount]+Other[Amount]+[@Amount]", 1);

    ASSERT_TRUE(workbook_rename_table_column_refs(workbook, TableIndex{0, 0}, "amount", "Total").ok());
    EXPECT_EQ(formula_at(workbook, 0, 1, 3), "=[@Total]*Sales[[Total]:[Tax]]");
    EXPECT_EQ(formula_at(workbook, 0, 2, 3), "=[@Total]*Sales[[Total]:[Tax]]");
    EXPECT_EQ(formula_at(workbook, 0, 11, 3), "=[@Amount]*Sales[[Total]:[Tax]]");
    EXPECT_EQ(formula_at(workbook, 1, 0, 0), "=Sales[Total]+Other[Amount]+[@Amount]");
    // Cells that shared a tree still share the rewritten one.
    EXPECT_EQ(record_at(workbook, 1, 3), record_at(workbook, 2, 3));
    EXPECT_EQ(record_at(workbook, 11, 3)->row_offset, 10);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(formula_at(workbook, 0, 1, 3), "=[@Amount]*Sales[[Amount]:[Tax]]");
    EXPECT_EQ(formula_at(workbook, 1, 0, 0), "=Sales[Amount]+Other[Amount]+[@Amount]");

    EXPECT_FALSE(workbook_rename_table_column_refs(workbook, TableIndex{0, 5}, "Amount", "Total").ok());
    EXPECT_FALSE(workbook_rename_table_column_refs(workbook, TableIndex{4, 0}, "Amount", "Total").ok());
}

}  // namespace
}  // namespace zorv::sheet
