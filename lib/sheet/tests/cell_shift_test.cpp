// Inserting and deleting cells with shifts, clearing and removing duplicate
// rows: each is one undo step, references into the moved block follow it,
// and an insertion that would push content off the grid is refused.
#include "sheet/workbook/cell_shift.h"

#include <gtest/gtest.h>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/names.h"
#include "support/workbook_cells.h"
#include "support/workbook_snapshot.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::formula_at;
using testing::number_at;
using testing::put;
using testing::value_at;
using testing::workbook_snapshot;

CellRange range_of(std::string_view a, std::string_view b) {
    const SheetCell first = testing::at(a);
    const SheetCell last = testing::at(b);
    return CellRange{first.row, first.col, last.row, last.col};
}

void fill_column(Workbook& workbook, char column, int first, int last, int base) {
    for (int row = first; row <= last; ++row) {
        put(workbook, std::string(1, column) + std::to_string(row), std::to_string(base + row));
    }
}

TEST(CellShift, DeleteShiftUpMovesOnlyTheRangesColumns) {
    Workbook workbook = dot_workbook();
    fill_column(workbook, 'A', 1, 10, 100);
    fill_column(workbook, 'B', 1, 10, 200);
    fill_column(workbook, 'C', 1, 10, 300);
    const size_t entries = workbook.undo.size();
    ASSERT_TRUE(sheet_delete_cells(workbook, 0, range_of("A1", "B2"), true).ok());
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(number_at(workbook, "A" + std::to_string(row)), 102 + row);
        EXPECT_EQ(number_at(workbook, "B" + std::to_string(row)), 202 + row);
    }
    for (const char* gone : {"A9", "A10", "B9", "B10"}) EXPECT_EQ(value_at(workbook, gone), Value::empty()) << gone;
    EXPECT_EQ(number_at(workbook, "C1"), 301);
    EXPECT_EQ(number_at(workbook, "C10"), 310);
    ASSERT_EQ(workbook.undo.size(), entries + 1);
    EXPECT_EQ(workbook.undo.back().label, "undo.delete_cells");
}

TEST(CellShift, InsertMovesCellsAndReferencesAsOneUndoStep) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Other"));
    fill_column(workbook, 'B', 2, 10, 0);
    fill_column(workbook, 'C', 2, 10, 50);
    put(workbook, "A5", "7");
    put(workbook, "E1", "=B5");
    put(workbook, "E2", "=SUM(B2:C10)");
    put(workbook, "E3", "=A5+SUM(A5:B5)");
    put(workbook, "C9", "=B9*2");  // inside the block: moves and follows
    put(workbook, "A1", "=Sheet1!C9", 1);
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Five", std::nullopt,
                                                             parsed_expr(formula_from_text("=Sheet1!$B$5"))))
                    .ok());
    const std::string before = workbook_snapshot(workbook);
    const size_t entries = workbook.undo.size();

    ASSERT_TRUE(sheet_insert_cells(workbook, 0, range_of("B2", "C3"), true).ok());
    EXPECT_EQ(value_at(workbook, "B2"), Value::empty());
    EXPECT_EQ(value_at(workbook, "C3"), Value::empty());
    EXPECT_EQ(number_at(workbook, "B4"), 2);
    EXPECT_EQ(number_at(workbook, "B12"), 10);
    EXPECT_EQ(number_at(workbook, "A5"), 7);  // left of the block: stays
    EXPECT_EQ(formula_at(workbook, "E1"), "=B7");
    EXPECT_EQ(number_at(workbook, "E1"), 5);
    EXPECT_EQ(formula_at(workbook, "E2"), "=SUM(B4:C12)");
    EXPECT_EQ(formula_at(workbook, "E3"), "=A5+SUM(A5:B5)");  // reaches out of the block's columns
    EXPECT_EQ(formula_at(workbook, "C11"), "=B11*2");
    EXPECT_EQ(number_at(workbook, "C11"), 18);
    EXPECT_EQ(formula_at(workbook, "A1", 1), "=Sheet1!C11");
    EXPECT_EQ(number_at(workbook, "A1", 1), 18);
    EXPECT_EQ(formula_display_text(*workbook.names.back().formula), "=Sheet1!$B$7");
    ASSERT_EQ(workbook.undo.size(), entries + 1);
    EXPECT_EQ(workbook.undo.back().label, "undo.insert_cells");
    const std::string after = workbook_snapshot(workbook);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
    EXPECT_EQ(number_at(workbook, "E1"), 5);
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), after);
}

TEST(CellShift, DeleteTurnsReferencesIntoTheDeletedCellsIntoRefErrors) {
    Workbook workbook = dot_workbook();
    fill_column(workbook, 'A', 1, 5, 10);
    put(workbook, "B2", "=B3");  // the Part's example: a moved formula keeps reading B3's cell
    put(workbook, "D1", "=A1");
    put(workbook, "D2", "=A2");
    put(workbook, "D3", "=SUM(A1:A5)");
    const std::string before = workbook_snapshot(workbook);
    ASSERT_TRUE(sheet_delete_cells(workbook, 0, range_of("A1", "A1"), true).ok());
    EXPECT_EQ(formula_at(workbook, "D1"), "=#REF!");
    EXPECT_EQ(formula_at(workbook, "D2"), "=A1");  // follows the cell it read
    EXPECT_EQ(number_at(workbook, "D2"), 12);
    EXPECT_EQ(formula_at(workbook, "D3"), "=SUM(A1:A4)");
    EXPECT_EQ(formula_at(workbook, "B2"), "=B3");  // column B did not move
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
}

TEST(CellShift, ShiftRightAndLeft) {
    Workbook workbook = dot_workbook();
    put(workbook, "B1", "1");
    put(workbook, "C1", "2");
    put(workbook, "B2", "3");
    put(workbook, "A3", "=C1");
    ASSERT_TRUE(sheet_insert_cells(workbook, 0, range_of("B1", "B1"), false).ok());
    EXPECT_EQ(number_at(workbook, "C1"), 1);
    EXPECT_EQ(number_at(workbook, "D1"), 2);
    EXPECT_EQ(number_at(workbook, "B2"), 3);  // another row: stays
    EXPECT_EQ(formula_at(workbook, "A3"), "=D1");
    ASSERT_TRUE(sheet_delete_cells(workbook, 0, range_of("B1", "C1"), false).ok());
    EXPECT_EQ(number_at(workbook, "B1"), 2);
    EXPECT_EQ(formula_at(workbook, "A3"), "=B1");
}

TEST(CellShift, InsertThatPushesContentOffTheGridIsRefused) {
    struct Case {
        const char* edge_cell;
        const char* range_first;
        const char* range_last;
        bool down;
    };
    const Case cases[] = {
        {"A1048576", "A5", "A5", true},
        {"B1048575", "A5", "B6", true},
        {"XFD3", "A3", "A3", false},
    };
    for (const Case& c : cases) {
        Workbook workbook = dot_workbook();
        put(workbook, c.edge_cell, "9");
        put(workbook, "A1", "1");
        const std::string before = workbook_snapshot(workbook);
        const size_t entries = workbook.undo.size();
        const Status status = sheet_insert_cells(workbook, 0, range_of(c.range_first, c.range_last), c.down);
        ASSERT_FALSE(status.ok()) << c.edge_cell;
        EXPECT_EQ(status.error().message, kInsertPushesCellsOffGrid);
        EXPECT_TRUE(workbook.edit_refused);
        EXPECT_EQ(workbook.undo.size(), entries);
        EXPECT_EQ(workbook_snapshot(workbook), before);
    }
    // A cell outside the moved columns does not block the insertion.
    Workbook workbook = dot_workbook();
    put(workbook, "C1048576", "9");
    EXPECT_TRUE(sheet_insert_cells(workbook, 0, range_of("A5", "B5"), true).ok());
    EXPECT_EQ(number_at(workbook, "C1048576"), 9);
}

TEST(CellShift, FormattingPushedOffTheGridComesBackOnUndo) {
    Workbook workbook = dot_workbook();
    CellStyle bold = cell_style_default();
    bold.bold = true;
    const uint32_t style = style_intern(workbook.styles, bold);
    Edit edit{0, {}};
    edit.changes.push_back(CellChange{kLastRow, 0, CellEntry(NoContent{}, style)});
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(edit)), "undo.format").ok());
    const std::string before = workbook_snapshot(workbook);
    ASSERT_TRUE(sheet_insert_cells(workbook, 0, range_of("A1", "A1"), true).ok());
    EXPECT_EQ(sheet_get_cell(workbook.sheets[0], kLastRow, 0), nullptr);
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
}

TEST(CellShift, DeleteReachingTheGridEndOnlyClears) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1048576", "1");
    put(workbook, "A1048575", "2");
    ASSERT_TRUE(sheet_delete_cells(workbook, 0, range_of("A1048576", "A1048576"), true).ok());
    EXPECT_EQ(workbook.undo.back().label, "undo.clear");
    EXPECT_EQ(value_at(workbook, "A1048576"), Value::empty());
    EXPECT_EQ(number_at(workbook, "A1048575"), 2);
    // Nothing stored in the range: no step at all.
    const size_t entries = workbook.undo.size();
    ASSERT_TRUE(sheet_clear_cells(workbook, 0, range_of("F1", "G9")).ok());
    EXPECT_EQ(workbook.undo.size(), entries);
}

TEST(CellShift, ShiftCellsMovesEntriesWithoutRewritingReferences) {
    Workbook workbook = dot_workbook();
    fill_column(workbook, 'B', 2, 10, 0);
    fill_column(workbook, 'C', 2, 10, 0);
    put(workbook, "E1", "=B5");
    ASSERT_TRUE(shift_cells(workbook, 0, CellRange{1, 1, kLastRow, 2}, 2, 0, std::nullopt, "undo.insert_cells").ok());
    EXPECT_EQ(formula_at(workbook, "E1"), "=B5");
    EXPECT_EQ(number_at(workbook, "B12"), 10);
    ASSERT_TRUE(shift_cells(workbook, 0, CellRange{kLastRow, 1, kLastRow, 2}, 0, 0, std::nullopt, "x").ok());
    const size_t entries = workbook.undo.size();
    ASSERT_TRUE(shift_cells(workbook, 0, CellRange{500, 10, 600, 12}, 1, 0, std::nullopt, "x").ok());
    EXPECT_EQ(workbook.undo.size(), entries);
}

TEST(RemoveDuplicates, KeepsTheFirstOfEachDisplayedKey) {
    Workbook workbook = dot_workbook();
    const char* rows[][3] = {
        {"Fruit", "Count", "Note"}, {"apple", "1", "a"}, {"pear", "2", "b"},
        {"Apple", "3", "c"},        {"APPLE", "4", "d"}, {"plum", "5", "e"},
    };
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) put(workbook, std::string(1, char('A' + c)) + std::to_string(r + 1), rows[r][c]);
    }
    put(workbook, "D6", "keep");
    put(workbook, "B7", "=B6*10");  // outside the range: untouched
    auto result = sheet_remove_duplicates(workbook, 0, range_of("A1", "C6"), {0}, true);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), (DuplicateRemoval{2, 3}));
    EXPECT_EQ(value_at(workbook, "A1"), Value::text("Fruit"));
    EXPECT_EQ(value_at(workbook, "A3"), Value::text("pear"));
    EXPECT_EQ(value_at(workbook, "A4"), Value::text("plum"));
    EXPECT_EQ(number_at(workbook, "B4"), 5);
    EXPECT_EQ(value_at(workbook, "C4"), Value::text("e"));
    for (const char* gone : {"A5", "B5", "C6", "A6"}) EXPECT_EQ(value_at(workbook, gone), Value::empty()) << gone;
    EXPECT_EQ(value_at(workbook, "D6"), Value::text("keep"));
    EXPECT_EQ(workbook.undo.back().label, "undo.remove_dups");
}

TEST(RemoveDuplicates, ComparesDisplayedTextOfListedColumnsOnly) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "5");
    put(workbook, "B1", "x");
    put(workbook, "A2", "'5");  // the text 5 shows as the number 5 does
    put(workbook, "B2", "y");   // differs only in a column not listed
    put(workbook, "A3", "50%");
    put(workbook, "A4", "0.5");
    auto result = sheet_remove_duplicates(workbook, 0, range_of("A1", "B4"), {0}, false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), (DuplicateRemoval{1, 3}));
    EXPECT_EQ(number_at(workbook, "A2"), 0.5);
    EXPECT_EQ(value_at(workbook, "B2"), Value::empty());

    const size_t entries = workbook.undo.size();
    result = sheet_remove_duplicates(workbook, 0, range_of("A1", "B3"), {0, 1}, false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), (DuplicateRemoval{0, 3}));
    EXPECT_EQ(workbook.undo.size(), entries);
    EXPECT_EQ(sheet_remove_duplicates(workbook, 0, range_of("A1", "B3"), {}, false).value(), DuplicateRemoval{});
    EXPECT_EQ(sheet_remove_duplicates(workbook, 0, range_of("A9", "B12"), {0}, false).value(), DuplicateRemoval{});
}

TEST(RemoveDuplicates, KeptFormulaMovesItsRelativeReferences) {
    Workbook workbook = dot_workbook();
    for (int row = 1; row <= 5; ++row) put(workbook, "B" + std::to_string(row), std::to_string(row * 10));
    put(workbook, "A1", "k");
    put(workbook, "A2", "k");
    put(workbook, "A3", "k");
    put(workbook, "A4", "m");
    put(workbook, "A5", "n");
    put(workbook, "C5", "=B5");
    ASSERT_TRUE(sheet_remove_duplicates(workbook, 0, range_of("A1", "C5"), {0}, false).ok());
    EXPECT_EQ(formula_at(workbook, "C3"), "=B3");
    EXPECT_EQ(value_at(workbook, "A3"), Value::text("n"));
    EXPECT_EQ(number_at(workbook, "C3"), 50);
}

}  // namespace
}  // namespace zorv::sheet
