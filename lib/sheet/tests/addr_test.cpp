// Cell addresses and A1 texts: letters, readers, writers, range lists,
// sheet-name quoting and the editor's $-cycling.
#include "sheet/addr/addr.h"

#include <gtest/gtest.h>

#include "sheet/formula/ref_expr_range.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {
namespace {

using RowCol = std::pair<std::uint32_t, std::uint32_t>;

TEST(ColumnLetters, BijectiveBase26BothWays) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {18278, "AAAA"}, {475253, "ZZZZ"}};
    for (auto [col, letters] : cases) {
        EXPECT_EQ(column_letters(col), letters);
        if (col <= kLastCol) {
            EXPECT_EQ(column_from_letters(letters), col);
        }
    }
    EXPECT_EQ(column_from_letters("xfd"), 16383u);
    EXPECT_FALSE(column_from_letters("XFE"));
    EXPECT_FALSE(column_from_letters(""));
}

TEST(ParseCellRef, AcceptsAndRejects) {
    const std::pair<const char*, RowCol> good[] = {
        {"A1", {0, 0}},   {"  b2 ", {1, 1}},  {"$C$3", {2, 2}},  {"C$3", {2, 2}},
        {"$C3", {2, 2}},  {"XFD1048576", {1048575, 16383}}, {"A00012", {11, 0}}, {"\u00A0A1\u3000", {0, 0}}};
    for (auto [text, expected] : good) EXPECT_EQ(parse_cell_ref(text), expected) << text;
    for (const char* bad : {"XFE1", "A0", "A1048577", "A", "1", "A1B", "A-1", "A+1", "AAAA1", "$$A1", "A$$1", "",
                            "$", "A9999999999", "A 1"})
        EXPECT_FALSE(parse_cell_ref(bad)) << bad;
}

TEST(RangeText, WritersAndReader) {
    EXPECT_EQ(range_ref_a1(CellRange::cell(4, 2)), "C5");
    EXPECT_EQ(range_ref_a1(CellRange{0, 0, 9, 1}), "A1:B10");
    EXPECT_EQ(range_ref_absolute(CellRange{0, 0, 1, 1}), "$A$1:$B$2");
    EXPECT_EQ(range_ref_absolute(CellRange::cell(0, 0)), "$A$1");
    EXPECT_EQ(cell_ref_a1(1048575, 16383), "XFD1048576");
    EXPECT_EQ(cell_ref_a1(11, 27), "AB12");
    EXPECT_EQ(cell_addr_a1(CellAddr{0, 2, true, true}), "$C$1");
    EXPECT_EQ(cell_addr_a1(CellAddr{4, 0, true, false}), "A$5");
    EXPECT_EQ(parse_range_ref("B2:A1"), (CellRange{0, 0, 1, 1}));
    EXPECT_EQ(parse_range_ref(" C3 "), CellRange::cell(2, 2));
    for (const char* bad : {"A1:B2:C3", "A:A", "1:1", "Sheet1!A1", "A1:", ""}) EXPECT_FALSE(parse_range_ref(bad)) << bad;
}

TEST(RangeList, ParseAndWrite) {
    auto two = parse_range_list("A1:B2, C3");
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<CellRange>{{0, 0, 1, 1}, CellRange::cell(2, 2)}));
    auto sheets = parse_range_list("A1;Sheet2!$C$3");
    ASSERT_TRUE(sheets);
    EXPECT_EQ(*sheets, (std::vector<CellRange>{CellRange::cell(0, 0), CellRange::cell(2, 2)}));
    EXPECT_EQ(parse_range_list("A1,,B2")->size(), 2u);
    EXPECT_FALSE(parse_range_list(""));
    EXPECT_FALSE(parse_range_list(" ,; "));
    EXPECT_FALSE(parse_range_list("A1,XYZ"));
    EXPECT_EQ(range_list_text(*two), "A1:B2,C3");
}

TEST(QuoteSheetName, BareOrQuoted) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sheet1", "Sheet1"}, {"My sheet", "'My sheet'"}, {"Bob's", "'Bob''s'"}, {"", "''"},
        {"B12", "'B12'"},     {"_x.y", "_x.y"},           {"1abc", "'1abc'"},    {"Ca\u00F1a", "Ca\u00F1a"},
        {"\u00C9t\u00E9", "\u00C9t\u00E9"}, {"a-b", "'a-b'"}, {"[Book1.xlsx]", "[Book1.xlsx]"},
        {"[Book1]Data", "[Book1]Data"}, {"[Book1]My data", "'[Book1]My data'"}, {"[Book1]A1", "'[Book1]A1'"},
        {"XFE1", "XFE1"}};
    for (auto [name, quoted] : cases) EXPECT_EQ(quote_sheet_name(name), quoted) << name;
}

TEST(ToggleRefMode, CyclesTheReferenceUnderTheCursor) {
    std::string text = "=SUM(A1:B2)";
    std::size_t cursor = 6;
    const char* cycle[] = {"=SUM($A$1:$B$2)", "=SUM(A$1:B$2)", "=SUM($A1:$B2)", "=SUM(A1:B2)"};
    for (const char* expected : cycle) {
        auto r = toggle_ref_mode(text, cursor);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->text, expected);
        EXPECT_EQ(r->cursor, std::string_view(expected).find(')'));
        text = r->text;
        cursor = r->cursor;
    }
    // The mode of the first part ($A1) decides for both: its next step is A1.
    EXPECT_EQ(toggle_ref_mode("=$A1:B$2", 3)->text, "=A1:B2");
    EXPECT_EQ(toggle_ref_mode("=A$1:$B2", 3)->text, "=$A1:$B2");
    auto lower = toggle_ref_mode("=Sheet1!a1", 10);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->text, "=Sheet1!$a$1");
    EXPECT_EQ(lower->cursor, 12u);
    // A cursor beyond the end counts as the end.
    EXPECT_EQ(toggle_ref_mode("=A1", 99)->text, "=$A$1");
    // Characters count, not bytes.
    auto unicode = toggle_ref_mode("=\u00E9&B2", 4);
    ASSERT_TRUE(unicode);
    EXPECT_EQ(unicode->text, "=\u00E9&$B$2");
    EXPECT_EQ(unicode->cursor, 7u);
    for (auto [t, c] : {std::pair<const char*, std::size_t>{"=SUM(x", 3}, {"=my_a1", 5}, {"=A1:B2:C3", 3},
                        {"=A01", 3}, {"=A:A", 2}, {"=1.5", 3}, {"", 0}, {"=(", 1}})
        EXPECT_FALSE(toggle_ref_mode(t, c)) << t;
}

TEST(SplitRefPart, LettersAndDigitsAsTyped) {
    auto p = split_ref_part("$ab$12");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->letters, "ab");
    EXPECT_EQ(p->digits, "12");
    for (const char* bad : {"ABCD1", "A0", "A", "12", "A1x"}) EXPECT_FALSE(split_ref_part(bad)) << bad;
}

TEST(CellAddrDebug, NamesFieldsInOrder) {
    EXPECT_EQ(cell_addr_debug(CellAddr{0, 2, true, false}),
              "CellAddr { row: 0, col: 2, row_abs: true, col_abs: false }");
}

TEST(RefExprRange, ReferenceNodesAsRectangles) {
    FormulaExpr cols = expr_range(CellAddr{0, 2}, CellAddr{0, 0}, RangeKind::Cols);
    auto c = ref_expr_range(&cols);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->sheet);
    EXPECT_EQ(c->range, (CellRange{0, 0, kLastRow, 2}));
    FormulaExpr rows = expr_range(CellAddr{4, 0}, CellAddr{2, 0}, RangeKind::Rows, make_shared_text("Data"));
    auto r = ref_expr_range(&rows);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sheet, "Data");
    EXPECT_EQ(r->range, (CellRange{2, 0, 4, kLastCol}));
    FormulaExpr cells = expr_range(CellAddr{5, 3, true, true}, CellAddr{1, 1});
    EXPECT_EQ(ref_expr_range(&cells)->range, (CellRange{1, 1, 5, 3}));
    FormulaExpr one = expr_ref(CellAddr{7, 8, true, false});
    EXPECT_EQ(ref_expr_range(&one)->range, CellRange::cell(7, 8));
    FormulaExpr number = expr_number(1);
    EXPECT_FALSE(ref_expr_range(&number));
    EXPECT_FALSE(ref_expr_range(nullptr));
}

}  // namespace
}  // namespace zorv::sheet
