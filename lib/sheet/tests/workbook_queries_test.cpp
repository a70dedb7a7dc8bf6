// The new default workbook, workbook statistics, undo labels, withdrawing a
// trial from the redo list and text in the default style.
#include "sheet/workbook/workbook_queries.h"

#include <gtest/gtest.h>

#include "sheet/workbook/edit.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

TEST(WorkbookQueries, NewDefaultWorkbookHasOneA4Sheet) {
    const Workbook workbook = workbook_new_default();
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const Sheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.name, "Sheet1");
    EXPECT_TRUE(sheet.columns.empty());
    EXPECT_EQ(axis_size(sheet.col_widths, 7), 88);
    EXPECT_EQ(axis_size(sheet.row_heights, 7), 22);
    EXPECT_TRUE(sheet.col_widths.sizes.empty() && sheet.row_heights.sizes.empty());
    ASSERT_TRUE(sheet.page_setup.page && sheet.page_setup.margins);
    EXPECT_EQ(sheet.page_setup.page->paper_size, kPaperSizeA4);
    EXPECT_EQ(sheet.page_setup.page->orientation, "portrait");
    EXPECT_EQ(sheet.page_setup.page->scale, 100u);
    // Margins in inches: 50.4 pt left and right, 54 pt top and bottom, 21.6 pt header and footer.
    const PageMargins& margins = *sheet.page_setup.margins;
    EXPECT_DOUBLE_EQ(margins.left * 72, 50.4);
    EXPECT_DOUBLE_EQ(margins.right * 72, 50.4);
    EXPECT_DOUBLE_EQ(margins.top * 72, 54);
    EXPECT_DOUBLE_EQ(margins.bottom * 72, 54);
    EXPECT_DOUBLE_EQ(margins.header * 72, 21.6);
    EXPECT_DOUBLE_EQ(margins.footer * 72, 21.6);
    EXPECT_FALSE(sheet.page_setup.title_rows || sheet.page_setup.title_cols);
    EXPECT_TRUE(sheet.page_setup.row_breaks.empty() && sheet.page_setup.col_breaks.empty());
    EXPECT_EQ(*workbook.styles.styles[0].number_format, "General");
}

void set_note(Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col, bool threaded) {
    CellEntry entry;
    if (const CellEntry* existing = sheet_get_cell(workbook.sheets[sheet], row, col)) entry = *existing;
    CellExtra extra;
    extra.note = CellNote{};
    extra.note->text = "note";
    extra.note->threaded = threaded;
    cell_entry_set_extra(entry, std::move(extra));
    Edit edit{sheet, {}};
    edit.changes.push_back(CellChange{row, col, std::move(entry)});
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(edit)), "undo.note").ok());
}

TEST(WorkbookQueries, StatisticsCountCellsFormulasAndNotes) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Two"));
    put(workbook, "A1", "=\"\"");
    put(workbook, "A2", "=Z99");  // cached result Empty: still a formula cell
    put(workbook, "A3", "5");
    put(workbook, "C10", "x", 1);
    set_note(workbook, 0, 5, 5, true);   // a note on an empty cell counts no cell
    set_note(workbook, 0, 2, 0, true);
    set_note(workbook, 1, 0, 0, false);
    workbook.sheets[1].tables.push_back(SheetTable{});

    const WorkbookStats current = workbook_statistics(workbook, true, 0);
    EXPECT_EQ(current.sheets, 1u);
    EXPECT_EQ(current.cells, 3u);
    EXPECT_EQ(current.formulas, 2u);
    EXPECT_EQ(current.comments, 2u);
    EXPECT_EQ(current.notes, 0u);
    EXPECT_EQ(current.last_cell, std::make_pair(5u, 5u));

    const WorkbookStats second = workbook_statistics(workbook, true, 1);
    EXPECT_EQ(second.last_cell, std::make_pair(9u, 2u));  // C10
    EXPECT_EQ(cell_ref_a1(second.last_cell->first, second.last_cell->second), "C10");

    const WorkbookStats all = workbook_statistics(workbook, false, 0);
    EXPECT_EQ(all.sheets, 2u);
    EXPECT_EQ(all.cells, 4u);
    EXPECT_EQ(all.comments, 2u);
    EXPECT_EQ(all.notes, 1u);
    EXPECT_EQ(all.tables, 1u);
    EXPECT_EQ(current.tables, 0u);
    EXPECT_FALSE(all.last_cell);

    EXPECT_EQ(workbook_statistics(workbook, true, 7), WorkbookStats{});
    EXPECT_FALSE(workbook_statistics(dot_workbook(), true, 0).last_cell);
    EXPECT_EQ(std::size(kWorkbookStatsLabels), 11u);
}

TEST(WorkbookQueries, UndoLabelsAndWithdrawnTrial) {
    Workbook workbook = dot_workbook();
    Edit first{0, {}};
    first.changes.push_back(CellChange{0, 0, CellEntry(Value::number(1))});
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(first)), "undo.typing").ok());
    Edit trial{0, {}};
    trial.changes.push_back(CellChange{0, 0, CellEntry(Value::number(2))});
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(std::move(trial)), "undo.goal_seek").ok());
    EXPECT_EQ(workbook_undo_labels(workbook.undo), (std::vector<std::string>{"undo.goal_seek", "undo.typing"}));

    ASSERT_TRUE(workbook_undo(workbook));
    workbook_drop_redo_top(workbook);
    EXPECT_TRUE(workbook.redo.empty());
    EXPECT_FALSE(workbook_redo(workbook));
    EXPECT_EQ(testing::number_at(workbook, "A1"), 1);
    workbook_drop_redo_top(workbook);  // empty: nothing happens
    EXPECT_EQ(workbook.undo.size(), 1u);
}

TEST(WorkbookQueries, ValuesInTheDefaultStyle) {
    Workbook workbook = dot_workbook();
    EXPECT_EQ(format_value_default_style(workbook, Value::number(1234.5)), "1234.5");
    EXPECT_EQ(format_value_default_style(workbook, Value::boolean(true)), "TRUE");
    workbook.number_locale = number_locale_comma();
    EXPECT_EQ(format_value_default_style(workbook, Value::number(-2.5)), "-2,5");
}

}  // namespace
}  // namespace zorv::sheet
