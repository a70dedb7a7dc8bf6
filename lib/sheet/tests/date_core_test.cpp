// The 1900 serial convention and the number cores of the date functions.
#include "sheet/value/date_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv::sheet {
namespace {

TEST(DateSerial, FromYmd) {
    struct Case {
        std::int64_t y, m, d;
        double serial;
    };
    const Case cases[] = {{2024, 1, 15, 45306}, {1900, 2, 29, 60}, {1900, 3, 1, 61}, {1900, 1, 0, 0},
                          {1900, 3, 0, 60},     {2000, 13, 1, 36892}, {2000, 1, 0, 36525}, {9999, 12, 31, 2958465},
                          {1900, 1, 1, 1},      {2023, 3, 15, 45000}, {1899, 12, 31, 0}, {2024, -1, 1, 45231}};
    for (const Case& c : cases) EXPECT_EQ(serial_from_ymd(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateSerial, ToYmd) {
    struct Case {
        double serial;
        YearMonthDay ymd;
    };
    const Case cases[] = {{0, {1900, 1, 0}},       {0.75, {1900, 1, 0}},  {1, {1900, 1, 1}},   {59, {1900, 2, 28}},
                          {60, {1900, 2, 29}},     {61, {1900, 3, 1}},    {45000, {2023, 3, 15}}, {-1, {1899, 12, 29}},
                          {-0.5, {1899, 12, 29}},  {2958465, {9999, 12, 31}},
                          {std::numeric_limits<double>::quiet_NaN(), {1899, 12, 30}}};
    for (const Case& c : cases) EXPECT_EQ(serial_to_ymd(c.serial), c.ymd) << c.serial;
    // Far beyond the 64-bit range: saturates instead of overflowing.
    YearMonthDay far = serial_to_ymd(1e300);
    EXPECT_GT(far.year, 1000000000000LL);
    EXPECT_LT(serial_to_ymd(-1e300).year, -1000000000000LL);
}

TEST(DateFunctions, DateFromParts) {
    EXPECT_EQ(date_from_parts(2024, 1, 15).value(), 45306);
    EXPECT_EQ(date_from_parts(1899, 12, 31).value(), serial_from_ymd(3799, 12, 31));
    EXPECT_EQ(date_from_parts(0, 1, 1).value(), 1);
    EXPECT_EQ(date_from_parts(10000, 1, 1).error(), CellError::Num);
    EXPECT_EQ(date_from_parts(-1, 12, 31).value(), 0);
    EXPECT_EQ(date_from_parts(-1, 12, 30).error(), CellError::Num);
    EXPECT_EQ(date_from_parts(-5000, 1, 1).error(), CellError::Num);
    EXPECT_EQ(date_from_parts(2024.9, 1.7, 15.2).value(), 45306);
    // Huge month and day counts do not overflow.
    EXPECT_TRUE(date_from_parts(2000, 1e300, 1).ok());
    EXPECT_EQ(date_from_parts(2000, -1e300, 1).error(), CellError::Num);
}

TEST(DateFunctions, Parts) {
    EXPECT_EQ(year_of_serial(0).value(), 1900);
    EXPECT_EQ(month_of_serial(0).value(), 1);
    EXPECT_EQ(day_of_serial(0).value(), 0);
    EXPECT_EQ(day_of_serial(60).value(), 29);
    EXPECT_EQ(month_of_serial(60).value(), 2);
    EXPECT_EQ(year_of_serial(-1).error(), CellError::Num);
    EXPECT_EQ(hour_of_serial(0.5), 12);
    EXPECT_EQ(hour_of_serial(-0.25), 18);
    EXPECT_EQ(second_of_serial(0.99999999), 0);
    EXPECT_EQ(hour_of_serial(0.99999999), 0);
    EXPECT_EQ(minute_of_serial((13 * 60 + 47) / 1440.0), 47);
    EXPECT_EQ(second_of_serial(45306 + 5.0 / 86400), 5);
    EXPECT_EQ(days_between(45306.9, 45305.1), 1);
}

TEST(DateFunctions, Weekday) {
    struct Case {
        double serial;
        std::optional<double> type;
        std::optional<double> expected;
    };
    const Case cases[] = {{45306, std::nullopt, 2}, {45306, 2, 1}, {45306, 3, 0}, {45306, 11, 1}, {45306, 17, 2},
                          {45306, 4, std::nullopt}, {0, std::nullopt, 7}, {1, std::nullopt, 1}, {-1, 1, 6},
                          {45306, 1.9, 2}, {45306, 12, 7}};
    for (const Case& c : cases) {
        auto r = weekday_of_serial(c.serial, c.type);
        if (c.expected) {
            ASSERT_TRUE(r.ok()) << c.serial;
            EXPECT_EQ(r.value(), *c.expected) << c.serial;
        } else {
            EXPECT_EQ(r.error(), CellError::Num);
        }
    }
}

TEST(DateFunctions, EdateAndEomonth) {
    EXPECT_EQ(edate_serial(45322, 1).value(), 45351);
    EXPECT_EQ(eomonth_serial(serial_from_ymd(2023, 2, 10), 0).value(), 44985);
    EXPECT_EQ(eomonth_serial(45, 0).value(), 59);  // February 1900 has 28 days here
    EXPECT_EQ(edate_serial(-1, 1).error(), CellError::Num);
    EXPECT_EQ(edate_serial(45306, -2000).error(), CellError::Num);
    EXPECT_EQ(edate_serial(45306, -12).value(), serial_from_ymd(2023, 1, 15));
    EXPECT_TRUE(edate_serial(45306, 1e300).ok());  // no overflow
}

TEST(DateFunctions, NowIsUtcSerial) {
    double now = now_serial();
    EXPECT_GT(now, 45000);
    EXPECT_GE(now - std::floor(now), 0);
    EXPECT_LT(now - std::floor(now), 1);
}

}  // namespace
}  // namespace zorv::sheet
