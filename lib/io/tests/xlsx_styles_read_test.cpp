// The styles part reader, the format-id and colour rules, and the check-box
// and differential-format readers that run beside it.
#include <gtest/gtest.h>

#include <string>

#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/read/checkbox_dxf.h"
#include "io/xlsx/styles_read.h"

namespace zorv::io {
namespace {

const sheet::CellStyle& style_of(const sheet::Workbook& workbook, const XlsxStyleMap& map, std::size_t xf) {
    return sheet::style_table_get(workbook.styles, map.at(xf));
}

TEST(XlsxStyles, CellFormatsFromTheTables) {
    const std::string text =
        "\xEF\xBB\xBF<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
        R"(<fonts><font><sz val="11"/><name val="Calibri"/></font><font><b/><i val="0"/><u val="double"/><sz val="10.95"/>)"
        R"(<color rgb="FFFF0000"/><name val="Calibri"/></font><font><name val="Calibri"/><scheme val="major"/><color rgb="FF000000"/></font>)"
        R"(<font><name val="Arial"/><sz val="0"/></font></fonts>)"
        R"(<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"><fgColor rgb="FF00FF00"/></patternFill></fill>)"
        R"(<fill><patternFill patternType="solid"><fgColor rgb="FF00FF00"/></patternFill></fill></fills>)"
        R"(<borders><border/><border><left style="thin"/><color rgb="FFFF0000"/><top><color rgb="FFFF0000"/></top>)"
        R"(<bottom style="mediumDashDot"><color rgb="FF0000FF"/></bottom><right style="weird"/></border></borders>)"
        R"(<cellStyleXfs><xf numFmtId="0" fontId="0"/></cellStyleXfs>)"
        R"(<cellXfs><xf numFmtId="0" fontId="0"/><xf numFmtId="164" fontId="1" fillId="2" borderId="1"/>)"
        R"(<xf numFmtId="30" fontId="2" fillId="1"><alignment horizontal="centerContinuous" vertical="top" indent="40" textRotation="135" wrapText="1"/>)"
        R"(<protection locked="0" hidden="true"/></xf><xf numFmtId="5" fontId="3"/><xf fontId="9"><alignment textRotation="200"/></xf></cellXfs></styleSheet>)";
    sheet::Workbook workbook = sheet::workbook_new();
    const XlsxStyleMap map = read_xlsx_styles(text, workbook, sheet::theme_preset(0), {});
    ASSERT_EQ(map.size(), 5u);
    EXPECT_EQ(map[0], 0u);  // equal to the default style
    const sheet::CellStyle& rich = style_of(workbook, map, 1);
    EXPECT_EQ(*rich.number_format, "0.000");
    EXPECT_TRUE(rich.bold);
    EXPECT_FALSE(rich.italic);
    EXPECT_TRUE(rich.underline);
    EXPECT_EQ(rich.font_size, 110);
    EXPECT_FALSE(rich.font_name);  // same name as font 0
    EXPECT_EQ(rich.font_color, std::optional<std::uint32_t>(0xFF0000));
    EXPECT_EQ(rich.fill_color, std::optional<std::uint32_t>(0x00FF00));
    EXPECT_EQ(rich.borders[sheet::BorderLeft].line, sheet::BorderLine::Thin);
    EXPECT_FALSE(rich.borders[sheet::BorderLeft].color);  // colour outside the side element
    EXPECT_FALSE(rich.borders[sheet::BorderTop].color);   // side without a style
    EXPECT_EQ(rich.borders[sheet::BorderBottom].line, sheet::BorderLine::Dashed);
    EXPECT_EQ(rich.borders[sheet::BorderBottom].color, std::optional<std::uint32_t>(0x0000FF));
    EXPECT_EQ(rich.borders[sheet::BorderRight].line, sheet::BorderLine::Thin);
    const sheet::CellStyle& aligned = style_of(workbook, map, 2);
    EXPECT_EQ(*aligned.number_format, "General");
    EXPECT_EQ(aligned.font_scheme, 1);  // major keeps the name
    ASSERT_TRUE(aligned.font_name);
    EXPECT_FALSE(aligned.font_color);  // black is automatic
    EXPECT_FALSE(aligned.fill_color);  // not a solid pattern
    EXPECT_EQ(aligned.h_align, sheet::HAlign::Center);
    EXPECT_EQ(aligned.v_align, sheet::VAlign::Top);
    EXPECT_EQ(aligned.indent, 15);
    EXPECT_EQ(aligned.rotation, -45);
    EXPECT_TRUE(aligned.wrap);
    EXPECT_TRUE(aligned.unlocked);
    EXPECT_TRUE(aligned.formula_hidden);
    const sheet::CellStyle& arial = style_of(workbook, map, 3);
    EXPECT_EQ(*arial.number_format, "#,##0 \"\xE2\x82\xAC\";-#,##0 \"\xE2\x82\xAC\"");
    EXPECT_EQ(*arial.font_name, "Arial");
    EXPECT_EQ(arial.font_size, 0);
    EXPECT_EQ(style_of(workbook, map, 4).rotation, 0);
}

TEST(XlsxStyles, NamedStylesAndCheckBoxes) {
    const std::string text =
        R"(<styleSheet><fonts><font/><font><b/></font></fonts><cellStyleXfs><xf fontId="0"/><xf fontId="1" applyFont="0" applyFill="no"/></cellStyleXfs>)"
        R"(<cellXfs><xf xfId="1"><extLst><ext><xfpb:xfComplement i=" 0 "/></ext></extLst></xf><xf xfId="0"/></cellXfs>)"
        R"(<cellStyles><cellStyle name="Normal" xfId="0" builtinId="0"/><cellStyle name="Mine" xfId="1"/><cellStyle name="Other" xfId="1"/>)"
        R"(<cellStyle name="RowLevel_1" xfId="1" builtinId="1"/></cellStyles></styleSheet>)";
    sheet::Workbook workbook = sheet::workbook_new();
    const std::size_t builtins = sheet::builtin_cell_styles(workbook.theme, workbook.number_locale).size();
    const XlsxStyleMap map = read_xlsx_styles(text, workbook, sheet::theme_preset(0), {0});
    const sheet::CellStyle& first = style_of(workbook, map, 0);
    EXPECT_TRUE(first.checkbox);
    ASSERT_TRUE(first.style_name);
    EXPECT_EQ(*first.style_name, "Mine");  // the first style naming the xf wins
    EXPECT_FALSE(style_of(workbook, map, 1).style_name);  // Normal gives no parent
    const sheet::NamedCellStyle* mine = sheet::named_style_find(workbook.named_styles, "Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->parts_mask, sheet::StylePartsAll & ~sheet::StylePartFont);
    EXPECT_EQ(workbook.named_styles.size(), builtins + 2);  // Mine and Other
    EXPECT_FALSE(sheet::named_style_find(workbook.named_styles, "RowLevel_1"));
}

TEST(XlsxNumberFormats, IdsAndColours) {
    const std::unordered_map<std::uint32_t, std::string> codes = {{14, "d.m.yy"}};
    sheet::NumberLocale month_first = sheet::number_locale_dot();
    EXPECT_EQ(numfmt_code_for_id(14, {}, month_first), "mm/dd/yyyy");
    EXPECT_EQ(numfmt_code_for_id(14, codes, month_first), "d.m.yy");
    EXPECT_EQ(numfmt_code_for_id(30, {}, month_first), "General");
    EXPECT_EQ(numfmt_code_for_id(49, {}, month_first), "@");
    const sheet::Theme theme = sheet::theme_preset(0);
    struct Case {
        const char* attrs;
        XlsxColorKind kind;
        std::uint32_t rgb;
    };
    constexpr XlsxColorKind kRgb = XlsxColorKind::Explicit, kTheme = XlsxColorKind::Theme, kNone = XlsxColorKind::None;
    const Case cases[] = {
        {R"( rgb="FF00FF00")", kRgb, 0x00FF00}, {R"( rgb="#00ff00")", kRgb, 0x00FF00}, {R"( rgb="12345")", kNone, 0},
        {R"( theme="12")", kNone, 0}, {R"( theme="0")", kTheme, theme.colors[1] & 0xFFFFFF}, {R"( indexed="8")", kNone, 0},
    };
    for (const Case& c : cases) {
        const StyleColor color = read_color_element(c.attrs, theme);
        EXPECT_EQ(color.kind, c.kind) << c.attrs;
        if (c.kind != kNone) {
            EXPECT_EQ(color.rgb, c.rgb) << c.attrs;
        }
    }
    EXPECT_EQ(read_color_element(R"( theme="4" tint="1.7")", theme).tint, 10000);
    EXPECT_EQ(write_color_attrs(theme.colors[1] & 0xFFFFFF, sheet::ThemeColorRef{0, 1}, theme), "theme=\"0\"");
    EXPECT_EQ(write_color_attrs(0x00FF00, std::nullopt, theme), "rgb=\"FF00FF00\"");
}

TEST(XlsxCheckboxes, BagChainsGiveComplements) {
    const std::string bags =
        R"(<FeaturePropertyBags><bag type="Checkbox"/><bag type="XFControls"><bagId k="CellControl">0</bagId></bag>)"
        R"(<bag type="XFComplement"><bagId k="XFControls">1</bagId></bag><bag type="XFComplements"><a k="MappedFeaturePropertyBags">)"
        R"(<bagId>%s</bagId><bagId> 2 </bagId><bagId>-3</bagId></a></bag></FeaturePropertyBags>)";
    auto with_first = [&](const char* first) {
        std::string text = bags;
        text.replace(text.find("%s"), 2, first);
        return parse_feature_property_bags(text);
    };
    EXPECT_EQ(with_first("2"), (CheckboxComplements{0, 1}));
    EXPECT_EQ(with_first("1"), (CheckboxComplements{1}));  // the first points to a bag of another type
}

TEST(XlsxDxf, DifferentialFormats) {
    const auto list = read_dxf_formats(
        R"(<styleSheet><dxfs count="3"><dxf><font><b val="0"/><i/></font><fill><patternFill><fgColor rgb="FFFF0000"/><bgColor rgb="FF00FF00"/></patternFill></fill></dxf>)"
        R"(<dxf/><dxf><fill><patternFill><bgColor rgb="FF00FF00"/><fgColor rgb="FFFF0000"/></patternFill></fill><font><color theme="1"/></font></dxf></dxfs></styleSheet>)");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].bold, 0);
    EXPECT_EQ(list[0].italic, 1);
    EXPECT_EQ(list[0].underline, 2);
    EXPECT_EQ(list[0].fill_color, 0x00FF00u);
    EXPECT_EQ(list[1].has_fill_color, 0u);
    EXPECT_EQ(list[2].fill_color, 0x00FF00u);
    EXPECT_EQ(list[2].has_font_color, 0u);
    EXPECT_TRUE(read_dxf_formats("<styleSheet/>").empty());
}

}  // namespace
}  // namespace zorv::io
