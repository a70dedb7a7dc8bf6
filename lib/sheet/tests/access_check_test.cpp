// The workbook accessibility check: each kind of finding, their order, the
// hidden sheets it skips and the per-kind limit of 500 findings.
#include "sheet/workbook/access_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::sheet {
namespace {

uint32_t style_with(Workbook& workbook, std::optional<uint32_t> font, std::optional<uint32_t> fill) {
    CellStyle style;
    style.font_color = font;
    style.fill_color = fill;
    return style_intern(workbook.styles, style);
}

void put(Sheet& sheet, uint32_t row, uint32_t col, Value value, uint32_t style = 0) {
    sheet_set_cell(sheet, row, col, CellEntry(std::move(value), style));
}

std::vector<std::string> labels(const std::vector<AccessIssue>& issues) {
    std::vector<std::string> out;
    for (const AccessIssue& issue : issues) out.push_back(issue.label);
    return out;
}

Workbook one_sheet(const std::string& name) {
    Workbook workbook = workbook_new();
    workbook.sheets.push_back(sheet_new(name));
    return workbook;
}

TEST(AccessCheck, DefaultSheetNames) {
    struct Case { const char* name; bool is_default; };
    const Case cases[] = {
        {"Sheet1", true}, {"Hoja3", true}, {"TABELLE12", true}, {"Planilha", true}, {"feuil", true},
        {"Blad2", true}, {"Folha1", true}, {"FOGLIO7", true}, {"Sheet 1", false}, {"Sheet1a", false},
        {"2024", false}, {"Sales", false}, {"", false}, {"Sheets", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_default_sheet_name(c.name), c.is_default) << c.name;

    Workbook workbook = one_sheet("Sheet1");
    EXPECT_TRUE(access_check(workbook).empty());
    put(workbook.sheets[0], 0, 0, Value::number(1));
    const auto issues = access_check(workbook);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].label, "Sheet1");
    EXPECT_EQ(issues[0].category, AccessCategory::SheetName);
    EXPECT_EQ(issues[0].target, AccessTarget(AccessSheet{0}));
    EXPECT_FALSE(issues[0].ratio);
    // A sheet holding only a picture counts as holding something.
    Workbook pictured = one_sheet("Hoja1");
    SheetImage image;
    image.alt_text = "Logo";
    pictured.sheets[0].images.push_back(image);
    EXPECT_EQ(labels(access_check(pictured)), (std::vector<std::string>{"Hoja1"}));
}

TEST(AccessCheck, ContrastRatios) {
    struct Case { uint32_t text; uint32_t fill; double ratio; };
    const Case cases[] = {{0x777777, 0xFFFFFF, 4.48}, {0x767676, 0xFFFFFF, 4.54}, {0x000000, 0xFFFFFF, 21.0},
                          {0xFFFFFF, 0x000000, 21.0}, {0x123456, 0x123456, 1.0}};
    for (const Case& c : cases) EXPECT_NEAR(contrast_ratio(c.text, c.fill), c.ratio, 0.01) << std::hex << c.text;

    Workbook workbook = one_sheet("Data");
    Sheet& sheet = workbook.sheets[0];
    const uint32_t grey = style_with(workbook, 0x777777, std::nullopt);
    const uint32_t darker = style_with(workbook, 0x767676, 0xFFFFFF);
    const uint32_t yellow_on_white = style_with(workbook, 0xFFFF00, std::nullopt);
    put(sheet, 0, 0, Value::text("grey"), grey);
    put(sheet, 1, 0, Value::text("ok"), darker);
    put(sheet, 2, 0, Value::text("   "), grey);            // blank text is not read
    put(sheet, 3, 0, Value::text("plain"), 0);             // style 0 is never measured
    sheet_set_cell(sheet, 4, 0, CellEntry(NoContent{}, grey));  // no value
    put(sheet, 5, 0, Value::number(5), yellow_on_white);
    const auto issues = access_check(workbook);
    ASSERT_EQ(labels(issues), (std::vector<std::string>{"Data!A1", "Data!A6"}));
    EXPECT_EQ(issues[0].category, AccessCategory::Contrast);
    ASSERT_TRUE(issues[0].ratio);
    EXPECT_NEAR(*issues[0].ratio, 4.48, 0.01);
    EXPECT_EQ(issues[1].target, AccessTarget(AccessCellArea{0, CellRange{5, 0, 5, 0}}));
}

TEST(AccessCheck, ContrastAreasJoinNeighboursOfOneStyle) {
    struct Case { std::vector<std::pair<uint32_t, uint32_t>> cells; bool second_style_at_c; std::vector<std::string> expected; };
    const Case cases[] = {
        {{{1, 1}, {1, 2}, {1, 3}}, false, {"Data!B2:D2"}},
        {{{1, 1}, {1, 3}}, false, {"Data!B2", "Data!D2"}},
        {{{1, 1}, {1, 2}, {1, 3}}, true, {"Data!B2", "Data!C2", "Data!D2"}},
        {{{2, 1}, {1, 1}, {1, 2}}, false, {"Data!B2:C2", "Data!B3"}},
    };
    for (const Case& c : cases) {
        Workbook workbook = one_sheet("Data");
        const uint32_t grey = style_with(workbook, 0x999999, std::nullopt);
        const uint32_t other = style_with(workbook, 0xAAAAAA, std::nullopt);
        for (const auto& [row, col] : c.cells)
            put(workbook.sheets[0], row, col, Value::number(1), c.second_style_at_c && col == 2 ? other : grey);
        EXPECT_EQ(labels(access_check(workbook)), c.expected);
    }
}

TEST(AccessCheck, HiddenRowsAndColumnsWithData) {
    Workbook workbook = one_sheet("Data");
    Sheet& sheet = workbook.sheets[0];
    for (uint32_t r = 4; r <= 6; ++r) axis_set_size(sheet.row_heights, r, 0.0f);
    axis_set_size(sheet.row_heights, 20, 0.0f);  // hidden, empty
    axis_set_size(sheet.row_heights, 30, 1.0f);  // small, not hidden
    for (uint32_t c = 2; c <= 3; ++c) axis_set_size(sheet.col_widths, c, 0.0f);
    axis_set_size(sheet.col_widths, 9, 0.0f);  // hidden, beyond the columns holding cells
    put(sheet, 5, 2, Value::number(1));         // C6
    put(sheet, 30, 0, Value::number(1));
    const auto issues = access_check(workbook);
    ASSERT_EQ(labels(issues), (std::vector<std::string>{"Data!5:7", "Data!C:D"}));
    EXPECT_EQ(issues[0].target, AccessTarget(AccessHiddenLines{0, true, 4, 6}));
    EXPECT_EQ(issues[1].target, AccessTarget(AccessHiddenLines{0, false, 2, 3}));
    EXPECT_EQ(issues[1].category, AccessCategory::Hidden);
}

TEST(AccessCheck, ObjectsTablesAndMergesInOrder) {
    Workbook workbook = one_sheet("Report");
    Sheet& sheet = workbook.sheets[0];
    put(sheet, 0, 0, Value::number(1));
    SheetImage described;
    described.id = 1;
    described.name = "Logo";
    described.alt_text = "Company logo";
    SheetImage bare;
    bare.id = 2;
    bare.name = "Picture 2";
    bare.alt_text = " \t";
    sheet.images = {described, bare};
    Chart chart;
    chart.id = 7;
    chart.name = "Chart 7";
    sheet.charts.push_back(chart);
    SheetShape labelled;
    labelled.id = 3;
    labelled.name = "TextBox 3";
    labelled.text = "Totals";
    SheetShape arrow;
    arrow.id = 4;
    arrow.name = "Shape 4";
    sheet.shapes = {labelled, arrow};
    SheetTable with_header;
    with_header.name = make_shared_text("Sales");
    SheetTable without_header;
    without_header.name = make_shared_text("Costs");
    without_header.header_row_shown = false;
    sheet.tables = {with_header, without_header};
    sheet.merged = {CellRange{4, 1, 5, 2}, CellRange{9, 0, 9, 0}};
    const auto issues = access_check(workbook);
    ASSERT_EQ(labels(issues), (std::vector<std::string>{"Picture 2 (Report)", "Chart 7 (Report)",
                                                        "Shape 4 (Report)", "Costs (Report)", "Report!B5:C6",
                                                        "Report!A10"}));
    EXPECT_EQ(issues[0].target, AccessTarget(AccessPicture{0, 2}));
    EXPECT_EQ(issues[1].target, AccessTarget(AccessChart{0, 7}));
    EXPECT_EQ(issues[2].target, AccessTarget(AccessShape{0, 4}));
    EXPECT_EQ(issues[3].target, AccessTarget(AccessTable{0, 1}));
    EXPECT_EQ(issues[3].category, AccessCategory::HeaderRow);
    EXPECT_EQ(issues[4].category, AccessCategory::Merged);
}

TEST(AccessCheck, HiddenSheetsAreSkippedAndLimitsPerKind) {
    Workbook workbook = workbook_new();
    Sheet hidden = sheet_new("Sheet9");
    hidden.visibility = SheetVisibility::Hidden;
    hidden.images.resize(3);
    workbook.sheets.push_back(hidden);
    Sheet busy = sheet_new("Sheet1");
    for (uint32_t i = 0; i < 600; ++i) {
        SheetImage image;
        image.id = i + 1;
        image.name = "Picture " + std::to_string(i + 1);
        busy.images.push_back(image);
    }
    SheetTable table;
    table.name = make_shared_text("T");
    table.header_row_shown = false;
    busy.tables.push_back(table);
    const uint32_t grey = style_with(workbook, 0xCCCCCC, std::nullopt);
    put(busy, 0, 0, Value::number(1), grey);
    workbook.sheets.push_back(busy);
    workbook.sheets.push_back(sheet_new("Empty"));
    const auto issues = access_check(workbook);
    ASSERT_EQ(issues.size(), 503u);
    EXPECT_EQ(issues[0].target, AccessTarget(AccessPicture{1, 1}));
    EXPECT_EQ(issues[499].label, "Picture 500 (Sheet1)");
    EXPECT_EQ(issues[500].label, "T (Sheet1)");
    EXPECT_EQ(issues[501].label, "Sheet1");
    EXPECT_EQ(issues[502].label, "Sheet1!A1");
}

TEST(AccessCheck, CategoryTexts) {
    EXPECT_EQ(access_category_title_key(AccessCategory::AltText), "access.cat_alt");
    EXPECT_EQ(access_category_fix_key(AccessCategory::SheetName), "access.fix_rename");
    EXPECT_EQ(access_category_why_key(AccessCategory::Hidden), "access.why_hidden");
    EXPECT_EQ(access_category_title(AccessCategory::Contrast), "Hard-to-read text contrast");
    EXPECT_EQ(access_category_fix_key(AccessCategory::Contrast), "access.fix_color");
}

}  // namespace
}  // namespace zorv::sheet
