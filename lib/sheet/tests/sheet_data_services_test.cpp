// Sheet data services: analysis series, number probes, constants selection,
// recolouring on a theme change, picture resolution, reference formulas as
// ranges, the area of undo steps and the selection tracker.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "sheet/access/picture_resolution.h"
#include "sheet/access/sheet_data_services.h"
#include "sheet/formula/parser.h"
#include "sheet/style/color_lightness.h"
#include "sheet/workbook/undo_step.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

std::vector<AnalysisValue> present(std::initializer_list<double> values) {
    std::vector<AnalysisValue> out;
    for (const double x : values) out.push_back(std::isnan(x) ? AnalysisValue{} : AnalysisValue{true, x});
    return out;
}
constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

TEST(SheetDataServices, SeriesDownColumnsAndAlongRows) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "Height");
    put(workbook, "A2", "1.5");
    put(workbook, "A3", "12");
    put(workbook, "B2", "'12");
    put(workbook, "B3", "=1/0");
    put(workbook, "C3", "=A2*2");
    const CellRange range = *parse_range_ref("A1:C3");

    auto by_cols = series_from_range(workbook, 0, range, false, 1);
    ASSERT_EQ(by_cols.size(), 3u);
    EXPECT_EQ(by_cols[0].label, "Height");
    EXPECT_EQ(by_cols[0].values, present({1.5, 12}));
    EXPECT_EQ(by_cols[1].label, std::nullopt);  // an empty header: no label, values still from row 2
    EXPECT_EQ(by_cols[1].values, present({kAbsent, kAbsent}));  // texts are not read as numbers
    EXPECT_EQ(by_cols[2].values, present({kAbsent, 3}));

    auto by_rows = series_from_range(workbook, 0, range, true, 0);
    ASSERT_EQ(by_rows.size(), 3u);
    EXPECT_EQ(by_rows[2].label, std::nullopt);
    EXPECT_EQ(by_rows[2].values, present({12, kAbsent, 3}));

    auto all_labels = series_from_range(workbook, 0, range, false, 3);
    ASSERT_EQ(all_labels.size(), 3u);
    EXPECT_TRUE(all_labels[0].values.empty());
}

TEST(SheetDataServices, HugeSeriesRangesAreClippedToTheUsedArea) {
    Workbook workbook = dot_workbook();
    auto unchanged = series_from_range(workbook, 0, *parse_range_ref("A1:C100"), false, 0);
    ASSERT_EQ(unchanged.size(), 3u);  // small ranges are read as given, even on an empty sheet
    EXPECT_EQ(unchanged[0].values.size(), 100u);
    EXPECT_TRUE(series_from_range(workbook, 0, CellRange{0, 0, 1999999 / 2, 2}, false, 0).empty());

    put(workbook, "C10", "4");
    auto clipped = series_from_range(workbook, 0, CellRange{0, 0, kLastRow, 2}, false, 0);
    ASSERT_EQ(clipped.size(), 3u);
    EXPECT_EQ(clipped[2].values.size(), 10u);
    EXPECT_EQ(clipped[2].values.back(), (AnalysisValue{true, 4}));
    EXPECT_TRUE(series_from_range(workbook, 0, CellRange{0, 5, kLastRow, 9}, false, 0).empty());
}

TEST(SheetDataServices, ColumnNumberProbe) {
    Workbook workbook = dot_workbook();
    put(workbook, "B2", "x");
    put(workbook, "B5", "=2+2");
    const Sheet& sheet = workbook.sheets[0];
    EXPECT_TRUE(column_has_number(sheet, 1, 0, 10));
    EXPECT_FALSE(column_has_number(sheet, 1, 0, 3));
    EXPECT_FALSE(column_has_number(sheet, 1, 5, 4));
    EXPECT_FALSE(column_has_number(sheet, 200, 0, kLastRow));
}

TEST(SheetDataServices, ConstantsOfChosenKinds) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "3");
    put(workbook, "A2", "text");
    put(workbook, "A3", "TRUE");
    // Typing "#N/A" gives text; an error constant comes from a file.
    sheet_set_cell(workbook.sheets[0], 3, 0, CellEntry(Value::error(CellError::Na)));
    put(workbook, "A5", "=1+2");
    const auto content = [&](std::uint32_t row) { return sheet_get_cell(workbook.sheets[0], row, 0)->content; };
    struct Case {
        std::uint32_t row;
        ConstantKinds kinds;
        bool selected;
    };
    const Case cases[] = {{0, ConstantNumbers, true},  {0, ConstantTexts, false},  {1, ConstantTexts, true},
                          {2, ConstantLogicals, true}, {2, ConstantNumbers, false}, {3, ConstantErrors, true},
                          {3, 15 & ~ConstantErrors, false}, {4, ConstantNumbers, false}, {4, 15, false}};
    for (const Case& c : cases) EXPECT_EQ(is_constant_of_kinds(c.kinds, content(c.row)), c.selected) << c.row;
    EXPECT_FALSE(is_constant_of_kinds(15, CellContent{Value{}}));
    EXPECT_FALSE(is_constant_of_kinds(15, CellContent{NoContent{}}));
}

TEST(SheetDataServices, ThemeChangeRecoloursOnlyThemeColours) {
    Theme old_theme, new_theme;
    for (int i = 0; i < 12; ++i) {
        old_theme.colors[i] = 0x102030u + i;
        new_theme.colors[i] = 0x806040u + i;
    }
    old_theme.major_font = "Old Heading";
    old_theme.minor_font = "Old Body";
    new_theme.major_font = "New Heading";
    new_theme.minor_font = "New Body";

    CellStyle style = cell_style_default();
    style.fill_color_theme = ThemeColorRef{0, 4};
    style.fill_color = old_theme.colors[4];
    style.font_color_theme = ThemeColorRef{-2500, 5};
    style.font_color = 0x00FF00;  // changed by hand since
    style.borders[BorderTop] = {color_adjust_lightness(old_theme.colors[6], 0.4), BorderLine::Thin};
    style.border_color_themes[BorderTop] = ThemeColorRef{4000, 6};
    style.borders[BorderBottom] = {old_theme.colors[7], BorderLine::None};
    style.border_color_themes[BorderBottom] = ThemeColorRef{0, 7};
    style.font_scheme = 2;
    style.font_name = make_shared_text("Old Body");

    style_retheme(style, old_theme, new_theme);
    EXPECT_EQ(style.fill_color, new_theme.colors[4]);
    EXPECT_EQ(style.font_color, 0x00FF00u);
    EXPECT_EQ(style.borders[BorderTop].color, color_adjust_lightness(new_theme.colors[6], 0.4));
    EXPECT_EQ(style.borders[BorderTop].line, BorderLine::Thin);
    EXPECT_EQ(style.borders[BorderBottom].color, old_theme.colors[7]);  // no line: left alone
    EXPECT_EQ(*style.font_name, "New Body");

    CellStyle heading = cell_style_default();
    heading.font_scheme = 1;
    heading.font_name = make_shared_text("Arial");  // not the old theme's font
    style_retheme(heading, old_theme, new_theme);
    EXPECT_EQ(*heading.font_name, "Arial");
}

TEST(SheetDataServices, LightnessChangesFollowTints) {
    EXPECT_EQ(color_adjust_lightness(0x4472C4, 0), 0x4472C4u);
    EXPECT_EQ(color_adjust_lightness(0x808080, -1), 0x000000u);
    EXPECT_EQ(color_adjust_lightness(0x808080, 1), 0xFFFFFFu);
    EXPECT_EQ(color_adjust_lightness(0xFF000000 | 0x123456, 0), 0x123456u);
    const std::uint32_t lighter = color_adjust_lightness(0x4472C4, 0.5);
    EXPECT_GT(lighter & 0xFF, 0xC4u);
}

std::vector<std::uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SheetDataServices, PictureResolutionFromFilesOfAnotherProgram) {
    const auto jpeg = image_dpi(fixture("dpcm118.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_NEAR(jpeg->horizontal, 299.72, 0.01);
    EXPECT_NEAR(jpeg->vertical, 299.72, 0.01);
    const auto png = image_dpi(fixture("dpi96.png"));
    ASSERT_TRUE(png);
    EXPECT_NEAR(png->horizontal, 96, 0.05);
    EXPECT_FALSE(image_dpi(fixture("phys_after_idat.png")));
    EXPECT_FALSE(image_dpi(fixture("no_phys.png")));
}

TEST(SheetDataServices, PictureResolutionRefusesDamagedHeaders) {
    std::vector<std::uint8_t> jpeg = fixture("dpcm118.jpg");
    ASSERT_GE(jpeg.size(), 20u);
    std::vector<std::uint8_t> unit = jpeg;
    unit[13] = 0;  // an aspect ratio only
    EXPECT_FALSE(image_dpi(unit));
    std::vector<std::uint8_t> zero = jpeg;
    zero[14] = zero[15] = 0;
    EXPECT_FALSE(image_dpi(zero));
    EXPECT_FALSE(image_dpi(std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 19)));

    std::vector<std::uint8_t> png = fixture("dpi96.png");
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    truncated[35] = 0xFF;  // a chunk length far beyond the bytes
    EXPECT_FALSE(image_dpi(truncated));
    EXPECT_FALSE(image_dpi(std::vector<std::uint8_t>{}));
    EXPECT_FALSE(image_dpi(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}));
}

TEST(SheetDataServices, ReferenceFormulasAsRanges) {
    struct Case {
        const char* formula;
        std::optional<std::string> sheet;
        std::optional<CellRange> range;
    };
    const Case cases[] = {
        {"=Data!$B$2", "Data", CellRange{1, 1, 1, 1}},
        {"=C5:A1", std::nullopt, CellRange{0, 0, 4, 2}},
        {"='My Sheet'!A2:B1", "My Sheet", CellRange{0, 0, 1, 1}},
        {"=B:C", std::nullopt, CellRange{0, 1, kLastRow, 2}},
        {"=A1+1", std::nullopt, std::nullopt},
        {"=SUM(A1:A2)", std::nullopt, std::nullopt},
        {"=(A1)", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = formula_from_text(c.formula);
        ASSERT_TRUE(parse_ok(parsed)) << c.formula;
        const auto range = formula_as_range(parsed_expr(parsed));
        ASSERT_EQ(range.has_value(), c.range.has_value()) << c.formula;
        if (!range) continue;
        EXPECT_EQ(range->range, *c.range) << c.formula;
        EXPECT_EQ(range->sheet ? std::optional<std::string>(*range->sheet) : std::nullopt, c.sheet) << c.formula;
    }
}

TEST(SheetDataServices, ChangedAreaOfUndoSteps) {
    ChangedArea area;
    undo_step_changed_area(UndoStep(ColWidth{0, {}}), area);
    EXPECT_FALSE(area.sheet);

    Compound group;
    group.steps.push_back(UndoStep(Edit{2, {CellChange{5, 3, std::nullopt}, CellChange{1, 4, std::nullopt}}}));
    group.steps.push_back(UndoStep(Edit{0, {CellChange{0, 0, std::nullopt}}}));  // another sheet: ignored
    group.steps.push_back(UndoStep(RowHeight{2, {}}));
    undo_step_changed_area(UndoStep(std::move(group)), area);
    ASSERT_EQ(area.sheet, 2u);
    EXPECT_EQ(area.range, (CellRange{1, 3, 5, 4}));

    undo_step_changed_area(UndoStep(Edit{2, {CellChange{9, 0, std::nullopt}}}), area);
    EXPECT_EQ(area.range, (CellRange{1, 0, 9, 4}));
}

TEST(SheetDataServices, SelectionTrackerKeepsTheFirstState) {
    SelectionTracker tracker;
    selection_tracker_update(tracker, "Sheet1", CellRange{0, 0, 0, 0}, 0, 0);
    selection_tracker_update(tracker, "Sheet2", CellRange{2, 1, 4, 3}, 2, 1);
    ASSERT_TRUE(tracker.first);
    EXPECT_EQ(tracker.first->sheet_name, "Sheet1");
    EXPECT_EQ(tracker.latest, (SelectionState{"Sheet2", CellRange{2, 1, 4, 3}, 2, 1}));
}

}  // namespace
}  // namespace zorv::sheet
