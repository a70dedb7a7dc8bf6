// Placing computed pivot grids on a sheet and copying drill-down records.
#include "sheet/workbook/pivot_output.h"

#include <gtest/gtest.h>

#include "sheet/column/table_style_look.h"

namespace zorv::sheet {
namespace {

std::vector<std::vector<PivotOutCell>> grid_of(size_t rows, size_t cols, uint8_t kind = 4) {
    std::vector<std::vector<PivotOutCell>> grid(rows);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) grid[r].push_back(PivotOutCell{Value::number(double(r * 100 + c)), nullptr, kind, 0});
    }
    return grid;
}

TEST(PivotOutput, GridIsClippedToTheSheet) {
    Workbook workbook = workbook_new_default();
    auto entries = pivot_place_output(workbook, 0, kLastRow, 0, grid_of(3, 2), std::nullopt, "PivotStyleLight16");
    EXPECT_EQ(entries.size(), 2u);  // 3 rows at the last row: 1 row is left
    entries = pivot_place_output(workbook, 0, 0, 16380, grid_of(1, 20), std::nullopt, "PivotStyleLight16");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back().col, kLastCol);
}

TEST(PivotOutput, ShrunkOutputClearsWhatIsNoLongerCovered) {
    Workbook workbook = workbook_new_default();
    Sheet& sheet = workbook.sheets[0];
    for (uint32_t row = 0; row < 10; ++row) sheet_set_cell(sheet, 5 + row, 2, CellEntry(Value::number(row)));
    sheet_set_cell(sheet, 20, 2, CellEntry(Value::number(1)));  // outside the old area: untouched
    const auto entries =
        pivot_place_output(workbook, 0, 5, 2, grid_of(6, 1), CellRange{5, 2, 14, 2}, "PivotStyleMedium9");
    ASSERT_EQ(entries.size(), 10u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(entries[i].clear);
        EXPECT_EQ(entries[i].row, 11u + i);
    }
    for (size_t i = 4; i < 10; ++i) EXPECT_FALSE(entries[i].clear);
}

TEST(PivotOutput, CellsOfOneKindShareOneStyle) {
    Workbook workbook = workbook_new_default();
    const size_t before = workbook.styles.styles.size();
    auto grid = grid_of(2, 2, 3);
    grid[1][1].value = Value::empty();
    grid[1][0].number_format = make_shared_text("0.00");
    grid.push_back({PivotOutCell{Value::empty(), nullptr, 0, 0}});  // kind 0: default style
    const auto entries = pivot_place_output(workbook, 0, 0, 0, grid, std::nullopt, "PivotStyleMedium9");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].style, entries[1].style);
    EXPECT_EQ(entries[0].style, entries[3].style);
    EXPECT_NE(entries[2].style, entries[0].style);
    EXPECT_EQ(workbook.styles.styles.size(), before + 2);
    const CellStyle& style = workbook.styles.styles[entries[0].style];
    EXPECT_EQ(style.fill_color, pivot_cell_look("PivotStyleMedium9", 3).fill);
    EXPECT_EQ(style.font_color, 0xFFFFFFu);
    EXPECT_EQ(*workbook.styles.styles[entries[2].style].number_format, "0.00");
    // An empty cell with a look keeps its style without content; with the default style it clears.
    EXPECT_FALSE(entries[3].clear);
    EXPECT_TRUE(std::holds_alternative<NoContent>(entries[3].content));
    EXPECT_TRUE(entries[4].clear);
    EXPECT_EQ(entries[4].style, 0u);
}

TEST(PivotOutput, DrillDownRowKeepsValuesAndStyles) {
    Workbook workbook = workbook_new_default();
    CellStyle date = cell_style_default();
    date.number_format = make_shared_text("yyyy-mm-dd");
    const uint32_t date_style = style_intern(workbook.styles, date);
    Sheet& source = workbook.sheets[0];
    sheet_set_cell(source, 4, 1, CellEntry(Value::number(45000), date_style));
    sheet_set_cell(source, 4, 2, CellEntry(FormulaContent{Value::number(7), formula_from_expr(expr_number(7))}));
    sheet_set_cell(source, 4, 3, CellEntry(NoContent{}, date_style));
    std::vector<Column> target(1);
    column_put_entry(target[0], 2, CellEntry(Value::text("old")));
    column_put_entry(target[0], 3, CellEntry(Value::text("keep")));
    pivot_copy_source_row(target, source, 4, 1, 4, 2);
    ASSERT_GE(target.size(), 3u);
    const CellEntry* first = column_cell_get(target[0], 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cell_entry_value(*first), Value::number(45000));
    EXPECT_EQ(first->style, date_style);
    EXPECT_EQ(cell_entry_value(*column_cell_get(target[1], 2)), Value::number(7));
    EXPECT_FALSE(content_is_formula(column_cell_get(target[1], 2)->content));
    EXPECT_EQ(column_cell_get(target[2], 2)->style, date_style);
    EXPECT_TRUE(target.size() < 4 || column_cell_get(target[3], 2) == nullptr);
    EXPECT_NE(column_cell_get(target[0], 3), nullptr);
}

}  // namespace
}  // namespace zorv::sheet
