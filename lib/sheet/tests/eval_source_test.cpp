// The workbook as the evaluator's data source, and the read probe.
#include "sheet/workbook/eval_source_impl.h"

#include <gtest/gtest.h>

#include <vector>

#include "sheet/access/typed_input.h"
#include "sheet/formula/parser.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {
namespace {

Workbook one_sheet(std::string name = "Sheet1") {
    Workbook workbook = workbook_new();
    workbook.number_locale = number_locale_dot();
    workbook.sheets.push_back(sheet_new(std::move(name)));
    return workbook;
}

TEST(WorkbookEvalSource, CellValues) {
    Workbook workbook = one_sheet();
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "5").ok());
    ASSERT_TRUE(enter_cell_input(workbook, 0, 1, 0, "=A1+1").ok());
    const WorkbookEvalSource source(workbook);
    EXPECT_EQ(source.cell_value(0, 0, 0), Value::number(5));
    EXPECT_EQ(source.cell_value(0, 1, 0), Value::number(6));
    EXPECT_EQ(source.cell_value(1, 0, 0), Value::error(CellError::Ref));
    EXPECT_EQ(source.cell_value(0, 0, 9000), Value::empty());
    EXPECT_EQ(source.sheet_count(), 1u);
    EXPECT_EQ(source.sheet_name(0), "Sheet1");
    EXPECT_EQ(source.sheet_name(1), std::nullopt);
    EXPECT_EQ(source.cell_formula_text(0, 1, 0), "=A1+1");
    EXPECT_EQ(source.cell_formula_text(0, 0, 0), std::nullopt);
}

TEST(WorkbookEvalSource, ForEachCellSkipsOnlyEmpty) {
    Workbook workbook = one_sheet();
    sheet_set_cell(workbook.sheets[0], 1, 1, CellEntry(Value::number(1)));
    sheet_set_cell(workbook.sheets[0], 0, 2, CellEntry(Value::text("")));
    sheet_set_cell(workbook.sheets[0], 5, 0, CellEntry(Value::number(9)));  // outside the range
    const WorkbookEvalSource source(workbook);
    struct Seen {
        uint32_t row, col;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    source.for_each_cell(0, CellRange{0, 0, 2, 2}, [&](uint32_t row, uint32_t col, const Value&) {
        seen.push_back({row, col});
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{1, 1}, {0, 2}}));
    seen.clear();
    source.for_each_cell(3, CellRange{0, 0, 2, 2}, [&](uint32_t row, uint32_t col, const Value&) {
        seen.push_back({row, col});
    });
    EXPECT_TRUE(seen.empty());
}

TEST(WorkbookEvalSource, UsedExtentRowStateAndFormats) {
    Workbook workbook = one_sheet();
    const WorkbookEvalSource source(workbook);
    EXPECT_EQ(source.used_extent(0).has_value(), false);
    sheet_set_cell(workbook.sheets[0], kLastRow, kLastCol, CellEntry(Value::number(1)));
    const auto extent = source.used_extent(0);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->last_row, kLastRow);
    EXPECT_EQ(extent->last_col, kLastCol);

    Sheet& sheet = workbook.sheets[0];
    sheet.auto_filter = AutoFilter{CellRange{2, 0, 10, 3}, {}};
    axis_set_size(sheet.row_heights, 2, 0.0f);
    axis_set_size(sheet.row_heights, 5, 0.0f);
    axis_set_size(sheet.row_heights, 6, 0.5f);
    axis_set_size(sheet.row_heights, 20, 0.0f);
    EXPECT_EQ(source.row_state(0, 2), RowState::Hidden);
    EXPECT_EQ(source.row_state(0, 5), RowState::FilteredOut);
    EXPECT_EQ(source.row_state(0, 6), RowState::Shown);
    EXPECT_EQ(source.row_state(0, 20), RowState::Hidden);
    EXPECT_EQ(source.row_state(0, 7), RowState::Shown);

    const CellFormatInfo missing = source.cell_format_info(4, 0, 0);
    EXPECT_EQ(missing.format_code, "General");
    EXPECT_DOUBLE_EQ(missing.width_chars, 8.43);
    EXPECT_DOUBLE_EQ(source.cell_format_info(0, 0, 0).width_chars, kDefaultColumnWidth / 7.0);
}

TEST(WorkbookEvalSource, SheetsNamesSpillsAndCalcMode) {
    Workbook workbook = one_sheet("Übersicht");
    workbook.names.push_back(defined_name_new("Rate", std::nullopt, parsed_expr(formula_from_text("=0.25"))));
    workbook.spill_map[CellPos{0, 0, 0}] = SpillEntry{CellRange{0, 0, 2, 0}, false};
    workbook.spill_map[CellPos{0, 0, 1}] = SpillEntry{CellRange{0, 1, 2, 1}, true};
    workbook.subtotal_cells.insert(CellPos{0, 3, 3});
    workbook.calc_options.manual = 1;
    const WorkbookEvalSource source(workbook);
    EXPECT_EQ(source.sheet_index("übersicht"), 0u);
    EXPECT_EQ(source.sheet_index("Other"), std::nullopt);
    ASSERT_NE(source.defined_name_formula(0, "RATE"), nullptr);
    EXPECT_EQ(source.defined_name_formula(0, "Missing"), nullptr);
    EXPECT_EQ(source.spill_range(0, 0, 0), (CellRange{0, 0, 2, 0}));
    EXPECT_EQ(source.spill_range(0, 0, 1), std::nullopt);
    EXPECT_TRUE(source.is_subtotal_cell(0, 3, 3));
    EXPECT_FALSE(source.is_subtotal_cell(0, 3, 4));
    EXPECT_TRUE(source.manual_calc());
    EXPECT_FALSE(source.has_macro_function("MyFunc"));
    EXPECT_EQ(source.call_macro_function("MyFunc", {}, std::nullopt), std::nullopt);
}

TEST(ReadProbe, RecordsTheFirstWatchedPendingRead) {
    Workbook workbook = one_sheet();
    const WorkbookEvalSource source(workbook);
    ReadProbe& probe = workbook.read_probe;
    probe.pending.insert(CellPos{0, 1, 1});
    probe.pending.insert(CellPos{0, 2, 2});
    (void)source.cell_value(0, 1, 1);
    EXPECT_FALSE(probe.hit_cell.has_value());  // disabled

    probe.enabled = true;
    (void)source.cell_value(0, 5, 5);
    EXPECT_FALSE(probe.hit_cell.has_value());  // not pending
    (void)source.cell_value(0, 2, 2);
    (void)source.cell_value(0, 1, 1);
    EXPECT_EQ(probe.hit_cell, (CellPos{0, 2, 2}));

    // Copies of a workbook start with a fresh probe.
    const Workbook copy = workbook;
    EXPECT_FALSE(copy.read_probe.enabled);
    EXPECT_TRUE(copy.read_probe.pending.empty());
}

}  // namespace
}  // namespace zorv::sheet
