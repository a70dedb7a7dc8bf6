// The style table after a theme change or a load: style 0 follows the Normal
// named style and colours taken from the old theme follow the new one.
#include "sheet/workbook/style_refresh.h"

#include <gtest/gtest.h>

#include "sheet/format/number_format.h"
#include "sheet/style/color_lightness.h"
#include "sheet/workbook/edit.h"

namespace zorv::sheet {
namespace {

constexpr uint8_t kAccent1 = 4;

CellStyle filled(uint32_t color, std::optional<ThemeColorRef> ref) {
    CellStyle style = cell_style_default();
    style.fill_color = color;
    style.fill_color_theme = ref;
    return style;
}

Theme with_accent1(const Theme& theme, uint32_t color) {
    Theme changed = theme;
    changed.colors[kAccent1] = color;
    return changed;
}

// Changes the theme the way the workbook edits do.
void change_theme(Workbook& workbook, const Theme& theme) {
    CellStyleCollection collection{workbook.named_styles, theme};
    ASSERT_TRUE(workbook_edit(workbook, UndoStep(CellStyles{Box<CellStyleCollection>(std::move(collection))}),
                              "undo.theme")
                    .ok());
}

TEST(StyleRefresh, ThemeColoursFollowTheNewTheme) {
    Workbook workbook = workbook_new_default();
    const Theme old_theme = workbook.theme;
    const ThemeColorRef accent_40{4000, kAccent1};
    const uint32_t from_theme =
        style_intern(workbook.styles, filled(color_adjust_lightness(old_theme.colors[kAccent1], 0.4), accent_40));
    const uint32_t set_by_hand = style_intern(workbook.styles, filled(0x123456, accent_40));
    CellStyle font = cell_style_default();
    font.font_color = old_theme.colors[kAccent1];
    font.font_color_theme = ThemeColorRef{0, kAccent1};
    font.borders[BorderTop] = CellBorder{old_theme.colors[kAccent1], BorderLine::Thin};
    font.border_color_themes[BorderTop] = ThemeColorRef{0, kAccent1};
    const uint32_t font_style = style_intern(workbook.styles, font);
    const auto font_format = workbook.styles.formats[font_style];

    change_theme(workbook, with_accent1(old_theme, 0x00AA00));
    const StyleTable& table = workbook.styles;
    EXPECT_EQ(table.styles[from_theme].fill_color, color_adjust_lightness(0x00AA00, 0.4));
    EXPECT_EQ(table.styles[set_by_hand].fill_color, 0x123456u);
    EXPECT_EQ(table.styles[font_style].font_color, 0x00AA00u);
    EXPECT_EQ(table.styles[font_style].borders[BorderTop].color, 0x00AA00u);
    EXPECT_EQ(table.formats[font_style], font_format);  // only colours changed: not recompiled
    EXPECT_EQ(table.index.at(table.styles[from_theme]), from_theme);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook.styles.styles[from_theme].fill_color, color_adjust_lightness(old_theme.colors[kAccent1], 0.4));
}

TEST(StyleRefresh, StylesThatBecomeEqualKeepBothPositions) {
    Workbook workbook = workbook_new_default();
    const Theme old_theme = workbook.theme;
    const ThemeColorRef accent{0, kAccent1};
    const uint32_t first = style_intern(workbook.styles, filled(old_theme.colors[kAccent1], accent));
    const uint32_t second = style_intern(workbook.styles, filled(0x00AA00, accent));
    const size_t count = workbook.styles.styles.size();
    change_theme(workbook, with_accent1(old_theme, 0x00AA00));
    EXPECT_EQ(workbook.styles.styles.size(), count);
    EXPECT_EQ(workbook.styles.styles[first], workbook.styles.styles[second]);
    EXPECT_EQ(style_intern(workbook.styles, filled(0x00AA00, accent)), first);
}

TEST(StyleRefresh, DefaultStyleFollowsTheNormalStyle) {
    Workbook workbook = workbook_new_default();
    NamedCellStyle& normal = workbook.named_styles[0];
    ASSERT_EQ(normal.builtin_id, std::optional<uint16_t>(0));
    normal.style.number_format = make_shared_text("0.00");
    normal.style.bold = true;
    normal.style.style_name = make_shared_text("Normal");
    style_table_refresh(workbook, workbook.theme);
    const CellStyle& base = workbook.styles.styles[0];
    EXPECT_TRUE(base.bold);
    EXPECT_EQ(*base.number_format, "0.00");
    EXPECT_EQ(base.style_name, nullptr);
    EXPECT_EQ(workbook.styles.formats[0]->sections.size(), number_format_compile("0.00").sections.size());
    EXPECT_EQ(workbook.styles.index.at(base), 0u);

    // Refreshing again changes nothing.
    const CellStyle again = workbook.styles.styles[0];
    style_table_refresh(workbook, workbook.theme);
    EXPECT_EQ(workbook.styles.styles[0], again);
}

TEST(StyleRefresh, WithoutNormalStyleTheDefaultStyleStays) {
    Workbook workbook = workbook_new_default();
    workbook.named_styles.clear();
    CellStyle base = workbook.styles.styles[0];
    base.fill_color = workbook.theme.colors[kAccent1];
    base.fill_color_theme = ThemeColorRef{0, kAccent1};
    workbook.styles.styles[0] = base;
    style_table_reindex(workbook.styles);
    CellStyle bold = filled(workbook.theme.colors[kAccent1], ThemeColorRef{0, kAccent1});
    bold.bold = true;
    const uint32_t other = style_intern(workbook.styles, bold);
    ASSERT_NE(other, 0u);
    const Theme old_theme = workbook.theme;
    workbook.theme = with_accent1(old_theme, 0x0000CC);
    style_table_refresh(workbook, old_theme);
    EXPECT_EQ(workbook.styles.styles[0], base);
    EXPECT_EQ(workbook.styles.styles[other].fill_color, 0x0000CCu);
}

TEST(StyleRefresh, ThemeSlotsBeyondTheTableCountAsBlack) {
    Workbook workbook = workbook_new_default();
    const uint32_t odd = style_intern(workbook.styles, filled(0x000000, ThemeColorRef{0, 12}));
    const Theme old_theme = workbook.theme;
    workbook.theme = with_accent1(old_theme, 0x0000CC);
    style_table_refresh(workbook, old_theme);
    EXPECT_EQ(workbook.styles.styles[odd].fill_color, 0u);
}

}  // namespace
}  // namespace zorv::sheet
