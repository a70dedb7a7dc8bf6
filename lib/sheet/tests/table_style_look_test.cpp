// Looks of built-in table and pivot styles: name parsing, tints, and the
// colours, lines and boldness of header, data, stripe and total cells.
#include "sheet/column/table_style_look.h"

#include <gtest/gtest.h>

namespace zorv::sheet {
namespace {

TEST(TableStyleLook, NamesParse) {
    struct Case {
        const char* name;
        std::optional<TableStyleRef> expected;
    };
    const Case cases[] = {
        {"TableStyleMedium2", TableStyleRef{TableStyleFamily::Medium, 2}},
        {"TableStyleLight+5", TableStyleRef{TableStyleFamily::Light, 5}},
        {"TableStyleLight05", TableStyleRef{TableStyleFamily::Light, 5}},
        {"TableStyleDark11", TableStyleRef{TableStyleFamily::Dark, 11}},
        {"TableStyleLight0", std::nullopt},
        {"TableStyleLight22", std::nullopt},
        {"TableStyleDark12", std::nullopt},
        {"tablestylelight1", std::nullopt},
        {"TableStyleMedium", std::nullopt},
        {"TableStyleMedium4294967297", std::nullopt},
        {"TableStyleMedium2 ", std::nullopt},
        {"MyStyle", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(table_style_parse(c.name), c.expected) << c.name;
}

TEST(TableStyleLook, Tints) {
    EXPECT_EQ(color_tint(0x4472C4, 0.8f), (218u << 16) | (227u << 8) | 243u);
    EXPECT_EQ(color_tint(0x4472C4, -0.4f), (41u << 16) | (68u << 8) | 118u);
    EXPECT_EQ(color_tint(0x4472C4, 0.0f), 0x4472C4u);
}

SheetTable medium2() {
    SheetTable table;
    table.range = CellRange{2, 1, 7, 4};  // B3:E8
    table.style_name = make_shared_text("TableStyleMedium2");
    table.banded_rows = true;
    return table;
}

TEST(TableStyleLook, MediumTwoHeaderStripesAndLines) {
    const SheetTable table = medium2();
    const auto header = table_cell_format(table, 2, 2);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->has_fill && header->fill == 0x4472C4u);
    EXPECT_TRUE(header->has_font_color && header->font_color == 0xFFFFFFu);
    EXPECT_TRUE(header->bold);
    EXPECT_EQ(header->borders[BorderTop].presence, 2u);
    EXPECT_EQ(header->borders[BorderBottom].presence, 2u);

    const uint32_t border = color_tint(0x4472C4, 0.4f);
    const auto first = table_cell_format(table, 3, 2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->has_fill && first->fill == color_tint(0x4472C4, 0.8f));
    EXPECT_FALSE(first->bold);
    EXPECT_EQ(first->borders[BorderTop], (TableBorderLook{1, border, BorderLine::Thin}));
    EXPECT_EQ(first->borders[BorderBottom], (TableBorderLook{1, border, BorderLine::Thin}));
    const auto second = table_cell_format(table, 4, 2);
    EXPECT_FALSE(second->has_fill);
    EXPECT_EQ(second->borders[BorderTop].presence, 1u);
    EXPECT_EQ(table_cell_format(table, 4, 1)->borders[BorderLeft].presence, 1u);
    EXPECT_EQ(table_cell_format(table, 4, 2)->borders[BorderLeft].presence, 2u);

    EXPECT_FALSE(table_cell_format(table, 4, 5));  // one column right of the table
    EXPECT_FALSE(table_cell_format(table, 1, 2));
    SheetTable custom = table;
    custom.style_name = make_shared_text("TableStyleLight22");
    EXPECT_FALSE(table_cell_format(custom, 3, 2));
}

TEST(TableStyleLook, TotalRowsHaveADoubleTopLine) {
    for (const char* name : {"TableStyleLight1", "TableStyleLight9", "TableStyleLight16", "TableStyleMedium2",
                             "TableStyleMedium9", "TableStyleMedium16", "TableStyleMedium23", "TableStyleDark2",
                             "TableStyleDark9"}) {
        SheetTable table = medium2();
        table.style_name = make_shared_text(name);
        table.totals_row_shown = true;
        const auto total = table_cell_format(table, 7, 2);
        ASSERT_TRUE(total) << name;
        EXPECT_TRUE(total->bold) << name;
        EXPECT_EQ(total->borders[BorderTop].presence, 1u) << name;
        const BorderLine expected = std::string_view(name) == "TableStyleMedium9" ? BorderLine::Thin : BorderLine::Double;
        EXPECT_EQ(total->borders[BorderTop].line, expected) << name;
    }
}

TEST(TableStyleLook, StripesWithoutHeaderAndBandedColumns) {
    SheetTable table = medium2();
    table.header_row_shown = false;
    EXPECT_TRUE(table_cell_format(table, 2, 2)->has_fill);  // first row is the first data row
    EXPECT_FALSE(table_cell_format(table, 3, 2)->has_fill);

    table.banded_rows = false;
    table.banded_columns = true;
    EXPECT_TRUE(table_cell_format(table, 3, 1)->has_fill);
    EXPECT_FALSE(table_cell_format(table, 3, 2)->has_fill);
}

TEST(TableStyleLook, DarkStylesUseWhiteText) {
    SheetTable table = medium2();
    table.style_name = make_shared_text("TableStyleDark1");
    const auto header = table_cell_format(table, 2, 2);
    EXPECT_EQ(header->fill, 0x000000u);
    EXPECT_EQ(header->borders[BorderBottom], (TableBorderLook{1, 0xFFFFFF, BorderLine::Medium}));
    const auto plain = table_cell_format(table, 4, 2);
    EXPECT_EQ(plain->fill, 0x404040u);
    EXPECT_EQ(plain->font_color, 0xFFFFFFu);
    EXPECT_FALSE(plain->bold);
    EXPECT_EQ(table_cell_format(table, 3, 2)->fill, color_tint(0x404040, -0.2f));
}

TEST(TableStyleLook, PivotLooks) {
    const uint32_t light_blue = (218u << 16) | (227u << 8) | 243u;
    for (const char* name : {"PivotStyleLight16", "NoSuchStyle", "PivotStyleDark29"}) {
        const PivotCellLook look = pivot_cell_look(name, 3);
        EXPECT_TRUE(look.has_fill && look.fill == light_blue) << name;
        EXPECT_TRUE(look.bold) << name;
        EXPECT_EQ(pivot_cell_look(name, 0), PivotCellLook{}) << name;
    }
    const PivotCellLook medium = pivot_cell_look("PivotStyleMedium9", 3);
    EXPECT_EQ(medium.fill, (51u << 16) | (86u << 8) | 147u);
    EXPECT_TRUE(medium.has_font_color && medium.font_color == 0xFFFFFFu && medium.bold);
    EXPECT_TRUE(pivot_cell_look("PivotStyleDark3", 1).bold);
    EXPECT_EQ(pivot_cell_look("PivotStyleDark2", 3).fill, 0x223962u);  // 0x4472C4 halved
    EXPECT_EQ(pivot_cell_look("PivotStyleLight2", 9).line1_color, 0x4472C4u);
}

}  // namespace
}  // namespace zorv::sheet
