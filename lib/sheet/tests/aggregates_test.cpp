// SUM ... VAR under the SUM rules: direct texts and booleans convert, those
// of ranges are skipped, the first error wins, and sorts stay sound when
// texts such as "nan" bring NaN in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sheet/functions/aggregates.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::show;
using testing::TestSource;

using Case = testing::FormulaCase;

class Aggregates : public ::testing::Test {
protected:
    void SetUp() override {
        src.set_number("A1", 1);
        src.set_text("A2", "2");
        src.set(std::string_view("A3"), Value::boolean(true));
        src.set(std::string_view("B1"), Value::error(CellError::Na));
        src.set(std::string_view("B2"), Value::error(CellError::Div0));
        src.set_text("C1", "x");
        src.set_text("C2", "y");
        src.set_number("D1", 4);
        src.set_text("D2", "");
        src.set_number("E2", 5);
    }
    void expect_cases(const std::vector<Case>& cases) { testing::expect_cases(src, cases); }
    TestSource src;
};

TEST_F(Aggregates, SumRules) {
    expect_cases({
        {"=SUM(A1:A3)", "1"},
        {"=SUM(1,\"2\",TRUE)", "4"},
        {"=SUM(1,\"x\")", "#VALUE!"},
        {"=SUM(C1:C2)", "0"},
        {"=SUM(B1:B2)", "#N/A"},          // the cell visited first
        {"=SUM(1,B2,B1)", "#DIV/0!"},     // the first in argument order
        {"=SUM()", "0"},
        {"=SUM({1,\"2\",TRUE})", "1"},    // array elements are not direct
        {"=SUM(1E308,1E308)", "#NUM!"},
        {"=SUM(\"nan\")", "#NUM!"},
        {"=PRODUCT(C1:C2)", "1"},
        {"=PRODUCT(2,3,A1:A3)", "6"},
    });
}

TEST_F(Aggregates, AveragesExtremesAndSpread) {
    expect_cases({
        {"=AVERAGE(C1:C2)", "#DIV/0!"},
        {"=AVERAGE(1,2,A1:A3)", "1.33333333333333"},
        {"=AVERAGE()", "#DIV/0!"},
        {"=MIN(C1:C2)", "0"},
        {"=MAX(C1:C2)", "0"},
        {"=MIN(3,-1,A1:A3)", "-1"},
        {"=MAX(3,-1,D1:E2)", "5"},
        {"=MEDIAN(1,3,2,4)", "2.5"},
        {"=MEDIAN(5,1,3)", "3"},
        {"=MEDIAN()", "#NUM!"},
        {"=STDEV(5)", "#DIV/0!"},
        {"=VAR(5)", "#DIV/0!"},
        {"=STDEV(2,4,4,4,5,5,7,9)", "2.1380899352994"},
        {"=MAX(\"inf\")", "#NUM!"},
    });
    Value var = eval_at(src, "=VAR(1,2,3,4)");
    ASSERT_TRUE(var.is_number());
    EXPECT_DOUBLE_EQ(var.as_number(), 1.6666666666666667);
}

TEST_F(Aggregates, NanTextsKeepSortsSound) {
    // "nan" reads as NaN; the sort must still be a strict weak order.
    expect_cases({
        {"=MEDIAN(\"nan\",1)", "#NUM!"},
        {"=MEDIAN(\"nan\",3,1,\"nan\",2,\"-inf\")", "2.5"},  // NaN sorts last
        {"=MIN(\"nan\",1)", "1"},
    });
    std::vector<double> xs;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 200; ++i) xs.push_back(i % 3 == 0 ? nan : static_cast<double>((i * 37) % 101));
    sort_numbers(xs);
    std::size_t first_nan = 0;
    while (first_nan < xs.size() && !std::isnan(xs[first_nan])) ++first_nan;
    for (std::size_t i = 1; i < first_nan; ++i) EXPECT_LE(xs[i - 1], xs[i]);
    for (std::size_t i = first_nan; i < xs.size(); ++i) EXPECT_TRUE(std::isnan(xs[i]));
}

TEST_F(Aggregates, Counting) {
    expect_cases({
        {"=COUNT(A1:A5,\"3\",\"x\",TRUE)", "3"},
        {"=COUNT(B1:B2)", "0"},
        {"=COUNT()", "0"},
        {"=COUNTA(1,,\"x\")", "2"},
        {"=COUNTA(B1:D2)", "6"},          // errors and "" count
        {"=COUNTBLANK(D1:E3)", "4"},      // 3x2 with two numbers and one ""
        {"=COUNTBLANK(\"\")", "1"},
        {"=COUNTBLANK(5)", "0"},
        {"=COUNTBLANK(Nowhere!A1)", "#REF!"},
    });
}

}  // namespace
}  // namespace zorv::sheet
