// The styles part as written: positional cell xfs, built-in and custom number
// format ids, shared font/fill/border fragments and apply bits against parents.
#include "io/xlsx/styles_write.h"

#include <gtest/gtest.h>

namespace zorv::io {
namespace {

std::string between(const std::string& xml, const std::string& open, const std::string& close) {
    const auto begin = xml.find(open);
    if (begin == std::string::npos) return "<absent>";
    const auto end = xml.find(close, begin);
    return xml.substr(begin, end + close.size() - begin);
}

TEST(XlsxStylesWrite, NewWorkbookWritesNormalAndOneXfPerStyle) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    const std::string xml = write_xlsx_styles(workbook);
    EXPECT_EQ(xml.find("<numFmts"), std::string::npos);
    EXPECT_EQ(xml.find("<dxfs"), std::string::npos);
    EXPECT_NE(xml.find("<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"),
              std::string::npos);
    EXPECT_EQ(between(xml, "<cellStyleXfs", "</cellStyleXfs>"),
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    EXPECT_EQ(between(xml, "<cellXfs", "</cellXfs>"),
              "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>");
    EXPECT_EQ(between(xml, "<cellStyles", "</cellStyles>"),
              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
}

TEST(XlsxStylesWrite, NumberFormatIdsAndSharedFragments) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    const auto with_code = [&](const char* code, bool bold = false) {
        sheet::CellStyle style = sheet::cell_style_default();
        style.number_format = sheet::make_shared_text(code);
        style.bold = bold;
        return sheet::style_intern(workbook.styles, style);
    };
    with_code("0.00");
    with_code("dd/mm/yyyy");
    with_code("#,##0.00 \"€\"");
    with_code("dd/mm/yyyy", true);
    const std::string xml = write_xlsx_styles(workbook);
    EXPECT_EQ(between(xml, "<numFmts", "</numFmts>"),
              "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
              "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00 &quot;€&quot;\"/></numFmts>");
    const std::string cells = between(xml, "<cellXfs", "</cellXfs>");
    EXPECT_NE(cells.find("<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"),
              std::string::npos) << cells;
    EXPECT_NE(cells.find("<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"),
              std::string::npos) << cells;
    EXPECT_NE(cells.find("<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
                         "applyFont=\"1\"/>"),
              std::string::npos) << cells;
    EXPECT_NE(xml.find("<fonts count=\"2\">"), std::string::npos);
}

TEST(XlsxStylesWrite, FillBorderAlignmentAndProtection) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::CellStyle style = sheet::cell_style_default();
    style.fill_color = 0xFF0000;
    style.borders[sheet::BorderTop] = {0x00FF00, sheet::BorderLine::Thin};
    style.borders[sheet::BorderLeft] = {std::nullopt, sheet::BorderLine::Double};
    style.h_align = sheet::HAlign::Center;
    style.v_align = sheet::VAlign::Middle;
    style.wrap = true;
    style.rotation = -30;
    style.unlocked = true;
    sheet::style_intern(workbook.styles, style);
    const std::string xml = write_xlsx_styles(workbook);
    EXPECT_NE(xml.find("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/><bgColor indexed=\"64\"/>"
                       "</patternFill></fill>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<border><left style=\"double\"><color auto=\"1\"/></left><right/>"
                       "<top style=\"thin\"><color rgb=\"FF00FF00\"/></top><bottom/><diagonal/></border>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFill=\"1\" "
                       "applyBorder=\"1\" applyAlignment=\"1\" applyProtection=\"1\"><alignment horizontal=\"center\" "
                       "textRotation=\"120\" vertical=\"center\" wrapText=\"1\"/><protection locked=\"0\" hidden=\"0\"/></xf>"),
              std::string::npos) << xml;
}

TEST(XlsxStylesWrite, CellStylesCompareWithTheirParentNamedStyle) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::CellStyle base = sheet::cell_style_default();
    base.bold = true;
    sheet::NamedCellStyle mine = sheet::named_style_from_format("Mine", base);
    mine.parts_mask = sheet::StylePartNumber | sheet::StylePartFont;
    workbook.named_styles.push_back(mine);
    sheet::CellStyle derived = base;
    derived.style_name = sheet::make_shared_text("Mine");
    derived.italic = true;
    sheet::style_intern(workbook.styles, derived);
    sheet::CellStyle orphan = sheet::cell_style_default();
    orphan.style_name = sheet::make_shared_text("Nowhere");
    orphan.number_format = sheet::make_shared_text("0%");
    sheet::style_intern(workbook.styles, orphan);
    const std::string xml = write_xlsx_styles(workbook);
    const std::string style_xfs = between(xml, "<cellStyleXfs", "</cellStyleXfs>");
    EXPECT_NE(style_xfs.find("<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" applyFill=\"0\" applyBorder=\"0\" "
                             "applyAlignment=\"0\" applyProtection=\"0\"/>"),
              std::string::npos) << style_xfs;
    const std::string cells = between(xml, "<cellXfs", "</cellXfs>");
    EXPECT_NE(cells.find("xfId=\"1\" applyFont=\"1\"/>"), std::string::npos) << cells;
    EXPECT_NE(cells.find("<xf numFmtId=\"9\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"),
              std::string::npos) << cells;
    EXPECT_NE(xml.find("<cellStyle name=\"Mine\" xfId=\"1\"/>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace zorv::io
