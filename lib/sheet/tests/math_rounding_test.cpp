// The scalar mathematical functions through the evaluator: rounding with its
// tolerances, domain errors, argument counts, lifting over arrays, and the
// random-number generator.
#include <gtest/gtest.h>

#include <cstdint>

#include "sheet/functions/math_rounding.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::expect_cases;
using testing::show;
using testing::TestSource;

TEST(MathRounding, RoundFamily) {
    TestSource src;
    expect_cases(src, {
                          {"=ROUND(2.5,0)", "3"},
                          {"=ROUND(-2.5,0)", "-3"},
                          {"=ROUND(2.4999999995,0)", "3"},  // within the half tolerance
                          {"=ROUND(2.4999999,0)", "2"},
                          {"=ROUND(1234.5678,2)", "1234.57"},
                          {"=ROUND(1234.5678,-2)", "1200"},
                          {"=ROUND(-1250,-2)", "-1300"},
                          {"=ROUND(1.005,2)", "1.01"},
                          {"=ROUND(2.675,2)", "2.68"},
                          {"=ROUND(2.5,)", "3"},
                          {"=ROUND(2.5)", "3"},
                          {"=ROUND(2.567,1.9)", "2.6"},     // digits truncated toward zero
                          {"=ROUND(1,1E300)", "1"},         // more decimals than a double holds
                          {"=ROUND(1E300,20)", "1e+300"},
                          {"=ROUND(123,-400)", "0"},
                          {"=ROUNDDOWN(123,-400)", "0"},
                          {"=ROUNDUP(123,-400)", "#NUM!"},  // 1E400 does not fit a double
                          {"=ROUNDUP(0,-400)", "0"},
                          {"=ROUND(\"2.5\",0)", "3"},
                          {"=ROUND(\"x\",0)", "#VALUE!"},
                          {"=ROUND(1/0,1/0)", "#DIV/0!"},
                          {"=ROUND(1,2,3)", "#VALUE!"},
                          {"=ROUND()", "#VALUE!"},
                          {"=ROUNDUP(1.0000000001,0)", "1"},  // within 1e-9
                          {"=ROUNDUP(1.1,0)", "2"},
                          {"=ROUNDUP(-1.1,0)", "-2"},
                          {"=ROUNDUP(1234.5,-2)", "1300"},
                          {"=ROUNDDOWN(-1.9,0)", "-1"},
                          {"=ROUNDDOWN(1299,-2)", "1200"},
                          {"=TRUNC(-1.9)", "-1"},
                          {"=TRUNC(3.789,2)", "3.78"},
                          {"=INT(-1.9)", "-2"},
                          {"=INT(1.9)", "1"},
                          {"=INT(TRUE)", "1"},
                          {"=INT(1,2)", "#VALUE!"},
                          {"=ROUND({1.5,-1.5},0)", "{2,-2}"},  // lifted element by element
                      });
}

TEST(MathRounding, BasicMathematics) {
    TestSource src;
    src.set_number("A1", -4);
    expect_cases(src, {
                          {"=ABS(A1)", "4"},
                          {"=ABS(B1)", "0"},  // an empty cell is 0
                          {"=ABS()", "#VALUE!"},
                          {"=MOD(-3,2)", "1"},
                          {"=MOD(3,-2)", "-1"},
                          {"=MOD(5.5,2)", "1.5"},
                          {"=MOD(1,0)", "#DIV/0!"},
                          {"=MOD(1)", "#VALUE!"},
                          {"=POWER(2,10)", "1024"},
                          {"=POWER(0,0)", "1"},
                          {"=POWER(-8,1/3)", "#NUM!"},
                          {"=POWER(0,-1)", "#NUM!"},
                          {"=POWER(10,400)", "#NUM!"},
                          {"=SQRT(16)", "4"},
                          {"=SQRT(-1)", "#NUM!"},
                          {"=EXP(0)", "1"},
                          {"=EXP(1000)", "#NUM!"},
                          {"=LN(1)", "0"},
                          {"=LN(0)", "#NUM!"},
                          {"=LOG(8,2)", "3"},
                          {"=LOG(100)", "2"},
                          {"=LOG(100,)", "2"},
                          {"=LOG(8,1)", "#NUM!"},
                          {"=LOG(8,-2)", "#NUM!"},
                          {"=LOG(0)", "#NUM!"},
                          {"=LOG10(1000)", "3"},
                          {"=LOG10(-1)", "#NUM!"},
                          {"=PI()", "3.14159265358979"},
                          {"=PI(1,2)=PI()", "TRUE"},  // arguments ignored
                          {"=SIGN(-0.0)", "0"},
                          {"=SIGN(-3)", "-1"},
                          {"=SIGN(2)", "1"},
                      });
}

TEST(MathRounding, CeilingAndFloor) {
    TestSource src;
    expect_cases(src, {
                          {"=CEILING(2.3)", "3"},
                          {"=CEILING(2.5,2)", "4"},
                          {"=CEILING(-2.5,2)", "-2"},
                          {"=CEILING(-2.5,-2)", "-4"},
                          {"=CEILING(7,0)", "0"},
                          {"=CEILING(2.5,-1)", "#NUM!"},  // positive number, negative significance
                          {"=CEILING(0,-1)", "0"},
                          {"=FLOOR(-2.3,1)", "-3"},
                          {"=FLOOR(2.5,2)", "2"},
                          {"=FLOOR(-2.5,-2)", "-2"},
                          {"=FLOOR(2.5,-2)", "#NUM!"},
                          {"=FLOOR(7,0)", "0"},
                          {"=ECMA.CEILING(2.3,0.5)", "2.5"},
                          {"=ECMA.CEILING(2.5,-1)", "#NUM!"},
                          {"=CEILING(1,2,3)", "#VALUE!"},
                      });
}

TEST(MathRounding, RandomNumbers) {
    std::uint64_t state = 1;
    EXPECT_DOUBLE_EQ(random_step(state), 0.28083505005035947);
    EXPECT_EQ(state, 0x2000001u);

    TestSource src;
    expect_cases(src, {
                          {"=RANDBETWEEN(1,1)", "1"},
                          {"=RANDBETWEEN(1.2,1.8)", "#NUM!"},
                          {"=RANDBETWEEN(1)", "#VALUE!"},
                          {"=AND(RAND()>=0,RAND()<1)", "TRUE"},
                      });
    for (int i = 0; i < 200; ++i) {
        const Value v = eval_at(src, "=RANDBETWEEN(-2,3)");
        ASSERT_TRUE(v.is_number());
        EXPECT_TRUE(v.as_number() >= -2 && v.as_number() <= 3 && v.as_number() == static_cast<int>(v.as_number()))
            << show(v);
    }
}

}  // namespace
}  // namespace zorv::sheet
