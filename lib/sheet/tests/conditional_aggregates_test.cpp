// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF and SUMPRODUCT through the
// evaluator: wildcard and comparison criteria, offset sum ranges, criteria
// ranges of other sizes, argument errors, and reads past the grid's edge.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::TestSource;
using Case = testing::FormulaCase;

class ConditionalAggregates : public ::testing::Test {
protected:
    void SetUp() override {
        src.set_number("A1", 1);
        src.set_number("A2", 2);
        src.set_number("A3", 3);
        src.set_text("A4", "apple");
        src.set_text("A5", "banana");
        src.set_text("A6", "Apricot");
        const double b[] = {10, 20, 30, 40, 50};
        const char* b_cells[] = {"B1", "B2", "B3", "B4", "B5"};
        for (int i = 0; i < 5; ++i) src.set_number(b_cells[i], b[i]);
        src.set_text("B6", "t");
        src.set_text("C1", "a");
        src.set_text("C2", "a");
        src.set_text("C3", "A");
        src.set_number("D1", 1);
        src.set_number("D2", 2);
        src.set_number("D3", 5);
        src.set(std::string_view("E1"), Value::error(CellError::Na));
        src.set_number("E2", 1);
    }
    TestSource src;
};

TEST_F(ConditionalAggregates, CriteriaFunctions) {
    testing::expect_cases(src, {
        {"=COUNTIF(A1:A6,\">1\")", "2"},          // texts never compare with numbers
        {"=COUNTIF(A1:A6,\"a*\")", "2"},          // wildcards ignore case
        {"=COUNTIF(A1:A6,\"?pple\")", "1"},
        {"=COUNTIF(A1:A6,\"<>2\")", "5"},
        {"=COUNTIF(A1:A7,\"\")", "1"},            // the empty A7 is read and counted
        {"=COUNTIF(A:A,\">0\")", "3"},
        {"=COUNTIF(E1:E2,NA())", "0"},            // an error criteria matches nothing
        {"=COUNTIF(A1:A6,{\">1\",\"a*\"})", "{2,2}"},
        {"=SUMIF(A1:A6,\">1\",B1)", "50"},        // only the sum range's first cell matters
        {"=SUMIF(A1:A6,\"a*\",B1:B6)", "40"},
        {"=SUMIF(A1:A6,\"a*\")", "0"},            // matching texts add nothing
        {"=SUMIF(A1:A3,\">5\")", "0"},
        {"=SUMIF(A1:A3,\">=2\")", "5"},
        {"=AVERAGEIF(A1:A6,\"a*\",B1:B6)", "40"}, // the text in B6 is not counted
        {"=AVERAGEIF(A1:A3,\">1\")", "2.5"},
        {"=AVERAGEIF(A1:A3,\">5\")", "#DIV/0!"},
        {"=SUMIF({1,2},1)", "#VALUE!"},
        {"=SUMIF(A1:A3,1,5)", "#VALUE!"},
        {"=SUMIF(NA(),1)", "#N/A"},
        {"=COUNTIF(A1:A3)", "#VALUE!"},
        {"=COUNTIF(A1:A3,1,B1)", "#VALUE!"},
    });
}

TEST_F(ConditionalAggregates, CriteriaPairs) {
    testing::expect_cases(src, {
        // D3 is read for the third row although the second range ends at D2.
        {"=SUMIFS(B1:B3,C1:C3,\"a\",D1:D2,\">0\")", "60"},
        {"=SUMIFS(B1:B6,A1:A6,\">=2\",A1:A6,\"<3\")", "20"},
        {"=SUMIFS(B1:B6,A1:A6,\"a*\")", "40"},
        {"=COUNTIFS(A1:A6,\"a*\",B1:B6,\">30\")", "1"},
        {"=COUNTIFS(C1:C3,\"a\",D1,\">1\")", "2"},
        {"=COUNTIFS(C1:C3,\"a\",D1:D3,{1,5})", "{1,1}"},
        {"=SUMIFS()", "#VALUE!"},
        {"=SUMIFS(B1:B3,A1:A3)", "#VALUE!"},
        {"=COUNTIFS(A1:A3)", "#VALUE!"},
        {"=COUNTIFS({1,2},1)", "#VALUE!"},
        {"=COUNTIFS(A1:A3,1,NA(),1)", "#N/A"},
    });
}

TEST_F(ConditionalAggregates, SumProduct) {
    testing::expect_cases(src, {
        {"=SUMPRODUCT(A1:A3,B1:B3)", "140"},
        {"=SUMPRODUCT(A2:A3,B5:B6)", "100"},  // the text makes its product 0
        {"=SUMPRODUCT(A1:A3,B1:B4)", "#VALUE!"},
        {"=SUMPRODUCT(E1:E2,A1:A2)", "#N/A"},
        {"=SUMPRODUCT(A1:A2,E1:E2)", "#N/A"},
        {"=SUMPRODUCT(3)", "3"},
        {"=SUMPRODUCT({1,2;3,4},{1,1;1,1})", "10"},
        {"=SUMPRODUCT(NA())", "#N/A"},
    });
}

// Offsets from a range anchored near the last row or column go past the
// grid: those positions hold nothing and the source is never asked for them.
TEST_F(ConditionalAggregates, OffsetsPastTheGridReadEmpty) {
    src.set_number("B1048576", 7);
    src.set_number("XFC20", 1);
    src.set_number("XFD20", 2);
    src.set_number("F10", 1);
    src.set_number("G10", 1);
    src.set_number("H10", 1);
    src.set_number("D1048575", 1);
    src.set_number("D1048576", 1);
    testing::expect_cases(src, {
        {"=SUMIF(A1:A6,\">1\",B1048575)", "7"},
        {"=SUMIF(F10:H10,1,XFC20)", "3"},
        {"=AVERAGEIF(A1:A6,\">1\",B1048575)", "7"},
        {"=SUMIFS(B1:B3,D1048575,\">0\")", "30"},
        {"=SUMIFS(B1:B3,D1048575,\"\")", "30"},  // only the third row, past the edge, is empty
        {"=COUNTIFS(A1:A3,\">0\",D1048575,\"\")", "1"},
    });
    EXPECT_EQ(src.reads_past_grid, 0u);
}

}  // namespace
}  // namespace zorv::sheet
