// The model side of the sheet view's cell routines: filter item texts,
// suggested conditional-format values, cell text extents through a measurer,
// link clicks, tracer arrows and the format painter's slot.
#include <gtest/gtest.h>

#include "sheet/access/view_cell_readers.h"
#include "sheet/column/sheet.h"
#include "sheet/value/number_locale.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

TEST(ViewCellReaders, FilterItemTexts) {
    Workbook workbook = dot_workbook();
    EXPECT_EQ(filter_item_text(workbook, "apples", false), "apples");
    EXPECT_EQ(filter_item_text(workbook, "45443", true), "05/31/2024");
    EXPECT_EQ(filter_item_text(workbook, "1234.5", false), "1234.5");
    EXPECT_EQ(filter_item_text(workbook, "12abc", true), "12abc");
    workbook.number_locale = number_locale_comma();
    EXPECT_EQ(filter_item_text(workbook, "45443", true), "31/05/2024");
    EXPECT_EQ(filter_item_text(workbook, "1234.5", false), "1234,5");
    workbook.number_locale.date_order = 2;
    workbook.number_locale.date_separator = '-';
    EXPECT_EQ(filter_item_text(workbook, "45443.75", true), "2024-05-31");
}

TEST(ViewCellReaders, ConditionalFormatSuggestions) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "1");
    put(workbook, "A2", "2");
    put(workbook, "B1", "3");
    put(workbook, "B2", "10");
    put(workbook, "C1", "text");
    const CellRange all = *parse_range_ref("A1:D10");
    EXPECT_EQ(cf_prefill_values(workbook, 0, all, CfPrefillRule::Between), (std::vector<std::string>{"3.25", "7.75"}));
    EXPECT_EQ(cf_prefill_values(workbook, 0, all, CfPrefillRule::Greater), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(cf_prefill_values(workbook, 0, *parse_range_ref("E1:F5"), CfPrefillRule::Less).empty());
    EXPECT_TRUE(cf_prefill_values(workbook, 0, *parse_range_ref("C1"), CfPrefillRule::Less).empty());

    put(workbook, "ALL1000", "1");  // used area 1,000 by 1,000
    EXPECT_TRUE(cf_prefill_values(workbook, 0, *parse_range_ref("A1:ALL1000"), CfPrefillRule::Equal).empty());
    EXPECT_EQ(cf_prefill_values(workbook, 0, *parse_range_ref("A1:ALL999"), CfPrefillRule::Equal),
              (std::vector<std::string>{"4"}));
    put(workbook, "A3", "0.005");
    EXPECT_EQ(cf_prefill_values(workbook, 0, *parse_range_ref("A3"), CfPrefillRule::Equal),
              (std::vector<std::string>{"0.01"}));  // halves round away from zero
}

TEST(ViewCellReaders, CellTextExtentThroughTheMeasurer) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "hello");
    CellStyle indented = cell_style_default();
    indented.indent = 2;
    indented.font_size = 200;
    indented.bold = true;
    const std::uint32_t style = style_intern(workbook.styles, indented);
    std::vector<TextFont> fonts;
    std::vector<std::optional<float>> wraps;
    const TextMeasure measure = [&](std::string_view text, const TextFont& font, std::optional<float> wrap) {
        fonts.push_back(font);
        wraps.push_back(wrap);
        return TextExtent{static_cast<float>(text.size()) * 10, font.size_px};
    };
    EXPECT_EQ(cell_text_extent(workbook, 0, 0, 0, 0, false, 0, measure), (TextExtent{50, 14.663f}));
    const TextExtent wide = cell_text_extent(workbook, 0, 0, 0, style, true, 30, measure);
    EXPECT_FLOAT_EQ(wide.width, 50 + 24);
    EXPECT_FLOAT_EQ(wide.height, 20 * 1.333f);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_TRUE(fonts[1].bold);
    EXPECT_EQ(fonts[1].color, 0x202020u);
    EXPECT_EQ(wraps, (std::vector<std::optional<float>>{std::nullopt, 30.0f}));
    EXPECT_EQ(cell_text_extent(workbook, 0, 5, 5, style, false, 0, measure), (TextExtent{0, 0}));
}

TEST(ViewCellReaders, LinksFollowOnlyWithTheCommandKey) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "site");
    CellEntry* entry = sheet_get_cell_mut(workbook.sheets[0], 0, 0);
    CellExtra extra;
    extra.link = CellLink{"#Sheet1!B2", ""};
    cell_entry_set_extra(*entry, extra);
    put(workbook, "A2", "plain");
    EXPECT_EQ(link_to_follow(workbook, 0, 0, 0, false), nullptr);
    const CellLink* link = link_to_follow(workbook, 0, 0, 0, true);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->address, "#Sheet1!B2");
    EXPECT_EQ(link_to_follow(workbook, 0, 1, 0, true), nullptr);
    EXPECT_EQ(link_to_follow(workbook, 0, 9, 9, true), nullptr);
    EXPECT_EQ(link_to_follow(workbook, 4, 0, 0, true), nullptr);
}

TEST(ViewCellReaders, TracerArrowsAreListedOnce) {
    std::vector<TracerArrow> arrows;
    const TracerArrow arrow{0, CellRange{0, 0, 0, 0}, CellRange{1, 1, 1, 1}, ArrowKind::Precedent};
    arrow_add(arrows, arrow);
    arrow_add(arrows, arrow);
    TracerArrow other = arrow;
    other.kind = ArrowKind::Dependent;
    arrow_add(arrows, other);
    other.source.reset();
    arrow_add(arrows, other);
    EXPECT_EQ(arrows.size(), 3u);
}

TEST(ViewCellReaders, FormatBrushReplacesAndReleases) {
    auto first = std::make_shared<const int>(1);
    std::weak_ptr<const int> watch = first;
    const std::uint64_t g1 = format_brush_set(std::move(first), 1);
    const std::uint64_t g2 = format_brush_set(std::make_shared<const int>(2), 2);
    EXPECT_EQ(g2, g1 + 1);
    EXPECT_TRUE(watch.expired());
    const FormatBrush brush = format_brush_get();
    EXPECT_EQ(brush.kind, 2);
    EXPECT_EQ(brush.generation, g2);
    EXPECT_EQ(*static_cast<const int*>(brush.formatting.get()), 2);
}

}  // namespace
}  // namespace zorv::sheet
