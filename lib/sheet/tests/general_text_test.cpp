// General-style number text.
#include "sheet/value/general_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv::sheet {
namespace {

TEST(GeneralText, Cases) {
    struct Case {
        double x;
        char decimal;
        const char* expected;
    };
    const Case cases[] = {
        {1234.5678, '.', "1234.5678"},
        {0.1 + 0.2, '.', "0.3"},
        {1.0 / 3, '.', "0.3333333333"},
        {2.0 / 3, '.', "0.6666666667"},
        {123456789012345, '.', "123456789012345"},
        {-123456789012345, '.', "-123456789012345"},
        {1e15, '.', "1E+15"},
        {123456789012.5, '.', "1.23457E+11"},
        {1.5e-10, '.', "1.5E-10"},
        {1e100, '.', "1E+100"},
        {1e-100, '.', "1E-100"},
        {12345678900.5, '.', "12345678900"},
        {-2.5, ',', "-2,5"},
        {-0.0, '.', "0"},
        {std::numeric_limits<double>::quiet_NaN(), '.', "#NUM!"},
        {-HUGE_VAL, '.', "#NUM!"},
        {1e-9, '.', "0.000000001"},
        {9.99999999999, '.', "10"},
        {99999999999.0, '.', "99999999999"},
        {123.456, '.', "123.456"},
        {0.000123456789012, '.', "0.0001234568"},
        {1.23456789012e-5, ',', "0,0000123457"},
        {-1.5e20, ',', "-1,5E+20"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_to_general_text(c.x, c.decimal), c.expected) << c.x;
}

}  // namespace
}  // namespace zorv::sheet
