// Reading written dates and times: locale orders, month names in English and
// Spanish, two-digit years, am/pm markers, validation and refusals.
#include "sheet/value/date_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/value/date_core.h"

namespace zorv::sheet {
namespace {

NumberLocale with_order(std::uint8_t order) {
    NumberLocale l = number_locale_dot();
    l.date_order = order;
    return l;
}

double this_year_serial(std::int64_t month, std::int64_t day) {
    return serial_from_ymd(serial_to_ymd(std::floor(now_serial())).year, month, day);
}

TEST(ParseDateText, MonthNamesAndWords) {
    const double jan15 = serial_from_ymd(2024, 1, 15);
    for (const char* text : {"15 de enero del 2024", "15-ene-2024", "Jan 15, 2024", "15 January 2024",
                             "january 15 2024", "  JANUARY 15 2024 ", "2024 jan 15"}) {
        auto r = parse_date_text(text, number_locale_dot());
        ASSERT_TRUE(r) << text;
        EXPECT_TRUE(r->has_date);
        EXPECT_EQ(r->value, jan15) << text;
    }
    const double sep1 = serial_from_ymd(2024, 9, 1);
    EXPECT_EQ(parse_date_text("sept 1 2024", number_locale_dot())->value, sep1);
    EXPECT_EQ(parse_date_text("septiembre 1 2024", number_locale_dot())->value, sep1);
    EXPECT_EQ(parse_date_text("March 2024", number_locale_dot())->value, serial_from_ymd(2024, 3, 1));
    EXPECT_EQ(parse_date_text("March 15", number_locale_dot())->value, this_year_serial(3, 15));
    EXPECT_EQ(parse_date_text("March 99", number_locale_dot())->value, serial_from_ymd(1999, 3, 1));
    EXPECT_EQ(parse_date_text("15 mar 29", number_locale_dot())->value, serial_from_ymd(2029, 3, 15));
    EXPECT_EQ(parse_date_text("15 mar 30", number_locale_dot())->value, serial_from_ymd(1930, 3, 15));
    // The engine's serials: a written date agrees with DATE() even before March 1900.
    EXPECT_EQ(parse_date_text("January 1 1900", number_locale_dot())->value, 1);
}

TEST(ParseDateText, NumericOrders) {
    struct Case {
        const char* text;
        std::uint8_t order;
        std::int64_t y, m, d;
    };
    // Separators the typed-input reader would not take (".", mixed) reach the
    // word reader; so do texts with spaces.
    const Case cases[] = {
        {"3 4 2024", 0, 2024, 4, 3},  {"3 4 2024", 1, 2024, 3, 4},    {"2024 3 4", 2, 2024, 3, 4},
        {"2024 3 4", 0, 2024, 3, 4},  {"3 4 24", 0, 2024, 4, 3},      {"3.4.1999", 0, 1999, 4, 3},
        {"4 2024", 1, 2024, 4, 1},    {"4 99", 1, 1999, 4, 1},        {"29/2/2000 ", 0, 2000, 2, 29},
    };
    for (const Case& c : cases) {
        auto r = parse_date_text(c.text, with_order(c.order));
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->value, serial_from_ymd(c.y, c.m, c.d)) << c.text;
    }
    EXPECT_EQ(parse_date_text("3 4", with_order(0))->value, this_year_serial(4, 3));
    EXPECT_EQ(parse_date_text("3 4", with_order(1))->value, this_year_serial(3, 4));
}

TEST(ParseDateText, Times) {
    auto t = parse_date_text("10:30", number_locale_dot());
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->has_date);
    EXPECT_DOUBLE_EQ(t->value, 0.4375);
    for (const char* pm : {"10:30 pm", "10:30 p. m.", "10:30 P.M.", "10:30PM"})
        EXPECT_DOUBLE_EQ(parse_date_text(pm, number_locale_dot())->value, 22.5 / 24) << pm;
    EXPECT_EQ(parse_date_text("12:00 am", number_locale_dot())->value, 0);
    EXPECT_DOUBLE_EQ(parse_date_text("3 pm", number_locale_dot())->value, 15.0 / 24);
    EXPECT_DOUBLE_EQ(parse_date_text("10:30:15,5", number_locale_dot())->value, (37815.5) / 86400);
    auto both = parse_date_text("2024 01 15 10:30", number_locale_dot());
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->has_date);
    EXPECT_DOUBLE_EQ(both->value, serial_from_ymd(2024, 1, 15) + 0.4375);
    EXPECT_DOUBLE_EQ(*parse_date_time_text("jan 15 2024 6:00", number_locale_dot()),
                     serial_from_ymd(2024, 1, 15) + 0.25);
}

TEST(ParseDateText, Refusals) {
    for (const char* text : {"ja 15 2024", "janx 15 2024", "15 024 mar 1", "31 April 2024", "29 feb 1900",
                             "0 January 2024", "13:00 pm", "2024-01-15 3 pm", "10:30 11:00", "45000", "2024", "",
                             "   ", "hello", "jan feb 2024", "1 2 3 4", "15 3 024", "1 13 2024", "jan 15 10000",
                             "10:30 ab", "pm"})
        EXPECT_FALSE(parse_date_text(text, with_order(0))) << text;
}

TEST(ParseTimeText, PiecesAndMarkers) {
    EXPECT_DOUBLE_EQ(*parse_time_text("7", AmPmMarker::None), 7.0 / 24);
    EXPECT_DOUBLE_EQ(*parse_time_text("12:30", AmPmMarker::Pm), 12.5 / 24);
    EXPECT_DOUBLE_EQ(*parse_time_text("12:30", AmPmMarker::Am), 0.5 / 24);
    EXPECT_DOUBLE_EQ(*parse_time_text("1:02:03.25", AmPmMarker::None), 3723.25 / 86400);
    for (const char* bad : {"24:00", "12:60", "1:2:3:4", "123:00", "1::2", "1:2:", "1:2:1.2.3", "1:2:60", ":30", "a:10"})
        EXPECT_FALSE(parse_time_text(bad, AmPmMarker::None)) << bad;
    EXPECT_FALSE(parse_time_text("0:30", AmPmMarker::Am));
    EXPECT_FALSE(parse_time_text("13", AmPmMarker::Pm));
}

}  // namespace
}  // namespace zorv::sheet
