// Column block storage and the sheet's cell writer: lookup, insertion over
// and beside cells, removal with block and capacity release, splitting, the
// walks, and positions beyond the grid.
#include <gtest/gtest.h>

#include <vector>

#include "sheet/column/sheet.h"

namespace zorv::sheet {
namespace {

CellEntry number_cell(double x, uint32_t style = 0) { return CellEntry(Value::number(x), style); }

double number_at(const Sheet& sheet, uint32_t row, uint32_t col) {
    return sheet_value_ref(sheet, row, col).as_number();
}

// Rows of a column in walk order.
std::vector<uint32_t> rows_of(const Column& column, uint32_t first, uint32_t last) {
    std::vector<uint32_t> rows;
    auto walk = column_rows(column, first, last);
    while (auto cell = column_rows_next(walk)) rows.push_back(cell->first);
    return rows;
}

TEST(ColumnStorage, AbsentPositionsReadAsNothingAndEmpty) {
    Sheet sheet = sheet_new("Sheet1");
    sheet_set_cell(sheet, 3, 2, number_cell(1));
    struct Case { uint32_t row, col; };
    for (Case c : {Case{0, 0}, Case{3, 5}, Case{4, 2}, Case{1'000'000, 2}}) {
        EXPECT_EQ(sheet_get_cell(sheet, c.row, c.col), nullptr) << c.row << "," << c.col;
        EXPECT_TRUE(sheet_value_ref(sheet, c.row, c.col).is_empty());
    }
    EXPECT_EQ(number_at(sheet, 3, 2), 1);
}

TEST(ColumnStorage, BlockBoundaries) {
    Sheet sheet = sheet_new("S");
    for (uint32_t row : {63u, 64u, 1'048'575u, 0u}) sheet_set_cell(sheet, row, 0, number_cell(row));
    const Column& column = sheet.columns[0];
    ASSERT_EQ(column.blocks.size(), 3u);
    EXPECT_EQ(column.blocks.at(0).bitmap, (uint64_t{1} << 63) | 1);
    EXPECT_EQ(column.blocks.at(1).bitmap, 1u);
    EXPECT_EQ(column.blocks.at(16'383).bitmap, uint64_t{1} << 63);
    EXPECT_EQ(column.cell_count, 4u);
    for (uint32_t row : {0u, 63u, 64u, 1'048'575u}) EXPECT_EQ(number_at(sheet, row, 0), row);
    EXPECT_EQ(column_last_row(column), 1'048'575u);
}

TEST(ColumnStorage, ReplacingKeepsCountAndReturnsOldEntry) {
    Sheet sheet = sheet_new("S");
    EXPECT_FALSE(sheet_set_cell(sheet, 10, 1, number_cell(1)).has_value());
    EXPECT_EQ(sheet.columns[1].cell_count, 1u);
    auto old = sheet_set_cell(sheet, 10, 1, number_cell(2));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(cell_entry_value(*old).as_number(), 1);
    EXPECT_EQ(sheet.columns[1].cell_count, 1u);
    EXPECT_EQ(number_at(sheet, 10, 1), 2);
}

TEST(ColumnStorage, OutOfOrderInsertsKeepRowOrder) {
    Column column;
    for (uint32_t row : {40u, 5u, 63u, 0u, 20u, 5u}) column_insert(column, row, number_cell(row));
    EXPECT_EQ(rows_of(column, 0, kLastRow), (std::vector<uint32_t>{0, 5, 20, 40, 63}));
    for (uint32_t row : {0u, 5u, 20u, 40u, 63u})
        EXPECT_EQ(cell_entry_value(*column_cell_get(column, row)).as_number(), row);
    EXPECT_EQ(column.cell_count, 5u);
}

TEST(ColumnStorage, ColumnListGrowsOnlyForStores) {
    Sheet sheet = sheet_new("S");
    EXPECT_FALSE(sheet_set_cell(sheet, 0, 9, std::nullopt).has_value());
    EXPECT_TRUE(sheet.columns.empty());
    sheet_set_cell(sheet, 0, kLastCol, number_cell(1));
    EXPECT_EQ(sheet.columns.size(), 16'384u);
    auto removed = sheet_set_cell(sheet, 0, kLastCol, std::nullopt);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(sheet.columns.size(), 16'384u);
    EXPECT_TRUE(sheet.columns[kLastCol].blocks.empty());
}

TEST(ColumnStorage, PositionsBeyondTheGridAreIgnored) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 1, 1, number_cell(7));
    struct Case { uint32_t row, col; };
    for (Case c : {Case{kLastRow + 1, 0}, Case{0, kLastCol + 1}, Case{UINT32_MAX, UINT32_MAX}}) {
        EXPECT_FALSE(sheet_set_cell(sheet, c.row, c.col, number_cell(1)).has_value());
        EXPECT_FALSE(sheet_set_cell(sheet, c.row, c.col, std::nullopt).has_value());
    }
    EXPECT_EQ(sheet.columns.size(), 2u);
    EXPECT_EQ(sheet.columns[0].cell_count + sheet.columns[1].cell_count, 1u);
}

TEST(ColumnStorage, EmptyEntriesRemoveButFormattedBlanksStay) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 2, 0, number_cell(3));
    auto removed = sheet_set_cell(sheet, 2, 0, CellEntry{});
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(cell_entry_value(*removed).as_number(), 3);
    EXPECT_EQ(sheet_get_cell(sheet, 2, 0), nullptr);
    EXPECT_TRUE(sheet.columns[0].blocks.empty());

    sheet_set_cell(sheet, 2, 0, CellEntry(NoContent{}, 5));
    const CellEntry* blank = sheet_get_cell(sheet, 2, 0);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->style, 5u);
    EXPECT_TRUE(cell_entry_value(*blank).is_empty());
}

TEST(ColumnStorage, DefaultExtrasAreNeverStored) {
    Sheet sheet = sheet_new("S");
    CellEntry noted(NoContent{});
    noted.extra = std::make_unique<CellExtra>();
    noted.extra->note = CellNote{"hi", "me", "2024-03-05T14:07:00", {}, false, false, false};
    sheet_set_cell(sheet, 0, 0, noted);
    ASSERT_NE(sheet_get_cell(sheet, 0, 0), nullptr);

    // Clearing the only note of an empty unstyled cell leaves no cell at all.
    CellEntry cleared = *sheet_get_cell(sheet, 0, 0);
    cleared.extra->note.reset();
    sheet_set_cell(sheet, 0, 0, std::move(cleared));
    EXPECT_EQ(sheet_get_cell(sheet, 0, 0), nullptr);

    // On a cell with content, default extras are dropped rather than kept.
    CellEntry valued = number_cell(1);
    valued.extra = std::make_unique<CellExtra>();
    sheet_set_cell(sheet, 1, 0, std::move(valued));
    EXPECT_EQ(sheet_get_cell(sheet, 1, 0)->extra, nullptr);
}

TEST(ColumnStorage, EntryCopiesOwnTheirExtras) {
    CellEntry a = number_cell(1);
    cell_entry_set_extra(a, CellExtra{std::nullopt, CellLink{"https://x", "tip"}, {}, {}, {}});
    CellEntry b = a;
    ASSERT_NE(b.extra, nullptr);
    EXPECT_NE(a.extra.get(), b.extra.get());
    EXPECT_EQ(*a.extra, *b.extra);
    b.extra->link->tip = "other";
    EXPECT_NE(*a.extra, *b.extra);
}

TEST(ColumnStorage, LastCellOfABlockRemovesTheBlock) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 70, 0, number_cell(1));
    sheet_set_cell(sheet, 3, 0, number_cell(2));
    sheet_set_cell(sheet, 70, 0, std::nullopt);
    EXPECT_EQ(sheet.columns[0].blocks.count(1), 0u);
    EXPECT_EQ(sheet.columns[0].cell_count, 1u);
    std::vector<uint32_t> rows;
    auto walk = sheet_cells(sheet);
    while (auto cell = column_cells_next(walk)) rows.push_back(cell->row);
    EXPECT_EQ(rows, (std::vector<uint32_t>{3}));
}

TEST(ColumnStorage, BlockListGivesBackCapacity) {
    Column column;
    for (uint32_t row = 0; row < 64; ++row) column_insert(column, row, number_cell(row));
    CellBlock& block = column.blocks.at(0);
    block.entries.shrink_to_fit();
    ASSERT_EQ(block.entries.capacity(), 64u);
    for (uint32_t row = 63; row >= 29; --row) column_remove(column, row);
    EXPECT_EQ(block.entries.size(), 29u);
    EXPECT_EQ(block.entries.capacity(), 64u);
    column_remove(column, 28);
    EXPECT_EQ(block.entries.capacity(), 28u);
    EXPECT_EQ(cell_entry_value(*column_cell_get(column, 27)).as_number(), 27);
}

TEST(ColumnStorage, SheetWalkIsColumnThenRow) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 5, 0, number_cell(1));
    sheet_set_cell(sheet, 1, 0, number_cell(2));
    sheet_set_cell(sheet, 0, 2, number_cell(3));
    sheet_set_cell(sheet, 200, 2, number_cell(4));
    struct Seen { uint32_t row, col; double value; };
    std::vector<Seen> seen;
    auto walk = sheet_cells(sheet);
    while (auto cell = column_cells_next(walk))
        seen.push_back({cell->row, cell->col, cell_entry_value(*cell->entry).as_number()});
    ASSERT_EQ(seen.size(), 4u);
    const Seen expected[] = {{1, 0, 2}, {5, 0, 1}, {0, 2, 3}, {200, 2, 4}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].row, expected[i].row);
        EXPECT_EQ(seen[i].col, expected[i].col);
        EXPECT_EQ(seen[i].value, expected[i].value);
    }
    size_t visited = 0;
    sheet_for_each_cell(sheet, [&](uint32_t row, uint32_t col, const CellEntry&) {
        EXPECT_EQ(row, expected[visited].row);
        EXPECT_EQ(col, expected[visited].col);
        ++visited;
    });
    EXPECT_EQ(visited, 4u);
}

TEST(ColumnStorage, RowRangeWalkMasksEdgeBlocks) {
    Column column;
    for (uint32_t row : {0u, 10u, 63u, 64u, 100u, 127u, 128u, 500u}) column_insert(column, row, number_cell(row));
    struct Case { uint32_t first, last; std::vector<uint32_t> rows; };
    const Case cases[] = {
        {0, kLastRow, {0, 10, 63, 64, 100, 127, 128, 500}},
        {11, 127, {63, 64, 100, 127}},
        {64, 64, {64}},
        {65, 99, {}},
        {101, 128, {127, 128}},
        {501, 400, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(column, c.first, c.last), c.rows) << c.first << ".." << c.last;
        std::vector<uint32_t> via_callback;
        column_for_each_in_rows(column, c.first, c.last,
                                [&](uint32_t row, const CellEntry&) { via_callback.push_back(row); });
        EXPECT_EQ(via_callback, c.rows);
    }
}

TEST(ColumnStorage, SplitOffDetachesRowsAtAndBelow) {
    struct Case { uint32_t split_at; std::vector<uint32_t> kept, taken; size_t blocks_left; };
    const Case cases[] = {
        {70, {5, 64}, {70, 127, 200}, 2},
        {0, {}, {5, 64, 70, 127, 200}, 0},
        {201, {5, 64, 70, 127, 200}, {}, 3},
        {64, {5}, {64, 70, 127, 200}, 1},
    };
    for (const Case& c : cases) {
        Column column;
        for (uint32_t row : {5u, 64u, 70u, 127u, 200u}) column_insert(column, row, number_cell(row));
        auto taken = column_split_off(column, c.split_at);
        std::vector<uint32_t> taken_rows;
        for (auto& [row, entry] : taken) {
            taken_rows.push_back(row);
            EXPECT_EQ(cell_entry_value(entry).as_number(), row);
        }
        EXPECT_EQ(taken_rows, c.taken) << "split at " << c.split_at;
        EXPECT_EQ(rows_of(column, 0, kLastRow), c.kept);
        EXPECT_EQ(column.cell_count, c.kept.size());
        EXPECT_EQ(column.blocks.size(), c.blocks_left);
    }
}

TEST(ColumnStorage, CellValueByContentKind) {
    auto formula = formula_from_expr(expr_number(1));
    struct Case { CellContent content; Value expected; };
    const Case cases[] = {
        {NoContent{}, Value{}},
        {Value::number(2), Value::number(2)},
        {FormulaContent{Value::text("r"), formula}, Value::text("r")},
        {SpilledContent{Value::boolean(true)}, Value::boolean(true)},
    };
    for (const Case& c : cases) {
        CellEntry entry(c.content, 1);
        EXPECT_EQ(cell_entry_value(entry), c.expected);
    }
}

// =A{row+1}*k with a relative reference to column A.
FormulaExpr times(uint32_t row, double k) {
    return expr_binary(BinaryOp::Mul, expr_ref(CellAddr{row, 0, false, false}), expr_number(k));
}

TEST(SharedFormulas, NewFormulaSharesMatchingNeighbour) {
    Sheet sheet = sheet_new("S");
    Formula above = formula_from_expr(times(0, 2));  // B1: =A1*2
    sheet_set_cell(sheet, 0, 1, CellEntry(FormulaContent{Value{}, above}));

    auto shared = formula_share_with_neighbour(sheet, 1, 1, times(1, 2));  // B2: =A2*2
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ((*shared)->expr, above->expr);
    EXPECT_EQ((*shared)->row_offset, 1);
    EXPECT_EQ((*shared)->col_offset, 0);
    EXPECT_FALSE(formula_share_with_neighbour(sheet, 1, 1, times(1, 3)).has_value());
}

TEST(SharedFormulas, LeftNeighbourWhenAboveHoldsAValue) {
    Sheet sheet = sheet_new("S");
    // C1 =B1*2 reads B1 relative; D1 should read C1 after one column across.
    auto ref_left = [](uint32_t col) {
        return expr_binary(BinaryOp::Mul, expr_ref(CellAddr{0, col, false, false}), expr_number(2));
    };
    Formula left = formula_from_expr(ref_left(1));
    sheet_set_cell(sheet, 0, 2, CellEntry(FormulaContent{Value{}, left}));
    auto shared = formula_share_with_neighbour(sheet, 0, 3, ref_left(2));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ((*shared)->expr, left->expr);
    EXPECT_EQ((*shared)->col_offset, 1);

    // Row 1 below a value cell: the left neighbour is used.
    sheet_set_cell(sheet, 0, 3, CellEntry(Value::number(5)));
    auto row1 = [](uint32_t col) {
        return expr_binary(BinaryOp::Mul, expr_ref(CellAddr{1, col, false, false}), expr_number(2));
    };
    Formula c2 = formula_from_expr(row1(1));
    sheet_set_cell(sheet, 1, 2, CellEntry(FormulaContent{Value{}, c2}));
    auto from_left = formula_share_with_neighbour(sheet, 1, 3, row1(2));
    ASSERT_TRUE(from_left.has_value());
    EXPECT_EQ((*from_left)->expr, c2->expr);
    // Row 0, column 0: no neighbour at all.
    EXPECT_FALSE(formula_share_with_neighbour(sheet, 0, 0, row1(2)).has_value());
}

// Lookups remember the blocks they found; whatever ends a block (removing
// its last cell, splitting, assigning, moving or destroying the column) must
// never let a later lookup read the block that is gone.
TEST(ColumnStorage, LookupsAfterBlocksEnd) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 5, 0, number_cell(1));
    EXPECT_EQ(number_at(sheet, 5, 0), 1);
    sheet_set_cell(sheet, 5, 0, std::nullopt);  // the block goes with its only cell
    EXPECT_EQ(sheet_get_cell(sheet, 5, 0), nullptr);
    sheet_set_cell(sheet, 6, 0, number_cell(2));
    EXPECT_EQ(sheet_get_cell(sheet, 5, 0), nullptr);
    EXPECT_EQ(number_at(sheet, 6, 0), 2);

    Column& column = sheet.columns[0];
    sheet_set_cell(sheet, 200, 0, number_cell(3));
    EXPECT_EQ(column_cell_get(column, 200)->style, 0u);
    auto moved_out = column_split_off(column, 100);
    ASSERT_EQ(moved_out.size(), 1u);
    EXPECT_EQ(column_cell_get(column, 200), nullptr);

    Column copy = column;
    EXPECT_EQ(cell_entry_value(*column_cell_get(copy, 6)).as_number(), 2);
    copy = Column{};
    EXPECT_EQ(column_cell_get(copy, 6), nullptr);
    Column taken = std::move(column);
    EXPECT_EQ(cell_entry_value(*column_cell_get(taken, 6)).as_number(), 2);
    EXPECT_EQ(column_cell_get(column, 6), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is empty
    column = std::move(taken);
    EXPECT_EQ(cell_entry_value(*column_cell_get(column, 6)).as_number(), 2);

    // A column destroyed and another built in its place reads only its own cells.
    for (double x : {7.0, 8.0}) {
        Column fresh;
        EXPECT_EQ(column_cell_get(fresh, 6), nullptr);
        column_insert(fresh, 6, number_cell(x));
        EXPECT_EQ(cell_entry_value(*column_cell_get(fresh, 6)).as_number(), x);
    }
}

}  // namespace
}  // namespace zorv::sheet
