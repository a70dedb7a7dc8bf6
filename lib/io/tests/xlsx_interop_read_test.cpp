// Real files from independent writers (openpyxl, LibreOffice) read through the
// real reader: sheets, values, cached formula results, styles, merges, names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "io/xlsx/read/read_xlsx.h"
#include "sheet/formula/printer.h"

namespace zorv::io {
namespace {

Result<sheet::Workbook> read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    return read_xlsx(bytes);
}

const sheet::Value& at(const sheet::Sheet& sheet, const char* ref) {
    const auto pos = sheet::parse_cell_ref(ref);
    return sheet::sheet_value_ref(sheet, pos->first, pos->second);
}

std::string formula_at(const sheet::Sheet& sheet, const char* ref) {
    const auto pos = sheet::parse_cell_ref(ref);
    const sheet::CellEntry* entry = sheet::sheet_get_cell(sheet, pos->first, pos->second);
    const auto* formula = entry ? sheet::content_formula(entry->content) : nullptr;
    return formula ? sheet::formula_plain_text(*formula->formula->expr) : "";
}

TEST(XlsxInterop, BothWritersGiveTheSameWorkbook) {
    for (const char* name : {"openpyxl_basic.xlsx", "libreoffice_basic.xlsx"}) {
        SCOPED_TRACE(name);
        auto read = read_fixture(name);
        ASSERT_TRUE(read.ok()) << read.message();
        const sheet::Workbook& workbook = *read;
        ASSERT_EQ(workbook.sheets.size(), 3u);
        EXPECT_EQ(workbook.sheets[0].name, "Data");
        EXPECT_EQ(workbook.sheets[1].name, "Other");
        EXPECT_EQ(workbook.sheets[2].visibility, sheet::SheetVisibility::Hidden);
        const sheet::Sheet& data = workbook.sheets[0];
        EXPECT_EQ(at(data, "A3").as_number(), 30.5);
        EXPECT_EQ(at(data, "B3").as_text(), "apple");
        EXPECT_TRUE(at(data, "D1").is_bool() || !formula_at(data, "D1").empty());
        EXPECT_EQ(formula_at(data, "C2"), "SUM(A1:A3)");
        // The workbook is recalculated on load, so results are there even without cached values.
        EXPECT_EQ(at(data, "C1").as_number(), 30);
        EXPECT_EQ(at(data, "C2").as_number(), 60.5);
        EXPECT_EQ(at(data, "C3").as_text(), "apple-banana");
        EXPECT_EQ(at(data, "D2").as_number(), 45352);  // 2024-03-01
        const sheet::CellStyle& date_style = sheet::style_table_get(workbook.styles,
                                                                    sheet::sheet_get_cell(data, 1, 3)->style);
        // LibreOffice writes the hyphens escaped: yyyy\-mm\-dd.
        EXPECT_TRUE(*date_style.number_format == "yyyy-mm-dd" || *date_style.number_format == "yyyy\\-mm\\-dd");
        const sheet::CellStyle& bold = sheet::style_table_get(workbook.styles, sheet::sheet_get_cell(data, 0, 4)->style);
        EXPECT_TRUE(bold.bold);
        EXPECT_TRUE(bold.italic);
        EXPECT_EQ(bold.font_color, std::optional<std::uint32_t>(0xFF0000));
        EXPECT_EQ(*bold.number_format, "0.00");
        const sheet::CellStyle& filled =
            sheet::style_table_get(workbook.styles, sheet::sheet_get_cell(data, 1, 4)->style);
        EXPECT_EQ(filled.fill_color, std::optional<std::uint32_t>(0x00FF00));
        ASSERT_EQ(data.merged.size(), 1u);
        EXPECT_EQ(data.merged[0], (sheet::CellRange{9, 0, 10, 1}));
        EXPECT_GT(sheet::axis_size(data.col_widths, 1), 140.0f);
        EXPECT_EQ(sheet::axis_size(data.row_heights, 1), 44.0f);
        ASSERT_EQ(workbook.names.size(), 1u);
        EXPECT_EQ(workbook.names[0].name, "Total");
        EXPECT_EQ(at(workbook.sheets[1], "B5").as_number(), -7);
    }
}

TEST(XlsxInterop, FrozenPanesFromOpenpyxl) {
    auto read = read_fixture("openpyxl_basic.xlsx");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->sheets[0].frozen_rows, 1u);
    EXPECT_EQ(read->sheets[0].frozen_cols, 1u);
}

}  // namespace
}  // namespace zorv::io
