// Small sheet operations: the Ctrl+arrow data edge, legacy array-formula
// blocks, visible indices of an axis, pictures fitted into boxes (headers of
// real picture files), form-control limits and lookups of named records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheet/access/picture_fit.h"
#include "sheet/access/picture_resolution.h"
#include "sheet/column/array_extent.h"
#include "sheet/column/data_edge.h"
#include "sheet/column/form_control.h"
#include "sheet/column/named_record.h"
#include "sheet/column/picture_size.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {
namespace {

using Cell = std::pair<uint32_t, uint32_t>;

std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/pictures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Formula some_formula() { return formula_from_expr(expr_number(1)); }

TEST(DataEdge, JumpsAlongAColumn) {
    Sheet sheet = sheet_new("S");
    for (uint32_t r = 0; r < 5; ++r) sheet_set_cell(sheet, r, 0, CellEntry(Value::number(r)));
    sheet_set_cell(sheet, 9, 0, CellEntry(Value::number(9)));
    struct Case { Cell from; int32_t dr; int32_t dc; Cell to; };
    const Case cases[] = {
        {{0, 0}, 1, 0, {4, 0}},                // end of the filled run
        {{4, 0}, 1, 0, {9, 0}},                // next filled cell
        {{9, 0}, 1, 0, {kLastRow, 0}},         // the grid's edge
        {{kLastRow, 0}, 1, 0, {kLastRow, 0}},  // already there
        {{9, 0}, -1, 0, {4, 0}},
        {{2, 0}, -1, 0, {0, 0}},
        {{0, 0}, -1, 0, {0, 0}},
        {{6, 0}, -1, 0, {4, 0}},               // from an empty cell
        {{0, 0}, 0, 1, {0, kLastCol}},         // nothing to the right, beyond the column list
        {{0, 3}, 0, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheet_data_edge(sheet, c.from.first, c.from.second, c.dr, c.dc), c.to)
            << c.from.first << "," << c.from.second << " by " << c.dr << "," << c.dc;
    }
}

// The movement one cell at a time, as the rules read, to check the block
// search against.
Cell reference_edge(const Sheet& sheet, uint32_t row, uint32_t col, int32_t dr) {
    auto filled = [&](int64_t r) {
        const CellEntry* e = sheet_get_cell(sheet, static_cast<uint32_t>(r), col);
        return e && !cell_entry_value(*e).is_empty();
    };
    auto inside = [](int64_t r) { return r >= 0 && r <= kLastRow; };
    int64_t r = int64_t{row} + dr;
    if (!inside(r)) return {row, col};
    if (filled(row) && filled(r)) {
        while (inside(r + dr) && filled(r + dr)) r += dr;
        return {static_cast<uint32_t>(r), col};
    }
    while (!filled(r) && inside(r + dr)) r += dr;
    return {static_cast<uint32_t>(r), col};
}

TEST(DataEdge, VerticalMovesAgreeWithAStepByStepWalk) {
    Sheet sheet = sheet_new("S");
    const uint32_t rows[] = {0, 1, 2, 63, 64, 65, 127, 130, 200, 201, 640, 5000, 5001, 5002, kLastRow - 1};
    for (uint32_t r : rows) sheet_set_cell(sheet, r, 1, CellEntry(Value::number(r)));
    sheet_set_cell(sheet, 300, 1, CellEntry(FormulaContent{Value{}, some_formula()}));  // empty result
    sheet_set_cell(sheet, 301, 1, CellEntry(NoContent{}, 4));                             // formatted only
    std::vector<uint32_t> starts = {kLastRow, kLastRow - 2, 299, 300, 302, 4999, 6000};
    for (uint32_t r : rows) {
        for (int64_t d = -2; d <= 2; ++d) {
            const int64_t start = int64_t{r} + d;
            if (start >= 0 && start <= kLastRow) starts.push_back(static_cast<uint32_t>(start));
        }
    }
    for (uint32_t start : starts) {
        for (int32_t dr : {1, -1}) {
            EXPECT_EQ(sheet_data_edge(sheet, start, 1, dr, 0), reference_edge(sheet, start, 1, dr))
                << start << " by " << dr;
        }
    }
    // A column beyond the column list holds nothing.
    EXPECT_EQ(sheet_data_edge(sheet, 10, 7, 1, 0), (Cell{kLastRow, 7}));
    EXPECT_EQ(sheet_data_edge(sheet, 10, 7, -1, 0), (Cell{0, 7}));
}

TEST(DataEdge, FormulaCellsCountByTheirResult) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 0, 2, CellEntry(FormulaContent{Value{}, some_formula()}));
    sheet_set_cell(sheet, 0, 4, CellEntry(FormulaContent{Value::text(""), some_formula()}));
    sheet_set_cell(sheet, 0, 6, CellEntry(NoContent{}, 3));  // formatted, no value
    EXPECT_EQ(sheet_data_edge(sheet, 0, 0, 0, 1), (Cell{0, 4}));
    EXPECT_EQ(sheet_data_edge(sheet, 0, 4, 0, 1), (Cell{0, kLastCol}));
}

TEST(ArrayExtent, LegacyArrayMarksItsBlock) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 0, 0, CellEntry(FormulaContent{Value::number(1), some_formula()}));
    sheet_set_cell(sheet, 1, 1, CellEntry(Value::number(7), 2));
    CellEntry b3(FormulaContent{Value::number(3), some_formula()}, 5);
    sheet_set_cell(sheet, 2, 1, std::move(b3));
    sheet_set_cell(sheet, 2, 0, CellEntry(FormulaContent{Value::number(3), some_formula()}));  // unstyled
    sheet_set_cell(sheet, 3, 0, CellEntry(Value::number(8)));                                  // outside
    sheet_attach_array_extent(sheet, CellRange{0, 0, 2, 1});

    const CellEntry* a1 = sheet_get_cell(sheet, 0, 0);
    ASSERT_TRUE(a1 && a1->extra && a1->extra->array_extent);
    EXPECT_EQ(*a1->extra->array_extent, (ArrayExtent{3, 2}));
    EXPECT_TRUE(content_is_formula(a1->content));
    const CellEntry* b2 = sheet_get_cell(sheet, 1, 1);
    ASSERT_TRUE(b2);
    EXPECT_EQ(content_kind(b2->content), CellContentKind::Spilled);
    EXPECT_EQ(cell_entry_value(*b2), Value::number(7));
    EXPECT_EQ(b2->style, 2u);
    const CellEntry* b3_after = sheet_get_cell(sheet, 2, 1);
    ASSERT_TRUE(b3_after);
    EXPECT_EQ(content_kind(b3_after->content), CellContentKind::None);
    EXPECT_EQ(b3_after->style, 5u);
    // A cell left with nothing at all is not kept.
    EXPECT_EQ(sheet_get_cell(sheet, 2, 0), nullptr);
    EXPECT_EQ(cell_entry_value(*sheet_get_cell(sheet, 3, 0)), Value::number(8));
}

TEST(ArrayExtent, WithoutAFormulaAnchorOnlyMarks) {
    Sheet sheet = sheet_new("S");
    sheet_set_cell(sheet, 0, 0, CellEntry(Value::number(1)));
    sheet_set_cell(sheet, 0, 1, CellEntry(Value::number(2)));
    sheet_attach_array_extent(sheet, CellRange{0, 0, 0, 40});
    EXPECT_FALSE(sheet_get_cell(sheet, 0, 0)->extra);
    EXPECT_EQ(content_kind(sheet_get_cell(sheet, 0, 0)->content), CellContentKind::Value);
    EXPECT_EQ(content_kind(sheet_get_cell(sheet, 0, 1)->content), CellContentKind::Spilled);
    // A range upside down touches nothing.
    spill_range_mark_cells(sheet.columns, CellRange{5, 0, 0, 1});
    EXPECT_EQ(content_kind(sheet_get_cell(sheet, 0, 1)->content), CellContentKind::Spilled);
}

TEST(AxisVisibleIndices, SkipsHiddenOnly) {
    Axis axis{{}, 22.0f};
    axis_set_size(axis, 2, 0.0f);
    EXPECT_EQ(axis_visible_indices(axis, 0, 5), (std::vector<uint32_t>{0, 1, 3, 4, 5}));
    axis_set_size(axis, 2, 0.1f);
    EXPECT_EQ(axis_visible_indices(axis, 0, 5), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(axis_visible_indices(axis, 5, 4).empty());
    EXPECT_EQ(axis_visible_indices(axis, UINT32_MAX, UINT32_MAX), (std::vector<uint32_t>{UINT32_MAX}));
}

TEST(PictureHeaders, PixelSizesAndResolutions) {
    struct Case {
        const char* file;
        std::optional<PixelSize> pixels;
        std::optional<std::pair<float, float>> dpi;
    };
    const Case cases[] = {
        {"wide_96dpi.png", PixelSize{200, 100}, std::pair{96.012f, 96.012f}},
        {"wide_192dpi.png", PixelSize{200, 100}, std::pair{192.0f, 192.0f}},
        {"wide_no_dpi.png", PixelSize{200, 100}, std::nullopt},
        {"jfif_118dpcm.jpg", PixelSize{30, 20}, std::pair{299.72f, 299.72f}},
        {"jfif_72dpi.jpg", PixelSize{30, 20}, std::pair{72.0f, 72.0f}},
        {"small.gif", PixelSize{40, 25}, std::nullopt},
        {"small.bmp", PixelSize{40, 25}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = fixture(c.file);
        EXPECT_EQ(image_pixel_size(bytes), c.pixels) << c.file;
        const auto dpi = image_dpi(bytes);
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value()) << c.file;
        if (dpi) {
            EXPECT_NEAR(dpi->horizontal, c.dpi->first, 0.05f) << c.file;
            EXPECT_NEAR(dpi->vertical, c.dpi->second, 0.05f) << c.file;
        }
    }
}

TEST(PictureHeaders, DamagedOrMisplacedHeaders) {
    std::vector<uint8_t> png = fixture("wide_96dpi.png");
    // Every cut of the file reads without running past its end.
    for (size_t n = 0; n < png.size(); ++n) {
        const std::span<const uint8_t> cut(png.data(), n);
        (void)image_pixel_size(cut);
        (void)image_dpi(cut);
    }
    for (const char* name : {"jfif_118dpcm.jpg", "small.gif", "small.bmp"}) {
        const std::vector<uint8_t> bytes = fixture(name);
        for (size_t n = 0; n < bytes.size(); ++n) (void)image_pixel_size(std::span<const uint8_t>(bytes.data(), n));
    }
    // The pHYs chunk (21 bytes at 128) moved after IDAT is not read.
    const std::string text(png.begin(), png.end());
    const size_t phys = text.find("pHYs") - 4;
    const size_t iend = text.find("IEND") - 4;
    std::vector<uint8_t> moved(png.begin(), png.begin() + phys);
    moved.insert(moved.end(), png.begin() + phys + 21, png.begin() + iend);
    moved.insert(moved.end(), png.begin() + phys, png.begin() + phys + 21);
    moved.insert(moved.end(), png.begin() + iend, png.end());
    ASSERT_EQ(moved.size(), png.size());
    EXPECT_EQ(image_pixel_size(moved), (PixelSize{200, 100}));
    EXPECT_FALSE(image_dpi(moved));
    EXPECT_FALSE(image_pixel_size(std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
}

TEST(PictureFitBox, CentredKeepingProportions) {
    struct Case { const char* file; float w; float h; FittedBox expected; };
    const Case cases[] = {
        {"wide_96dpi.png", 100, 100, {0, 25, 100, 50}},
        {"wide_192dpi.png", 100, 100, {0, 25, 100, 50}},
        {"wide_no_dpi.png", 400, 100, {100, 0, 200, 100}},
        {"wide_no_dpi.png", 0, 100, {-100, 0, 200, 100}},  // a zero box leaves the natural size
        {"small.gif", 80, 80, {0, 15, 80, 50}},
    };
    for (const Case& c : cases) {
        const FittedBox box = picture_fit_box(fixture(c.file), c.w, c.h);
        EXPECT_NEAR(box.x, c.expected.x, 0.05f) << c.file;
        EXPECT_NEAR(box.y, c.expected.y, 0.05f) << c.file;
        EXPECT_NEAR(box.width, c.expected.width, 0.05f) << c.file;
        EXPECT_NEAR(box.height, c.expected.height, 0.05f) << c.file;
    }
    // Unreadable bytes fill the box.
    const FittedBox box = picture_fit_box(std::vector<uint8_t>{1, 2, 3}, 30, 40);
    EXPECT_FLOAT_EQ(box.width, 30);
    EXPECT_FLOAT_EQ(box.height, 40);
    EXPECT_FLOAT_EQ(box.x, 0);
}

TEST(FormControlClamp, LimitsEverySetting) {
    struct Case { FormControlProps given; FormControlProps expected; };
    const Case cases[] = {
        {{70, -5, 50000, 0, 0, 0, 0, ControlKind::Scroll}, {70, 0, 30000, 1, 1, 1, 0, ControlKind::Scroll}},
        {{70, -5, 60, 0, 0, 0, 0, ControlKind::Scroll}, {60, 0, 60, 1, 1, 1, 0, ControlKind::Scroll}},
        {{-4, 10, 60, 5, 40000, -1, 1, ControlKind::Spin}, {10, 10, 60, 5, 30000, 100, 1, ControlKind::Spin}},
        {{40000, 80, 60, 40000, 5, 101, 0, ControlKind::List}, {30000, 60, 60, 30000, 5, 100, 0, ControlKind::List}},
        {{-3, 0, -10, 1, 10, 8, 0, ControlKind::Checkbox}, {0, 0, 0, 1, 10, 8, 0, ControlKind::Checkbox}},
    };
    for (const Case& c : cases) {
        FormControlProps props = c.given;
        form_control_clamp(props);
        EXPECT_EQ(props, c.expected) << props.value << " " << props.min << " " << props.max;
    }
}

TEST(NamedRecord, FoldsAsciiCaseOnly) {
    struct Named { std::string name; int n; };
    const std::vector<Named> records = {{"Other", 0}, {"Sales", 1}, {"sales", 2}, {"Été", 3}};
    struct Case { const char* text; int found; };
    const Case cases[] = {{"SALES", 1}, {"sales", 1}, {"Sales ", -1}, {"éTÉ", -1}, {"Été", 3}, {"ÉTÉ", -1}, {"", -1}};
    for (const Case& c : cases) {
        const Named* found = find_named_record_ci(records, c.text);
        EXPECT_EQ(found ? found->n : -1, c.found) << c.text;
    }
}

}  // namespace
}  // namespace zorv::sheet
