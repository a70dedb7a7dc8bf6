// Formula instances in the column storage: the tree a formula cell reads as,
// found by position; the tree a new formula shares with its neighbour; and
// the column split that row insertion and deletion build on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sheet/column/sheet.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/recalc/lookup_recalc.h"
#include "sheet/workbook/workbook.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

void put_formula(Sheet& sheet, uint32_t row, uint32_t col, Formula formula) {
    sheet_set_cell(sheet, row, col, CellEntry(FormulaContent{Value::number(0), std::move(formula)}));
}

TEST(SharedFormula, CellFormulaExprReadsTheInstance) {
    std::vector<Sheet> sheets;
    sheets.push_back(sheet_new("A"));
    sheets.push_back(sheet_new("B"));
    Formula base = formula_from_expr(parse_or_fail("=A1+$B$1"));
    put_formula(sheets[1], 0, 2, base);
    put_formula(sheets[1], 2, 2, std::make_shared<const FormulaRecord>(FormulaRecord{base->expr, 2, 0}));
    sheet_set_cell(sheets[1], 3, 2, CellEntry(Value::number(4)));

    auto instance = cell_formula_expr(sheets, 1, 2, 2);
    ASSERT_TRUE(instance.has_value());
    EXPECT_EQ(formula_display_text(instance->expr), "=A3+$B$1");
    EXPECT_EQ(instance->sheet, 1u);
    EXPECT_EQ(instance->row, 2u);
    EXPECT_EQ(instance->col, 2u);
    EXPECT_EQ(formula_display_text(cell_formula_expr(sheets, 1, 0, 2)->expr), "=A1+$B$1");

    EXPECT_FALSE(cell_formula_expr(sheets, 1, 3, 2).has_value());  // a value
    EXPECT_FALSE(cell_formula_expr(sheets, 1, 1, 2).has_value());  // no cell
    EXPECT_FALSE(cell_formula_expr(sheets, 1, 0, 9).has_value());  // no column
    EXPECT_FALSE(cell_formula_expr(sheets, 0, 0, 2).has_value());  // other sheet
    EXPECT_FALSE(cell_formula_expr(sheets, 2, 0, 2).has_value());  // no sheet
}

TEST(SharedFormula, NeighbourAboveOrToTheLeft) {
    Sheet sheet = sheet_new("S");
    Formula b1 = formula_from_expr(parse_or_fail("=A1*2"));
    put_formula(sheet, 0, 1, b1);

    auto b2 = formula_share_with_neighbour(sheet, 1, 1, parse_or_fail("=A2*2"));
    ASSERT_TRUE(b2.has_value());
    EXPECT_EQ((*b2)->expr, b1->expr);
    EXPECT_EQ((*b2)->row_offset, 1);
    EXPECT_FALSE(formula_share_with_neighbour(sheet, 1, 1, parse_or_fail("=A2*3")).has_value());

    // Row 0: only the left neighbour is asked (B1 for C1, one column across).
    auto c1 = formula_share_with_neighbour(sheet, 0, 2, parse_or_fail("=B1*2"));
    ASSERT_TRUE(c1.has_value());
    EXPECT_EQ((*c1)->expr, b1->expr);
    EXPECT_EQ((*c1)->col_offset, 1);

    // Column 0: only the cell above.
    Formula a5 = formula_from_expr(parse_or_fail("=$D$1+ROW()"));
    put_formula(sheet, 4, 0, a5);
    auto a6 = formula_share_with_neighbour(sheet, 5, 0, parse_or_fail("=$D$1+ROW()"));
    ASSERT_TRUE(a6.has_value());
    EXPECT_EQ((*a6)->expr, a5->expr);

    // A value above: the matching formula to the left is shared.
    sheet_set_cell(sheet, 6, 3, CellEntry(Value::number(1)));
    Formula c8 = formula_from_expr(parse_or_fail("=B8+1"));
    put_formula(sheet, 7, 2, c8);
    auto d8 = formula_share_with_neighbour(sheet, 7, 3, parse_or_fail("=C8+1"));
    ASSERT_TRUE(d8.has_value());
    EXPECT_EQ((*d8)->expr, c8->expr);
    EXPECT_EQ((*d8)->col_offset, 1);
}

// A filled column of formulas holds one tree however long it is.
TEST(SharedFormula, FilledColumnHoldsOneTree) {
    Sheet sheet = sheet_new("S");
    put_formula(sheet, 0, 1, formula_from_expr(parse_or_fail("=A1*2")));
    for (uint32_t row = 1; row < 10000; ++row) {
        FormulaExpr typed = parse_or_fail("=A" + std::to_string(row + 1) + "*2");
        auto shared = formula_share_with_neighbour(sheet, row, 1, typed);
        ASSERT_TRUE(shared.has_value()) << row;
        put_formula(sheet, row, 1, *shared);
    }
    const auto* first = content_formula(sheet_get_cell(sheet, 0, 1)->content);
    const auto* last = content_formula(sheet_get_cell(sheet, 9999, 1)->content);
    EXPECT_EQ(first->formula->expr, last->formula->expr);
    EXPECT_EQ(formula_display_text(formula_cell_expr(last->formula)), "=A10000*2");
}

// A workbook opened to show one cell computes what that cell reads: through a
// cell of a filled block it must follow the instance's references (B2 reads
// A2), not those of the shared tree (A1).
TEST(SharedFormula, LookupFollowsTheInstanceTree) {
    Workbook workbook = workbook_new_default();
    Sheet& sheet = workbook.sheets[0];
    // As a file gives them: single-value formulas with no result computed yet.
    auto put = [&](uint32_t row, uint32_t col, const Formula& formula) {
        auto record = std::make_shared<FormulaRecord>(*formula);
        record->single_value = true;
        sheet_set_cell(sheet, row, col, CellEntry(FormulaContent{Value{}, std::move(record)}));
    };
    put(0, 0, formula_from_expr(parse_or_fail("=1")));
    put(1, 0, formula_from_expr(parse_or_fail("=7")));
    Formula b1 = formula_from_expr(parse_or_fail("=A1*10"));
    put(0, 1, b1);
    put(1, 1, *formula_share_offset(b1, 1, 0, parse_or_fail("=A2*10")));
    put(0, 2, formula_from_expr(parse_or_fail("=B2")));

    EXPECT_FALSE(recalc_for_lookup(workbook, 0, CellRange::cell(0, 2)));  // followed, not all computed
    EXPECT_EQ(sheet_value_ref(sheet, 1, 1).as_number(), 70);
    EXPECT_EQ(sheet_value_ref(sheet, 0, 2).as_number(), 70);
}

// Formulas typed down a column share the first one's tree and compute as
// their own text says; a formula typed under a file's single-value formula
// keeps a tree of its own, since it is evaluated differently.
TEST(SharedFormula, TypedFormulasShareTheirNeighboursTree) {
    Workbook workbook = testing::dot_workbook();
    testing::put(workbook, "A1", "1");
    testing::put(workbook, "A2", "2");
    testing::put(workbook, "A3", "3");
    testing::put(workbook, "B1", "=A1*2");
    testing::put(workbook, "B2", "=A2*2");
    testing::put(workbook, "B3", "=A3*5");
    const Sheet& sheet = workbook.sheets[0];
    auto record = [&](uint32_t row, uint32_t col) { return content_formula(sheet_get_cell(sheet, row, col)->content)->formula; };
    EXPECT_EQ(record(1, 1)->expr, record(0, 1)->expr);
    EXPECT_EQ(record(1, 1)->row_offset, 1);
    EXPECT_NE(record(2, 1)->expr, record(0, 1)->expr);
    EXPECT_EQ(testing::number_at(workbook, "B2"), 4);
    EXPECT_EQ(testing::number_at(workbook, "B3"), 15);
    testing::put(workbook, "A2", "10");
    EXPECT_EQ(testing::number_at(workbook, "B2"), 20);

    auto from_file = std::make_shared<FormulaRecord>(*record(0, 1));
    from_file->single_value = true;
    sheet_set_cell(workbook.sheets[0], 0, 2, CellEntry(FormulaContent{Value{}, std::move(from_file)}));
    testing::put(workbook, "C2", "=A2*2");
    EXPECT_NE(record(1, 2)->expr, record(0, 2)->expr);
    EXPECT_FALSE(record(1, 2)->single_value);
}

TEST(ColumnSplit, LonelyFirstRowOfABlockTakesTheBlock) {
    Column column;
    for (uint32_t row : {3u, 64u, 130u}) column_insert(column, row, CellEntry(Value::number(row)));
    auto taken = column_split_off_rows(column, 64);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].first, 64u);
    EXPECT_EQ(taken[1].first, 130u);
    EXPECT_EQ(column.blocks.size(), 1u);
    EXPECT_EQ(column.blocks.count(1), 0u);
    EXPECT_EQ(column.cell_count, 1u);
    EXPECT_NE(column_cell_get(column, 3), nullptr);
    EXPECT_EQ(column_cell_get(column, 64), nullptr);

    // Beyond the last cell: nothing moves.
    EXPECT_TRUE(column_split_off_rows(column, 4).empty());
    EXPECT_EQ(column.cell_count, 1u);
    // The last row of the grid and beyond are ordinary rows to the split.
    column_insert(column, kLastRow, CellEntry(Value::number(1)));
    auto bottom = column_split_off_rows(column, kLastRow);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom[0].first, kLastRow);
    EXPECT_TRUE(column_split_off_rows(column, UINT32_MAX).empty());
}

}  // namespace
}  // namespace zorv::sheet
