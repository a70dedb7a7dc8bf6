// The cell style record: defaults, whole-record equality used by interning,
// copying of style parts, and the rotation forms the writers use.
#include <gtest/gtest.h>

#include "sheet/format/number_format.h"
#include "sheet/style/cell_style.h"
#include "sheet/style/named_style.h"

namespace zorv::sheet {
namespace {

TEST(CellStyle, DefaultRecordAndTablePositionZero) {
    CellStyle built;
    built.number_format = make_shared_text("General");
    built.v_align = VAlign::Bottom;
    EXPECT_EQ(cell_style_default(), built);
    EXPECT_EQ(*cell_style_default().number_format, "General");
    EXPECT_FALSE(cell_style_default().unlocked);

    StyleTable table = style_table_new();
    ASSERT_EQ(table.styles.size(), 1u);
    ASSERT_EQ(table.formats.size(), 1u);
    EXPECT_TRUE(table.formats[0]->is_general);
    EXPECT_EQ(style_intern(table, cell_style_default()), 0u);
    EXPECT_EQ(table.styles.size(), 1u);
}

TEST(CellStyle, InterningFindsEqualRecordsByContent) {
    StyleTable table = style_table_new();
    CellStyle percent = cell_style_default();
    percent.number_format = make_shared_text("0%");
    const uint32_t first = style_intern(table, percent);
    EXPECT_EQ(first, 1u);
    CellStyle again = cell_style_default();
    again.number_format = make_shared_text("0%");  // another allocation, same text
    EXPECT_EQ(style_intern(table, again), first);
    EXPECT_EQ(table.styles.size(), 2u);
    EXPECT_EQ(table.formats.size(), 2u);
    EXPECT_FALSE(table.formats[1]->is_general);
    // Positions beyond the table read as style 0.
    EXPECT_EQ(style_table_get(table, 99), table.styles[0]);
    EXPECT_TRUE(style_table_format(table, 99).is_general);
}

TEST(CellStyle, EveryFieldTakesPartInEquality) {
    using Change = void (*)(CellStyle&);
    const Change changes[] = {
        [](CellStyle& s) { s.number_format = make_shared_text("0.00"); },
        [](CellStyle& s) { s.font_name = make_shared_text("Arial"); },
        [](CellStyle& s) { s.font_scheme = 2; },
        [](CellStyle& s) { s.font_size = 120; },
        [](CellStyle& s) { s.font_color = 0xFF0000; },
        [](CellStyle& s) { s.font_color_theme = ThemeColorRef{0, 4}; },
        [](CellStyle& s) { s.bold = true; },
        [](CellStyle& s) { s.italic = true; },
        [](CellStyle& s) { s.underline = true; },
        [](CellStyle& s) { s.strike = true; },
        [](CellStyle& s) { s.fill_color = 0x00FF00; },
        [](CellStyle& s) { s.fill_color_theme = ThemeColorRef{-2500, 1}; },
        [](CellStyle& s) { s.borders[BorderLeft].line = BorderLine::Thin; },
        [](CellStyle& s) { s.borders[BorderRight].color = 0x123456; },
        [](CellStyle& s) { s.border_color_themes[BorderBottom] = ThemeColorRef{0, 0}; },
        [](CellStyle& s) { s.h_align = HAlign::Right; },
        [](CellStyle& s) { s.v_align = VAlign::Top; },
        [](CellStyle& s) { s.wrap = true; },
        [](CellStyle& s) { s.indent = 1; },
        [](CellStyle& s) { s.rotation = -45; },
        [](CellStyle& s) { s.unlocked = true; },
        [](CellStyle& s) { s.formula_hidden = true; },
        [](CellStyle& s) { s.checkbox = true; },
        [](CellStyle& s) { s.style_name = make_shared_text("Good"); },
    };
    StyleTable table = style_table_new();
    uint32_t expected = 1;
    for (Change change : changes) {
        CellStyle style = cell_style_default();
        change(style);
        EXPECT_NE(style, cell_style_default()) << "change " << expected;
        EXPECT_EQ(style_intern(table, style), expected) << "change " << expected;
        ++expected;
    }
}

TEST(CellStyle, ApplyPartsCopiesOnlyChosenGroups) {
    CellStyle source = cell_style_default();
    source.number_format = make_shared_text("0.0");
    source.h_align = HAlign::Center;
    source.rotation = 30;
    source.bold = true;
    source.font_color = 0x112233;
    source.font_color_theme = ThemeColorRef{1000, 5};
    source.borders[BorderTop] = CellBorder{0x445566, BorderLine::Double};
    source.fill_color = 0xABCDEF;
    source.fill_color_theme = ThemeColorRef{0, 7};
    source.unlocked = true;
    source.checkbox = true;
    source.style_name = make_shared_text("Mine");

    {
        CellStyle target = cell_style_default();
        style_apply_parts(target, source, 0);
        EXPECT_EQ(target, cell_style_default());
    }
    {
        CellStyle target = cell_style_default();
        style_apply_parts(target, source, StylePartsAll);
        CellStyle expected = source;
        expected.checkbox = false;
        expected.style_name = nullptr;
        EXPECT_EQ(target, expected);
    }
    {
        CellStyle target = cell_style_default();
        style_apply_parts(target, source, StylePartFont);
        EXPECT_TRUE(target.bold);
        EXPECT_EQ(target.font_color, 0x112233u);
        EXPECT_EQ(target.font_color_theme, (ThemeColorRef{1000, 5}));
        EXPECT_FALSE(target.fill_color.has_value());
        EXPECT_EQ(*target.number_format, "General");
    }
    {
        CellStyle target = cell_style_default();
        style_apply_parts(target, source, StylePartFill);
        EXPECT_EQ(target.fill_color, 0xABCDEFu);
        EXPECT_EQ(target.fill_color_theme, (ThemeColorRef{0, 7}));
        EXPECT_FALSE(target.bold);
    }
}

TEST(CellStyle, NamedStyleFromFormat) {
    CellStyle format = cell_style_default();
    format.bold = true;
    format.style_name = make_shared_text("Heading 1");
    NamedCellStyle named = named_style_from_format("My style", format);
    EXPECT_EQ(*named.name, "My style");
    EXPECT_FALSE(named.builtin_id.has_value());
    EXPECT_EQ(named.parts_mask, 63);
    EXPECT_TRUE(named.style.bold);
    EXPECT_EQ(named.style.style_name, nullptr);
}

TEST(CellStyle, RotationInFileForms) {
    struct Case { int16_t rotation; int xlsx; int ods; };
    const Case cases[] = {
        {0, 0, 0}, {45, 45, 45}, {90, 90, 90}, {120, 90, 120}, {-45, 135, 315},
        {-90, 180, 270}, {-120, 180, 240}, {255, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(style_rotation_xlsx(c.rotation), c.xlsx) << c.rotation;
        EXPECT_EQ(style_rotation_ods(c.rotation), c.ods) << c.rotation;
    }
}

TEST(CellStyle, BorderLineNames) {
    EXPECT_STREQ(border_line_name(BorderLine::Hair), "hair");
    EXPECT_STREQ(border_line_name(BorderLine::Double), "double");
    EXPECT_STREQ(border_line_name(BorderLine::None), "");
}

}  // namespace
}  // namespace zorv::sheet
