// Printing a sheet: the page setup in points, the default print area, the
// division of an area into pages with scaling and fit-to-pages, and the page
// spans of the page-layout view.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sheet/column/page_ranges.h"
#include "sheet/column/print_pages.h"
#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {
namespace {

using Pages = std::vector<std::pair<uint32_t, uint32_t>>;

void put_number(Sheet& sheet, uint32_t row, uint32_t col) {
    sheet_set_cell(sheet, row, col, CellEntry(Value::number(1)));
}

// A sheet whose columns are all 100 points wide.
Sheet sheet_with_columns_of_100_points() {
    Sheet sheet = sheet_new("S");
    sheet.col_widths.default_size = 100.0f / kPointsPerLayoutUnit;
    return sheet;
}

// A page setup with 450 points of printable width and 700 of height.
PrintSetup setup_450_wide() {
    PrintSetup setup;
    setup.paper_width = 550.8f;
    setup.paper_height = 800.0f;
    setup.margin_top = setup.margin_bottom = 50.0f;
    return setup;
}

TEST(PrintSetupOf, ResolvesStoredPageSetup) {
    const PrintSetup defaults = print_setup_of(PageSetup{});
    EXPECT_FLOAT_EQ(defaults.paper_width, 595.3f);
    EXPECT_FLOAT_EQ(defaults.paper_height, 841.9f);
    EXPECT_FLOAT_EQ(defaults.margin_top, 54.0f);
    EXPECT_FLOAT_EQ(defaults.margin_left, 50.4f);
    EXPECT_EQ(defaults.scale, 100);
    EXPECT_FALSE(defaults.fit_to);

    PageSetup stored;
    stored.margins = PageMargins{1.0, 0.5, 0.25, 2.0, 0.3, 0.3};
    stored.page = PageSetupOptions{};
    stored.page->paper_size = 1;
    stored.page->orientation = "landscape";
    stored.page->scale = 55;
    stored.page->fit_to_height = 3;
    stored.fit_to_page = true;
    stored.row_breaks = {PageBreak{5, 0, 16383, true, false}, PageBreak{9, 0, 16383, false, false}};
    stored.col_breaks = {PageBreak{2, 0, 1048575, true, false}};
    stored.title_rows = std::make_pair(0u, 1u);
    const PrintSetup setup = print_setup_of(stored);
    EXPECT_FLOAT_EQ(setup.paper_width, 612.0f);
    EXPECT_FLOAT_EQ(setup.paper_height, 792.0f);
    EXPECT_TRUE(setup.landscape);
    EXPECT_FLOAT_EQ(setup.margin_left, 72.0f);
    EXPECT_FLOAT_EQ(setup.margin_right, 36.0f);
    EXPECT_FLOAT_EQ(setup.margin_top, 18.0f);
    EXPECT_FLOAT_EQ(setup.margin_bottom, 144.0f);
    EXPECT_EQ(setup.scale, 55);
    EXPECT_EQ(setup.fit_to, (std::pair<uint16_t, uint16_t>{1, 3}));
    EXPECT_EQ(setup.row_breaks, (std::set<uint32_t>{5}));
    EXPECT_EQ(setup.col_breaks, (std::set<uint32_t>{2}));
    EXPECT_EQ(setup.title_rows, std::make_pair(0u, 1u));

    // A paper given by its size wins over its code.
    stored.page->paper_width = "210mm";
    stored.page->paper_height = "11in";
    EXPECT_NEAR(print_setup_of(stored).paper_width, 595.28f, 0.01f);
    EXPECT_FLOAT_EQ(print_setup_of(stored).paper_height, 792.0f);
}

TEST(PrintSetupOf, LengthTexts) {
    struct Case { const char* text; std::optional<float> points; };
    const Case cases[] = {{"210mm", 595.2756f}, {"8.5in", 612.0f}, {"2.54cm", 72.0f}, {"10pt", 10.0f}, {"1pc", 12.0f},
                          {"210", std::nullopt}, {"mm", std::nullopt}, {"-5mm", std::nullopt}, {"1e300in", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        const auto points = length_text_points(c.text);
        ASSERT_EQ(points.has_value(), c.points.has_value()) << c.text;
        if (points) EXPECT_NEAR(*points, *c.points, 0.001f) << c.text;
    }
    EXPECT_FALSE(paper_size_points(9999));
}

TEST(PrintAreas, DefaultAreaCoversCellsAndMergesStartingInside) {
    struct Case { std::vector<CellRange> merged; CellRange expected; };
    const Case cases[] = {
        {{}, {0, 0, 9, 2}},
        {{{9, 2, 11, 4}}, {0, 0, 11, 4}},
        {{{0, 6, 1, 7}}, {0, 0, 9, 2}},
        {{{9, 2, 11, 4}, {0, 6, 1, 7}}, {0, 0, 11, 4}},  // the second starts inside once the first grew it
        {{{0, 6, 1, 7}, {9, 2, 11, 4}}, {0, 0, 11, 4}},  // walked once: the first is not looked at again
    };
    for (const Case& c : cases) {
        Sheet sheet = sheet_new("S");
        put_number(sheet, 0, 0);
        put_number(sheet, 9, 2);
        sheet.merged = c.merged;
        EXPECT_EQ(print_areas(sheet, {}), std::vector<CellRange>{c.expected});
    }
    EXPECT_TRUE(print_areas(sheet_new("Empty"), {}).empty());
    const std::vector<CellRange> set{{4, 4, 5, 5}, {0, 0, 1, 1}};
    EXPECT_EQ(print_areas(sheet_new("Empty"), set), set);
}

TEST(PrintAreas, ObjectsExtendTheDefaultArea) {
    struct Case { float width_px; float height_px; float rotation; CellRange expected; };
    const Case cases[] = {
        // 128 x 40 pixels are 176 x 44 units: the corner lies on the boundary
        // of column C and row 3, and counts the cell before it.
        {128.0f, 40.0f, 0.0f, {0, 0, 1, 1}},
        {129.0f, 41.0f, 0.0f, {0, 0, 2, 2}},
        // Turned a quarter: 40 pixels across (27.5 units either side of 88)
        // and 128 down (70.4 units either side of 22).
        {128.0f, 40.0f, 90.0f, {0, 0, 4, 1}},
    };
    for (const Case& c : cases) {
        Sheet sheet = sheet_new("S");
        SheetImage image;
        image.width = c.width_px;
        image.height = c.height_px;
        image.rotation = c.rotation;
        sheet.images.push_back(image);
        EXPECT_EQ(print_areas(sheet, {}), std::vector<CellRange>{c.expected}) << c.width_px << " " << c.rotation;
    }
    // Charts are not turned; an object far away reaches the grid's last cell.
    Sheet sheet = sheet_new("S");
    Chart chart;
    chart.anchor = ObjectAnchor{kLastRow, kLastCol, 10.0f, 10.0f};
    chart.width = 1000.0f;
    chart.height = 1000.0f;
    sheet.charts.push_back(chart);
    EXPECT_EQ(print_areas(sheet, {}), (std::vector<CellRange>{CellRange{0, 0, kLastRow, kLastCol}}));
}

TEST(PageGrid, ColumnsSplitByWidthAndManualBreaks) {
    const Sheet sheet = sheet_with_columns_of_100_points();
    const CellRange area{0, 0, 0, 9};
    PrintSetup setup = setup_450_wide();
    PageGrid grid = page_grid(setup, sheet, area);
    EXPECT_EQ(grid.col_pages, (Pages{{0, 3}, {4, 7}, {8, 9}}));
    EXPECT_EQ(grid.row_pages, (Pages{{0, 0}}));
    EXPECT_EQ(grid.area, area);
    EXPECT_FLOAT_EQ(grid.scale, 1.0f);

    setup.col_breaks = {0, 2};  // a break at the area's first column does nothing
    EXPECT_EQ(page_grid(setup, sheet, area).col_pages, (Pages{{0, 1}, {2, 5}, {6, 9}}));

    // Title columns take their width from every page.
    setup.col_breaks.clear();
    setup.title_cols = std::make_pair(20u, 20u);
    EXPECT_EQ(page_grid(setup, sheet, area).col_pages, (Pages{{0, 2}, {3, 5}, {6, 8}, {9, 9}}));
}

TEST(PageGrid, ScalePercentIsClamped) {
    struct Case { uint16_t percent; float scale; };
    const Case cases[] = {{5, 0.1f}, {10, 0.1f}, {100, 1.0f}, {250, 2.5f}, {1000, 4.0f}};
    const Sheet sheet = sheet_with_columns_of_100_points();
    for (const Case& c : cases) {
        PrintSetup setup = setup_450_wide();
        setup.scale = c.percent;
        EXPECT_FLOAT_EQ(page_grid(setup, sheet, {0, 0, 0, 9}).scale, c.scale) << c.percent;
    }
    PrintSetup setup = setup_450_wide();
    setup.scale = 50;
    EXPECT_EQ(page_grid(setup, sheet, {0, 0, 0, 9}).col_pages, (Pages{{0, 8}, {9, 9}}));
}

TEST(PageGrid, FitToPages) {
    const Sheet sheet = sheet_with_columns_of_100_points();
    PrintSetup setup = setup_450_wide();
    setup.fit_to = std::make_pair(uint16_t{1}, uint16_t{0});
    // Twice as wide as a page.
    PageGrid grid = page_grid(setup, sheet, {0, 0, 0, 8});
    EXPECT_EQ(grid.col_pages.size(), 1u);
    EXPECT_GT(grid.scale, 0.45f);
    EXPECT_LE(grid.scale, 0.5f);
    // Needs less than 10 %: ends at 0.1 with more pages than asked.
    grid = page_grid(setup, sheet, {0, 0, 0, 199});
    EXPECT_FLOAT_EQ(grid.scale, 0.1f);
    EXPECT_EQ(grid.col_pages.size(), 5u);
    // Already fits: stays at 100 %.
    grid = page_grid(setup, sheet, {0, 0, 0, 2});
    EXPECT_FLOAT_EQ(grid.scale, 1.0f);
    // No limit either way.
    setup.fit_to = std::make_pair(uint16_t{0}, uint16_t{0});
    EXPECT_FLOAT_EQ(page_grid(setup, sheet, {0, 0, 0, 199}).scale, 1.0f);
    // Down: 100 rows of 16.5 points on 700 points, two pages tall.
    setup.fit_to = std::make_pair(uint16_t{0}, uint16_t{2});
    grid = page_grid(setup, sheet_new("S"), {0, 0, 99, 0});
    EXPECT_LE(grid.row_pages.size(), 2u);
    EXPECT_LT(grid.scale, 1.0f);
}

TEST(PageGrid, PrintableLengthsAtLeast36Points) {
    const Sheet sheet = sheet_with_columns_of_100_points();
    PrintSetup setup = setup_450_wide();
    setup.margin_left = setup.margin_right = 400.0f;
    // 36 points per page: each 100-point column alone on its page.
    EXPECT_EQ(page_grid(setup, sheet, {0, 0, 0, 2}).col_pages, (Pages{{0, 0}, {1, 1}, {2, 2}}));
    // Landscape swaps the paper: 800 - 100.8 points of width.
    setup = setup_450_wide();
    setup.landscape = true;
    EXPECT_EQ(page_grid(setup, sheet, {0, 0, 0, 9}).col_pages, (Pages{{0, 5}, {6, 9}}));
}

TEST(PrintPages, OneGridPerArea) {
    Sheet sheet = sheet_new("S");
    put_number(sheet, 99, 3);
    PrintSetup setup;
    std::vector<PageGrid> grids = print_pages(sheet, setup);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].area, (CellRange{0, 0, 99, 3}));
    // A4 portrait, 733.9 points of height: 44 rows of 16.5 points a page.
    EXPECT_EQ(grids[0].row_pages, (Pages{{0, 43}, {44, 87}, {88, 99}}));
    EXPECT_EQ(grids[0].col_pages, (Pages{{0, 3}}));
    setup.print_area = {{10, 1, 12, 1}, {0, 0, 0, 0}};
    grids = print_pages(sheet, setup);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].area, (CellRange{10, 1, 12, 1}));
    EXPECT_EQ(grids[1].row_pages, (Pages{{0, 0}}));
    EXPECT_TRUE(print_pages(sheet_new("Empty"), PrintSetup{}).empty());
}

TEST(PageRanges, RowsAndColumnsOfThePageLayoutView) {
    using Spans = std::vector<PageSpan>;
    struct Case {
        const char* what;
        bool rows;
        float scale;
        uint32_t last;
        void (*adjust)(PrintSetup&, Sheet&);
        Spans expected;
    };
    const Case cases[] = {
        {"44 rows a page", true, 1.0f, 100, [](PrintSetup&, Sheet&) {}, {{0, 43}, {44, 87}, {88, 100}}},
        {"half scale", true, 0.5f, 200, [](PrintSetup&, Sheet&) {}, {{0, 87}, {88, 175}, {176, 200}}},
        {"scale 0 counts as 0.05", true, 0.0f, 2000, [](PrintSetup&, Sheet&) {}, {{0, 888}, {889, 1777}, {1778, 2000}}},
        {"margins leave 36 points", true, 1.0f, 4,
         [](PrintSetup& s, Sheet&) { s.margin_top = s.margin_bottom = 500.0f; }, {{0, 1}, {2, 3}, {4, 4}}},
        {"titles longer than the page", true, 1.0f, 2,
         [](PrintSetup& s, Sheet&) { s.title_rows = std::make_pair(0u, 59u); }, {{0, 0}, {1, 1}, {2, 2}}},
        {"manual break", true, 1.0f, 60, [](PrintSetup& s, Sheet&) { s.row_breaks = {0, 10}; },
         {{0, 9}, {10, 53}, {54, 60}}},
        {"hidden row", true, 1.0f, 50, [](PrintSetup&, Sheet& sh) { axis_set_size(sh.row_heights, 5, 0.0f); },
         {{0, 44}, {45, 50}}},
        {"tall row alone", true, 1.0f, 3, [](PrintSetup&, Sheet& sh) { axis_set_size(sh.row_heights, 1, 4000.0f); },
         {{0, 0}, {1, 1}, {2, 3}}},
        {"last index 0", true, 1.0f, 0, [](PrintSetup&, Sheet&) {}, {{0, 0}}},
        {"columns", false, 1.0f, 10, [](PrintSetup&, Sheet&) {}, {{0, 6}, {7, 10}}},
        {"landscape columns", false, 1.0f, 12, [](PrintSetup& s, Sheet&) { s.landscape = true; }, {{0, 10}, {11, 12}}},
        {"last column clamped", false, 1.0f, UINT32_MAX, [](PrintSetup& s, Sheet&) { s.col_breaks = {16383}; },
         {}},
    };
    for (const Case& c : cases) {
        PrintSetup setup;
        Sheet sheet = sheet_new("S");
        c.adjust(setup, sheet);
        const Spans spans = sheet_page_ranges(setup, sheet, c.rows, c.scale, c.last);
        if (c.expected.empty()) {
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.back(), (PageSpan{kLastCol, kLastCol})) << c.what;
            continue;
        }
        EXPECT_EQ(spans, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace zorv::sheet
