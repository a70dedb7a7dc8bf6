// Sheet axes and object anchors: sizes, offsets, the index at an offset, the
// layout cache across changes and threads, and anchors to points and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "sheet/column/object_anchor.h"
#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SheetAxes, NewSheetSizesAndOffsets) {
    const Sheet sheet = sheet_new("S");
    EXPECT_FLOAT_EQ(sheet_col_width(sheet, 5), 88.0f);
    EXPECT_FLOAT_EQ(sheet_row_height(sheet, 5), 22.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 264.0f);
    EXPECT_FLOAT_EQ(sheet_row_offset(sheet, 10), 220.0f);
    EXPECT_FLOAT_EQ(sheet_row_offset(sheet, kLastRow), 22.0f * kLastRow);
}

TEST(SheetAxes, SetSizeCleansAndClamps) {
    struct Case { float given; float stored; };
    const Case cases[] = {{120.5f, 120.5f}, {-3.0f, 0.0f}, {5000.0f, 4000.0f}, {kNaN, 0.0f}, {kInf, 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        Sheet sheet = sheet_new("S");
        axis_set_size(sheet.col_widths, 2, c.given);
        EXPECT_FLOAT_EQ(sheet_col_width(sheet, 2), c.stored) << c.given;
        EXPECT_FLOAT_EQ(sheet_col_width(sheet, 3), 88.0f);
    }
}

TEST(SheetAxes, WidthsReadSizesWithoutBuildingTheCache) {
    Sheet sheet = sheet_new("S");
    axis_set_size(sheet.col_widths, 2, 200.0f);
    EXPECT_FLOAT_EQ(sheet_col_width(sheet, 2), 200.0f);
    EXPECT_FALSE(sheet.col_widths.layout_cache.is_built());
    sheet_col_offset(sheet, 3);
    EXPECT_TRUE(sheet.col_widths.layout_cache.is_built());
}

TEST(SheetAxes, OffsetsAndIndicesWithCustomSizes) {
    Sheet sheet = sheet_new("S");
    axis_set_size(sheet.col_widths, 2, 200.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 2), 176.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 376.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 10), 376.0f + 7 * 88.0f);
    struct Case { float offset; uint32_t col; };
    const Case cases[] = {
        {0.0f, 0}, {-5.0f, 0}, {kNaN, 0}, {87.9f, 0}, {88.0f, 1}, {175.9f, 1}, {176.0f, 2},
        {200.0f, 2}, {375.9f, 2}, {376.0f, 3}, {380.0f, 3}, {464.0f, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(axis_index_at(sheet.col_widths, c.offset, sheet.col_widths.default_size), c.col) << c.offset;
    }
}

TEST(SheetAxes, IndexAtWithoutCustomSizes) {
    const Sheet sheet = sheet_new("S");
    struct Case { float offset; uint32_t col; };
    const Case cases[] = {{87.9f, 0}, {88.0f, 1}, {1e30f, UINT32_MAX}, {kInf, UINT32_MAX}, {-kInf, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(axis_index_at(sheet.col_widths, c.offset, 88.0f), c.col) << c.offset;
    }
}

TEST(SheetAxes, ZeroSizedRowIsNeverTheIndexAtAnOffset) {
    Sheet sheet = sheet_new("S");
    axis_set_size(sheet.row_heights, 3, 0.0f);
    axis_set_size(sheet.row_heights, 4, 0.0f);
    EXPECT_FLOAT_EQ(sheet_row_offset(sheet, 5), 66.0f);
    EXPECT_EQ(axis_index_at(sheet.row_heights, 66.0f, 22.0f), 5u);
    EXPECT_EQ(axis_index_at(sheet.row_heights, 65.9f, 22.0f), 2u);
    EXPECT_EQ(axis_index_at(sheet.row_heights, 88.0f, 22.0f), 6u);
}

TEST(SheetAxes, ManyCustomSizesAgreeWithASum) {
    Sheet sheet = sheet_new("S");
    for (uint32_t r = 0; r < 300; r += 3) axis_set_size(sheet.row_heights, r, static_cast<float>(r % 7) * 5.0f);
    float expected = 0.0f;
    for (uint32_t r = 0; r < 320; ++r) {
        ASSERT_NEAR(sheet_row_offset(sheet, r), expected, 1e-3f) << r;
        const float size = sheet_row_height(sheet, r);
        // Offset 0 always gives index 0, even when row 0 is hidden.
        if (size > 0.0f && expected > 0.0f) {
            EXPECT_EQ(axis_index_at(sheet.row_heights, expected, 22.0f), r);
            EXPECT_EQ(axis_index_at(sheet.row_heights, expected + size / 2, 22.0f), r);
        }
        expected += size;
    }
}

TEST(SheetAxes, ChangesEmptyTheCache) {
    Sheet sheet = sheet_new("S");
    axis_set_size(sheet.col_widths, 1, 10.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 186.0f);
    axis_set_size(sheet.col_widths, 1, 20.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 196.0f);
    axis_clear_size(sheet.col_widths, 1);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 264.0f);
    axis_set_sizes(sheet.col_widths, {{0, 0.0f}});
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 176.0f);
    // A copy builds its own cache from its own sizes.
    Sheet copy = sheet;
    axis_set_size(copy.col_widths, 0, 88.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(copy, 3), 264.0f);
    EXPECT_FLOAT_EQ(sheet_col_offset(sheet, 3), 176.0f);
}

TEST(SheetAxes, ConcurrentReadersShareOneLayout) {
    Sheet sheet = sheet_new("S");
    for (uint32_t c = 0; c < 1000; ++c) axis_set_size(sheet.col_widths, c * 2, 10.0f);
    std::vector<float> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] { results[t] = sheet_col_offset(sheet, 2001); });
    }
    for (auto& thread : threads) thread.join();
    for (float r : results) EXPECT_FLOAT_EQ(r, 1000 * 10.0f + 1001 * 88.0f);
}

TEST(ObjectAnchors, PointsAndAnchorsBothWays) {
    Sheet sheet = sheet_new("S");
    axis_set_size(sheet.col_widths, 1, 100.0f);
    SheetImage image;
    image.anchor = ObjectAnchor{2, 1, 5.0f, 7.0f};
    EXPECT_EQ(image_anchor_point(image, sheet), (std::pair<float, float>{93.0f, 51.0f}));

    struct Case { float x; float y; ObjectAnchor anchor; };
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {93.0f, 51.0f, {2, 1, 5.0f, 7.0f}},
        {188.0f, 22.0f, {1, 2, 0.0f, 0.0f}},
        {-4.0f, kNaN, {0, 0, 0.0f, 0.0f}},
        {kInf, -kInf, {0, 0, 0.0f, 0.0f}},
        {huge, 10.0f, {0, kLastCol, huge - (100.0f + 88.0f * (kLastCol - 1)), 10.0f}},
    };
    for (const Case& c : cases) {
        SheetShape shape;
        shape.width = 40.0f;
        shape_anchor_from_point(shape, sheet, c.x, c.y);
        EXPECT_EQ(shape.anchor, c.anchor) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(shape.width, 40.0f);
        Chart chart;
        chart_anchor_from_point(chart, sheet, c.x, c.y);
        EXPECT_EQ(chart.anchor, c.anchor);
        image_anchor_from_point(image, sheet, c.x, c.y);
        EXPECT_EQ(image.anchor, c.anchor);
    }
    // A point below the last row keeps the whole excess as the offset.
    const float below = sheet_row_offset(sheet, kLastRow) + 500.0f;
    Chart chart;
    chart_anchor_from_point(chart, sheet, 0.0f, below);
    EXPECT_EQ(chart.anchor.row, kLastRow);
    EXPECT_FLOAT_EQ(chart.anchor.offset_y, 500.0f);
    EXPECT_EQ(chart_anchor_point(chart, sheet).second, below);
}

TEST(ObjectAnchors, AnchorsFollowSizeChanges) {
    Sheet sheet = sheet_new("S");
    SheetShape shape;
    shape_anchor_from_point(shape, sheet, 200.0f, 50.0f);
    EXPECT_EQ(shape.anchor, (ObjectAnchor{2, 2, 24.0f, 6.0f}));
    axis_set_size(sheet.col_widths, 0, 10.0f);
    EXPECT_EQ(shape_anchor_point(shape, sheet), (std::pair<float, float>{122.0f, 50.0f}));
}

}  // namespace
}  // namespace zorv::sheet
