// Support for the formula being typed: the partial name to complete, the active
// call with its argument index, reference spans for colouring, and names that
// would be read as cell references.
#include "sheet/formula/formula_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zorv::sheet {
namespace {

FunctionId id(std::string_view name) { return function_id_from_name(name); }

TEST(FormulaEditing, TrailingWord) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"=SUM(A1)+CO", "CO"},
        {"=NORM.S", "NORM.S"},
        {"=A1+12", std::nullopt},
        {"=\"abc", std::nullopt},          // inside an open text literal
        {"=\"abc\"+ve", "ve"},
        {"=\"a(\"\"b\"+ve", "ve"},         // a doubled quote keeps the count even
        {"SUM", std::nullopt},             // no leading "="
        {"", std::nullopt},
        {"=", std::nullopt},
        {"=_x", std::nullopt},
        {"=.5", std::nullopt},
        {"=A1+", std::nullopt},
        {"=1+año", "año"},                 // any script
        {"=1+2ab", std::nullopt},          // the word starts with a digit
        {"=MAX(Ñandú_2", "Ñandú_2"},
    };
    for (const Case& c : cases) {
        auto word = formula_trailing_word(c.text);
        EXPECT_EQ(word ? std::optional<std::string>(std::string(*word)) : std::nullopt, c.expected) << c.text;
    }
}

TEST(FormulaEditing, FunctionCompletions) {
    auto names = [](std::string_view text) {
        std::vector<std::string> out;
        for (FunctionId id : formula_function_completions(text)) out.emplace_back(function_name(id));
        return out;
    };
    const std::vector<std::string> vlook = names("=1+vlook");
    EXPECT_EQ(vlook, std::vector<std::string>{"VLOOKUP"});
    // Canonical names in order, each once; then functions found by another
    // name (SERIESSUM is SUMA.SERIES in Spanish).
    const std::vector<std::string> sum = names("=sum");
    const auto series = std::find(sum.begin(), sum.end(), "SERIESSUM");
    ASSERT_NE(series, sum.end());
    EXPECT_EQ(sum.front(), "SUM");
    EXPECT_TRUE(std::is_sorted(sum.begin(), series));
    EXPECT_TRUE(std::all_of(sum.begin(), series, [](const std::string& n) { return n.starts_with("SUM"); }));
    EXPECT_EQ(std::count(sum.begin(), sum.end(), "SUMIFS"), 1);
    const std::vector<std::string> suma = names("=SUMA");
    EXPECT_NE(std::find(suma.begin(), suma.end(), "SUM"), suma.end());
    EXPECT_EQ(names("=AÑO"), (std::vector<std::string>{"YEAR"}));
    EXPECT_EQ(names("=NORM.S.D"), (std::vector<std::string>{"NORM.S.DIST"}));
    EXPECT_TRUE(names("=A1+12").empty());
    EXPECT_TRUE(names("=\"SU").empty());
    EXPECT_TRUE(names("=QQQ").empty());
}

TEST(FormulaEditing, ActiveCall) {
    struct Case {
        const char* text;
        char separator;
        std::optional<FunctionId> func;
        std::size_t arg;
    };
    const Case cases[] = {
        {"=SUM(A1,", ',', id("SUM"), 1},
        {"=SUM(", ',', id("SUM"), 0},
        {"=IF(A1>0,SUM(B1,B2),", ',', id("IF"), 2},
        {"=IF(A1>0,SUM(B1,B2", ',', id("SUM"), 1},
        {"=SUM (A1", ',', std::nullopt, 0},               // blank before "("
        {"=ROUND(\"(,\"", ',', id("ROUND"), 0},           // "(" and "," inside a literal
        {"=ROUND(\"a\"\"(,\"", ',', id("ROUND"), 0},      // doubled quote inside
        {"=SUMA(1;2;", ',', id("SUM"), 2},                // ";" always counts
        {"=SUM(1,5;2,", ';', id("SUM"), 1},               // "," is no separator here
        {"=IF(A1,FOO(", ',', id("IF"), 1},                // unknown names are passed over
        {"=IF(A1,FOO(1,2", ',', id("IF"), 1},
        {"=(1+2", ',', std::nullopt, 0},
        {"=SUM(1)", ',', std::nullopt, 0},                // closed
        {"=SUM(1))),", ',', std::nullopt, 0},             // surplus ")" does no harm
        {"SUM(1,", ',', std::nullopt, 0},                 // no leading "="
        {"", ',', std::nullopt, 0},
        {"=_xlfn.XLOOKUP(A1,", ',', id("XLOOKUP"), 1},
    };
    for (const Case& c : cases) {
        ActiveCall call = formula_active_call(c.text, c.separator);
        EXPECT_EQ(call.func, c.func) << c.text;
        EXPECT_EQ(call.arg_index, c.arg) << c.text;
    }
}

TEST(FormulaEditing, ReferenceSpans) {
    struct Case {
        const char* text;
        std::vector<RefSpan> expected;
    };
    const Case cases[] = {
        {"=A1+Sheet2!B2:C3*'My Sheet'!D4",
         {{std::nullopt, 1, 3, {0, 0, 0, 0}},
          {"Sheet2", 4, 16, {1, 1, 2, 2}},
          {"My Sheet", 17, 30, {3, 3, 3, 3}}}},
        {"=SUM(A1)", {{std::nullopt, 5, 7, {0, 0, 0, 0}}}},
        {"=A:A", {}},
        {"=1:3", {}},
        {"=\"A1\"", {}},
        {"=\"A1", {}},                                      // unclosed literal
        {"=$B$3:a1", {{std::nullopt, 1, 8, {0, 0, 2, 1}}}},
        {"=A1:", {{std::nullopt, 1, 3, {0, 0, 0, 0}}}},     // cut off after the colon
        {"=A1:B", {{std::nullopt, 1, 3, {0, 0, 0, 0}}}},
        {"='My Sheet", {}},                                 // unclosed quoted name
        {"='My Sheet'", {}},
        {"='My Sheet'!", {}},
        {"='Data'!A1:A5+'x'", {{"Data", 1, 13, {0, 0, 4, 0}}}},
        {"=Rate*B2+ab12(1)+1.5+XFE1+A0", {{std::nullopt, 6, 8, {1, 1, 1, 1}}}},
        {"=Sheet1!Total+C2", {{std::nullopt, 14, 16, {1, 2, 1, 2}}}},
        {"=Año!B1+Ñ1+ÑA1+_A1", {{"Año", 1, 8, {0, 1, 0, 1}}}},  // words of any script are names
        {"A1+B2", {}},                                      // no leading "="
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_reference_spans(c.text), c.expected) << c.text;
}

TEST(FormulaEditing, RangeTextAt) {
    struct Case {
        const char* text;
        std::size_t start, position;
        std::optional<CellRange> expected;
        std::size_t position_after;
    };
    const Case cases[] = {
        {"B3:A1", 0, 2, CellRange{0, 0, 2, 1}, 5},
        {"B3", 0, 2, CellRange{2, 1, 2, 1}, 2},
        {"B3:", 0, 2, CellRange{2, 1, 2, 1}, 2},
        {"B3:C", 0, 2, CellRange{2, 1, 2, 1}, 2},           // second part does not read
        {"x+$C$4:$d$5)", 2, 6, CellRange{3, 2, 4, 3}, 11},
        {"AB", 0, 2, std::nullopt, 2},
        {"A1", 1, 0, std::nullopt, 0},                       // start past the position
        {"A1", 0, 9, std::nullopt, 9},                       // position past the end
    };
    for (const Case& c : cases) {
        std::size_t position = c.position;
        EXPECT_EQ(range_text_at(c.text, c.start, position), c.expected) << c.text;
        EXPECT_EQ(position, c.position_after) << c.text;
    }
}

TEST(FormulaEditing, NameLooksLikeReference) {
    for (const char* text : {"A1", "r1c1", "RC", "C12", "R", "c", "R5C", "rC7", "CA1", "XFD1048576", "$A$1"})
        EXPECT_TRUE(name_looks_like_reference(text)) << text;
    for (const char* text : {"R1C1X", "Sales", "CA", "R1X", "", "XFE1", "A0", "CR", "R1C1:R2C2", "R[1]C"})
        EXPECT_FALSE(name_looks_like_reference(text)) << text;
}

}  // namespace
}  // namespace zorv::sheet
