// Workbooks written by our XLSX writer and read back by our XLSX reader keep
// their sheets, values, formulas, styles, sizes and settings.
#include "io/xlsx/write/xlsx_save.h"

#include <gtest/gtest.h>

#include "io/xlsx/read/read_xlsx.h"
#include "io/tests/support/sheet_cells.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace zorv::io {
namespace {

using sheet::CellEntry;
using sheet::Value;

using test_support::put;

sheet::Workbook round_trip(const sheet::Workbook& workbook) {
    auto bytes = write_xlsx(workbook, false, false);
    EXPECT_TRUE(bytes.ok());
    auto read = read_xlsx(*bytes);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
    return read.ok() ? std::move(*read) : sheet::workbook_new();
}

TEST(XlsxRoundTrip, ValuesFormulasAndSheetsSurvive) {
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("Data"));
    workbook.sheets.push_back(sheet::sheet_new("DATA"));  // written as "DATA (2)"
    workbook.sheets.push_back(sheet::sheet_new("Hidden"));
    workbook.sheets[2].visibility = sheet::SheetVisibility::Hidden;
    auto& sheet = workbook.sheets[0];
    put(sheet, 0, 0, Value::number(1.5));
    put(sheet, 0, 1, Value::text("a<b & \"c\""));
    put(sheet, 1, 0, Value::boolean(true));
    put(sheet, 1, 1, Value::error(sheet::CellError::Connect));
    put(sheet, 70, 3, Value::text(" lead"));
    auto parsed = sheet::formula_from_text("SUM(A1,2)&\"x\"");
    ASSERT_TRUE(sheet::parse_ok(parsed));
    sheet::sheet_set_cell(sheet, 2, 0,
                          CellEntry(sheet::FormulaContent{Value::text("3.5x"),
                                                          sheet::formula_from_expr(std::move(sheet::parsed_expr(parsed)))}));

    const sheet::Workbook back = round_trip(workbook);
    ASSERT_EQ(back.sheets.size(), 3u);
    EXPECT_EQ(back.sheets[0].name, "Data");
    EXPECT_EQ(back.sheets[1].name, "DATA (2)");
    EXPECT_NE(back.sheets[2].visibility, sheet::SheetVisibility::Visible);
    const auto& got = back.sheets[0];
    EXPECT_EQ(sheet::sheet_value_ref(got, 0, 0), Value::number(1.5));
    EXPECT_EQ(sheet::sheet_value_ref(got, 0, 1), Value::text("a<b & \"c\""));
    EXPECT_EQ(sheet::sheet_value_ref(got, 1, 0), Value::boolean(true));
    EXPECT_EQ(sheet::sheet_value_ref(got, 1, 1), Value::error(sheet::CellError::Value));
    EXPECT_EQ(sheet::sheet_value_ref(got, 70, 3), Value::text(" lead"));
    const auto* formula_cell = sheet::sheet_get_cell(got, 2, 0);
    ASSERT_NE(formula_cell, nullptr);
    const auto* formula = sheet::content_formula(formula_cell->content);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->cached, Value::text("3.5x"));
    EXPECT_EQ(sheet::formula_file_text(sheet::formula_cell_expr(formula->formula)), "SUM(A1,2)&\"x\"");
}

TEST(XlsxRoundTrip, TextsWithControlsAndEscapeLookalikesSurvive) {
    const std::string texts[] = {
        "a\r\nb", "cr\r", "tab\tlf\n", std::string("nul\0bell\x07", 9), "_x0041_", "_x005F_", "__x0041__x12_",
        "non\xEF\xBF\xBE" "char", "_xZZZZ_ _x00e9_",
    };
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("S"));
    for (std::uint32_t i = 0; i < std::size(texts); ++i) put(workbook.sheets[0], i, 0, Value::text(texts[i]));
    // The same texts as rich text, which is written inline.
    for (std::uint32_t i = 0; i < std::size(texts); ++i) {
        sheet::RichRuns runs{sheet::RichRun{}};
        runs[0].len = texts[i].size();
        runs[0].bold = true;
        CellEntry entry(Value::text(texts[i]));
        sheet::CellExtra extra;
        extra.rich_runs = std::make_shared<const sheet::RichRuns>(runs);
        sheet::cell_entry_set_extra(entry, std::move(extra));
        sheet::sheet_set_cell(workbook.sheets[0], i, 1, std::move(entry));
    }
    const sheet::Workbook back = round_trip(workbook);
    ASSERT_EQ(back.sheets.size(), 1u);
    for (std::uint32_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(sheet::sheet_value_ref(back.sheets[0], i, 0), Value::text(texts[i])) << i;
        EXPECT_EQ(sheet::sheet_value_ref(back.sheets[0], i, 1), Value::text(texts[i])) << i;
    }
}

TEST(XlsxRoundTrip, StylesSizesPanesAndSettingsSurvive) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    workbook.calc_options.iterate = 1;
    workbook.calc_options.max_iterations = 50;
    sheet::CellStyle style = sheet::cell_style_default();
    style.number_format = sheet::make_shared_text("dd/mm/yyyy");
    style.bold = true;
    style.fill_color = 0x336699;
    style.h_align = sheet::HAlign::Right;
    const std::uint32_t index = sheet::style_intern(workbook.styles, style);
    auto& sheet = workbook.sheets[0];
    put(sheet, 0, 0, Value::number(45292), index);
    sheet::axis_set_size(sheet.col_widths, 1, 176.0f);
    sheet::axis_set_size(sheet.row_heights, 3, 44.0f);
    sheet.frozen_rows = 1;
    sheet.merged.push_back({5, 0, 6, 2});

    const sheet::Workbook back = round_trip(workbook);
    ASSERT_EQ(back.sheets.size(), 1u);
    const auto& got = back.sheets[0];
    const auto* cell = sheet::sheet_get_cell(got, 0, 0);
    ASSERT_NE(cell, nullptr);
    const sheet::CellStyle& read_style = sheet::style_table_get(back.styles, cell->style);
    EXPECT_EQ(*read_style.number_format, "dd/mm/yyyy");
    EXPECT_TRUE(read_style.bold);
    EXPECT_EQ(read_style.fill_color, std::optional<std::uint32_t>(0x336699));
    EXPECT_EQ(read_style.h_align, sheet::HAlign::Right);
    EXPECT_NEAR(sheet::axis_size(got.col_widths, 1), 176.0f, 1.0f);
    EXPECT_NEAR(sheet::axis_size(got.row_heights, 3), 44.0f, 0.5f);
    EXPECT_EQ(got.frozen_rows, 1u);
    ASSERT_EQ(got.merged.size(), 1u);
    EXPECT_EQ(got.merged[0], (sheet::CellRange{5, 0, 6, 2}));
    EXPECT_EQ(back.calc_options.iterate, 1);
    EXPECT_EQ(back.calc_options.max_iterations, 50u);
}

}  // namespace
}  // namespace zorv::io
