// Inserting and deleting whole rows and columns: cells, references in every
// formula and name, sizes, outlines and merged ranges move as one undo step,
// and one undo brings the whole workbook back.
#include "sheet/workbook/band_shift.h"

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

// A workbook with values in A1:C10, formulas on both sheets, a name, sizes,
// an outline level and a merged range.
Workbook sample() {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Other"));
    for (int row = 1; row <= 10; ++row) {
        for (char col : {'A', 'B', 'C'}) put(workbook, std::string(1, col) + std::to_string(row), std::to_string(row));
    }
    put(workbook, "E1", "=SUM(A1:A10)");
    put(workbook, "E2", "=A3");
    put(workbook, "F1", "=A5*2");
    put(workbook, "F2", "=SUM(C:C)");
    put(workbook, "A1", "=Sheet1!A5+sheet1!B4", 1);
    EXPECT_TRUE(workbook_put_name(workbook, defined_name_new("Rows", std::nullopt,
                                                             parsed_expr(formula_from_text("=Sheet1!$A$4:$B$6"))))
                    .ok());
    Sheet& sheet = workbook.sheets[0];
    axis_set_size(sheet.row_heights, 2, 30);
    axis_set_size(sheet.row_heights, 6, 40);
    axis_set_size(sheet.col_widths, 1, 120);
    sheet.row_outline[7] = 1;
    sheet.merged.push_back(CellRange{5, 0, 6, 1});
    return workbook;
}

TEST(BandShift, DeletingRowsMovesEverythingAndOneUndoRestoresIt) {
    Workbook workbook = sample();
    const std::string before = workbook_snapshot(workbook);
    const size_t entries = workbook.undo.size();
    // Rows 3 to 4.
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(DeleteRows{0, 2, 2}), "undo.delete_rows").ok());
    EXPECT_EQ(number_at(workbook, "A3"), 5);
    EXPECT_EQ(number_at(workbook, "C8"), 10);
    EXPECT_EQ(value_at(workbook, "A9"), Value::empty());
    EXPECT_EQ(formula_at(workbook, "E1"), "=SUM(A1:A8)");
    EXPECT_EQ(number_at(workbook, "E1"), 55 - 3 - 4);
    EXPECT_EQ(formula_at(workbook, "E2"), "=#REF!");
    EXPECT_EQ(value_at(workbook, "E2"), Value::error(CellError::Ref));
    EXPECT_EQ(formula_at(workbook, "F1"), "=A3*2");
    EXPECT_EQ(formula_at(workbook, "F2"), "=SUM(C:C)");
    EXPECT_EQ(formula_at(workbook, "A1", 1), "=Sheet1!A3+#REF!");
    EXPECT_EQ(formula_display_text(*workbook.names.back().formula), "=Sheet1!$A$3:$B$4");
    const Sheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.row_heights.sizes.count(2), 0u);
    EXPECT_EQ(axis_size(sheet.row_heights, 4), 40);
    EXPECT_EQ(sheet.row_outline.count(5), 1u);
    ASSERT_EQ(sheet.merged.size(), 1u);
    EXPECT_EQ(sheet.merged[0], (CellRange{3, 0, 4, 1}));
    ASSERT_EQ(workbook.undo.size(), entries + 1);
    EXPECT_EQ(workbook.undo.back().label, "undo.delete_rows");
    const std::string after = workbook_snapshot(workbook);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
    EXPECT_EQ(number_at(workbook, "E2"), 3);
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), after);
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
}

TEST(BandShift, InsertingRowsAndColumnsMovesCellsAndReferences) {
    struct Case {
        const char* name;
        UndoStep step;
        const char* moved_cell;  // where the old A5 now stands
        const char* f1_formula;  // =A5*2 afterwards, at its new place
        const char* f1_cell;
        const char* sum_formula;
        const char* sum_cell;
    };
    Case cases[] = {
        {"rows before 5", UndoStep(InsertRows{0, 4, 3}), "A8", "=A8*2", "F1", "=SUM(A1:A13)", "E1"},
        {"rows before 1", UndoStep(InsertRows{0, 0, 2}), "A7", "=A7*2", "F3", "=SUM(A3:A12)", "E3"},
        {"rows after 10", UndoStep(InsertRows{0, 10, 2}), "A5", "=A5*2", "F1", "=SUM(A1:A10)", "E1"},
        {"column before A", UndoStep(InsertCols{0, 0, 1}), "B5", "=B5*2", "G1", "=SUM(B1:B10)", "F1"},
        {"column before B", UndoStep(InsertCols{0, 1, 2}), "A5", "=A5*2", "H1", "=SUM(A1:A10)", "G1"},
    };
    for (Case& c : cases) {
        Workbook workbook = sample();
        const std::string before = workbook_snapshot(workbook);
        ASSERT_TRUE(workbook_edit(workbook, std::move(c.step), "undo.insert").ok()) << c.name;
        EXPECT_EQ(number_at(workbook, c.moved_cell), 5) << c.name;
        EXPECT_EQ(formula_at(workbook, c.f1_cell), c.f1_formula) << c.name;
        EXPECT_EQ(number_at(workbook, c.f1_cell), 10) << c.name;
        EXPECT_EQ(formula_at(workbook, c.sum_cell), c.sum_formula) << c.name;
        EXPECT_EQ(number_at(workbook, c.sum_cell), 55) << c.name;
        EXPECT_EQ(number_at(workbook, "A1", 1), 9) << c.name;  // Sheet1!A5 + B4 wherever they went
        ASSERT_TRUE(workbook_undo(workbook)) << c.name;
        EXPECT_EQ(workbook_snapshot(workbook), before) << c.name;
    }
}

TEST(BandShift, DeletingColumnsRemovesAndRestoresThem) {
    Workbook workbook = sample();
    const std::string before = workbook_snapshot(workbook);
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(DeleteCols{0, 1, 1}), "undo.delete_cols").ok());
    EXPECT_EQ(number_at(workbook, "B7"), 7);  // old C7
    EXPECT_EQ(formula_at(workbook, "E2"), "=SUM(B:B)");
    EXPECT_EQ(formula_at(workbook, "A1", 1), "=Sheet1!A5+#REF!");
    EXPECT_EQ(formula_display_text(*workbook.names.back().formula), "=Sheet1!$A$4:$A$6");
    EXPECT_EQ(workbook.sheets[0].col_widths.sizes.count(1), 0u);
    EXPECT_EQ(workbook.sheets[0].merged[0], (CellRange{5, 0, 6, 0}));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
}

TEST(BandShift, InsertionPushingContentOffTheGridIsRefused) {
    struct Case {
        const char* cell;
        UndoStep step;
    };
    Case cases[] = {
        {"B1048576", UndoStep(InsertRows{0, 3, 1})},
        {"B1048570", UndoStep(InsertRows{0, 3, 10})},
        {"XFD2", UndoStep(InsertCols{0, 0, 1})},
    };
    for (Case& c : cases) {
        Workbook workbook = dot_workbook();
        put(workbook, c.cell, "1");
        const std::string before = workbook_snapshot(workbook);
        const size_t entries = workbook.undo.size();
        const Status status = workbook_edit(workbook, std::move(c.step), "undo.insert");
        ASSERT_FALSE(status.ok()) << c.cell;
        EXPECT_EQ(status.error().message, kBandPushesCellsOffGrid);
        EXPECT_EQ(workbook.undo.size(), entries);
        EXPECT_EQ(workbook_snapshot(workbook), before);
    }
    Workbook workbook = dot_workbook();
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(DeleteRows{0, kLastRow, 2}), "undo.delete_rows").ok());
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(InsertCols{0, 0, 0}), "undo.insert_cols").ok());
}

TEST(BandShift, FormattingPushedOffTheGridComesBackOnUndo) {
    Workbook workbook = dot_workbook();
    CellStyle bold = cell_style_default();
    bold.bold = true;
    const uint32_t style = style_intern(workbook.styles, bold);
    Edit edit{0, {}};
    edit.changes.push_back(CellChange{kLastRow, 3, CellEntry(NoContent{}, style)});
    edit.changes.push_back(CellChange{4, kLastCol, CellEntry(NoContent{}, style)});
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(edit)), "undo.format").ok());
    axis_set_size(workbook.sheets[0].row_heights, kLastRow, 50);
    const std::string before = workbook_snapshot(workbook);
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(InsertRows{0, 0, 1}), "undo.insert_rows").ok());
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(InsertCols{0, 0, 1}), "undo.insert_cols").ok());
    ASSERT_TRUE(workbook_undo(workbook));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook_snapshot(workbook), before);
}

TEST(BandShift, FilledDownFormulasStayShared) {
    Workbook workbook = dot_workbook();
    for (int row = 1; row <= 6; ++row) put(workbook, "A" + std::to_string(row), std::to_string(row));
    Edit edit{0, {}};
    const Formula first = formula_from_expr(parsed_expr(formula_from_text("=A1*2")));
    for (uint32_t row = 0; row < 6; ++row) {
        auto shared = formula_share_offset(first, static_cast<int32_t>(row), 0,
                                           parsed_expr(formula_from_text("=A" + std::to_string(row + 1) + "*2")));
        ASSERT_TRUE(shared);
        edit.changes.push_back(CellChange{row, 1, CellEntry(FormulaContent{Value::empty(), *shared})});
    }
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(edit)), "undo.fill").ok());
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(InsertRows{0, 0, 1}), "undo.insert_rows").ok());
    const Sheet& sheet = workbook.sheets[0];
    const auto* top = content_formula(sheet_get_cell(sheet, 1, 1)->content);
    for (uint32_t row = 1; row <= 6; ++row) {
        const auto* formula = content_formula(sheet_get_cell(sheet, row, 1)->content);
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->formula->expr, top->formula->expr) << row;
    }
    EXPECT_EQ(formula_at(workbook, "B7"), "=A7*2");
    EXPECT_EQ(number_at(workbook, "B7"), 12);
}

}  // namespace
TEST(BandShift, OffsetsFollowShiftedRowHeights) {
    Workbook workbook = sample();
    Axis& heights = workbook.sheets[0].row_heights;
    axis_set_size(heights, 2, 50.0f);
    const float d = heights.default_size;
    ASSERT_EQ(axis_offset(heights, 4, d), 3 * d + 50.0f);  // builds the cached layout
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(InsertRows{0, 0, 2}), "undo.insert").ok());
    // The tall row moved from 2 to 4: row 4 starts after four default rows.
    EXPECT_EQ(axis_size(workbook.sheets[0].row_heights, 4), 50.0f);
    EXPECT_EQ(axis_offset(workbook.sheets[0].row_heights, 4, d), 4 * d);
    EXPECT_EQ(axis_offset(workbook.sheets[0].row_heights, 5, d), 4 * d + 50.0f);
}

}  // namespace zorv::sheet
