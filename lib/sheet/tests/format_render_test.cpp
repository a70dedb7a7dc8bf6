// Rendering numbers through compiled codes: the table of (code, value) ->
// text cases covers digits, grouping, percents, scaling, scientific,
// fractions, digit patterns, dates, times, conditions and colours.
#include "sheet/format/format_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/format/number_format.h"
#include "sheet/value/number_locale.h"
#include "support/locales.h"

namespace zorv::sheet {
namespace {

struct Case {
    const char* code;
    double value;
    const char* text;
    std::optional<uint32_t> colour = std::nullopt;
};

void expect_cases(const std::vector<Case>& cases, const NumberLocale& locale) {
    for (const Case& c : cases) {
        FormattedText out = format_number(c.value, number_format_compile(c.code), locale);
        EXPECT_EQ(out.text, c.text) << "code " << c.code << " value " << c.value;
        EXPECT_EQ(out.colour, c.colour) << "code " << c.code << " value " << c.value;
    }
}

using testing::comma;
using testing::dot;

TEST(FormatNumber, DigitsGroupingPercentAndScaling) {
    expect_cases(
        {
            {"General", 1234.5678, "1234.5678"},
            {"", -0.0, "0"},
            {"0", 2.5, "3"},
            {"0", -2.5, "-3"},
            {"0.00", 1.005, "1.00"},  // 1.005 is stored just below the tie
            {"0.00", 0.125, "0.13"},  // half away from zero on the scaled value
            {"#,##0.00", 1234.5, "1,234.50"},
            {"#,##0.00", -1234.5, "-1,234.50"},
            {"#,##0", 1234567, "1,234,567"},
            {"#,##0", 123, "123"},
            {"#,##0", 0, "0"},
            {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
            {"0%", 0.5, "50%"},
            {"0.00%", 0.12346, "12.35%"},
            {"#,##0,", 1234, "1"},
            {"0.0,,", 1234567, "1.2"},
            {"#.##", 0.5, ".5"},
            {"#.##", 3, "3"},
            {"0.0#", 3.1, "3.1"},
            {"0.0#", 3.14159, "3.14"},
            {"#", 0, ""},
            {"000", 7, "007"},
            {"0.000", 1e20, "100000000000000000000.000"},
            {"0 \"kg\"", 12, "12 kg"},
            {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
            {"[$\xE2\x82\xAC-407] #,##0.00", 3, "\xE2\x82\xAC 3.00"},
            {"0 x 0", 5, "0 5x 0 5"},  // the letter ends the number, the last 0 starts another
            {"0_)", 5, "5 "},
            {"*-0", 5, "\x1F" "5"},
        },
        dot());
}

TEST(FormatNumber, SectionsConditionsAndColours) {
    expect_cases(
        {
            {"0.00;[Red]-0.00", -1.5, "-1.50", 0xC00000},
            {"0.00;[Red]-0.00", 1.5, "1.50"},
            {"[Blue]0;[Red]0", -3, "3", 0xC00000},
            {"[Green]0", -3, "-3", 0x008000},
            {"0;-0;\"zero\"", 0, "zero"},
            {"0;-0", 0, "0"},
            {"0;-0;[Magenta]\"nil\";@", 0, "nil", 0xFF00FF},
            {"[>10]\"big\";0", 5, "5"},
            {"[>10]\"big\";0", 11, "big"},
            {"[<0]0;0", -5, "5"},
            {"[>=100][Red]0;[<0][Blue]0.0;0.00", 150, "150", 0xC00000},
            {"[>=100][Red]0;[<0][Blue]0.0;0.00", -2, "2.0", 0x0000FF},
            {"[>=100][Red]0;[<0][Blue]0.0;0.00", 5, "5.00"},
            {"[=1]\"one\";[=2]\"two\"", 3, "one"},  // every section conditional: the first
            {"[=<5]0;\"x\"", 1, "x"},
            {"[<>5]\"not\";0", std::nan(""), "not"},
            {"General;-General", -2, "-General"},
            {";;;", 5, ""},
            {";;;", -5, ""},
            {"0;0;0;\"t\"", 0, "0"},
            {"@", 5, "5"},  // a text-only format shows numbers as General
            {"@", -5.25, "-5.25"},
            {"\"say \"@", 1e20, "1E+20"},
        },
        dot());
}

TEST(FormatNumber, ScientificAndDigitPatterns) {
    expect_cases(
        {
            {"0.00E+00", 1234567, "1.23E+06"},
            {"0.00E+00", 0.000123, "1.23E-04"},
            {"0.00E+00", 0, "0.00E+00"},
            {"0.00e-00", 1234567, "1.23E+06"},
            {"0.00E+00", -1234567, "-1.23E+06"},
            {"##0.0E+0", 1e100, "1.0E+100"},
            {"0E+00", 2.5, "2E+00"},  // exact tie to even
            {"000-00-0000", 123456789, "123-45-6789"},
            {"000-00-0000", 12, "000-00-0012"},
            {"000-0000", 1234567890123, "123456789-0123"},
            {"(000) 000-0000", 5551234567, "(555) 123-4567"},
            {"#-#", 0, "-"},
            {"00.0-0", 1.23, "01.2-3"},
        },
        dot());
}

// "# ?/?" and "# ?\?/?\?" write the whole number and the nearest fraction
// whose denominator fits; they never collapse to "  /2".
TEST(FormatNumber, Fractions) {
    expect_cases(
        {
            {"# ?/?", 1.5, "1 1/2"},
            {"# ?/?", -1.5, "-1 1/2"},
            {"# ?/?", 0.5, " 1/2"},
            {"# ?/?", 2, "2    "},
            {"# ?/?", 0, "0    "},
            {"# ?/?", 0.3333, " 1/3"},
            {"# ?/?", 3.14159, "3 1/7"},
            {"# ?/?", 0.99, "1    "},
            {"# ?\?/?\?", 1.25, "1  1/4 "},
            {"# ?\?/?\?", 3.14159, "3 14/99"},
            {"# ?\?/?\?", 0.1, "  1/10"},
            {"# ?\?/?\?", 0.999, "1      "},
            {"# ?/?", 2.6666, "2 2/3"},
            {"# ??\?/??\?", 3.14159265, "3  16/113"},
            {"?/?", 1.5, "3/2"},
            {"?/?", 0, "0/1"},
            {"0/00", 0.25, "1/04"},
            {"# ?/?", 12345.5, "12345 1/2"},
            {"#,##0 ?/?", 1.75, "1 3/4"},
            {"#,##0 ?/?", 1234567.25, "1,234,567 1/4"},
        },
        dot());
}

TEST(FormatNumber, DatesAndTimes) {
    expect_cases(
        {
            {"[h]:mm", 1.5, "36:00"},
            {"[mm]:ss", 1.5 / 24, "90:00"},
            {"[ss]", 0.5 / 1440, "30"},
            {"[hhh]", 0.25, "006"},
            {"h:mm AM/PM", 0.75, "6:00 PM"},
            {"h AM/PM", 0, "12 AM"},
            {"hh:mm am/pm", 0.5, "12:00 PM"},
            {"dddd, d mmmm yyyy", 45000, "Wednesday, 15 March 2023"},
            {"ddd d mmm yy", 45000, "Wed 15 Mar 23"},
            {"yyyy-mm-dd", 60, "1900-02-29"},
            {"yyyy-mm-dd", 0, "1900-01-00"},
            {"yyyy-mm-dd", 61, "1900-03-01"},
            {"m/d/yy", 45000, "3/15/23"},
            {"d hh:mm", 0.25, "0 06:00"},
            {"hh:mm:ss", 0.9999999, "00:00:00"},
            {"d hh:mm", 0.9999999, "1 00:00"},
            {"hh:mm:ss.00", 0.5000058, "12:00:00.50"},
            {"mm:ss.0", 61.26 / 86400, "01:01.3"},
            {"hh:mm", -0.25, "-06:00"},
            {"[Red]hh:mm", 0.5, "12:00", 0xC00000},
            {"h:mm;[Red]h:mm", -0.5, "12:00", 0xC00000},
            {"yyyy", 2958465, "9999"},
            {"hh \"o'clock\"", 0.5, "12 o'clock"},
        },
        dot());
}

TEST(FormatNumber, CommaLocaleSeparatorsAndNames) {
    expect_cases(
        {
            {"#,##0.00", 1234.5, "1.234,50"},
            {"0.00E+00", 1234567, "1,23E+06"},
            {"000-00.00", 12345.678, "123-45,68"},
            {"General", -2.5, "-2,5"},
            {"dddd, d mmmm yyyy", 45000, "mi\xC3\xA9rcoles, 15 marzo 2023"},
            {"mmm", 45170, "sep"},
            {"ddd", 45003, "s\xC3\xA1" "b"},
            {"hh:mm:ss.0", 0.5, "12:00:00,0"},
        },
        comma());
}

TEST(FormatNumber, NonFiniteAndHugeValuesNeverCrash) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* code : {"0.00", "#,##0", "0.00E+00", "# ?/?", "000-00", "yyyy-mm-dd hh:mm", "[h]", "0%"}) {
        NumberFormat format = number_format_compile(code);
        for (double x : {inf, -inf, nan, 1e308, -1e308, 5e-324}) {
            FormattedText out = format_number(x, format, dot());
            EXPECT_LT(out.text.size(), 500u) << code << " " << x;
        }
    }
    EXPECT_EQ(format_number(inf, number_format_compile("0.00"), dot()).text, "#NUM!");

    // Decimals and elapsed widths beyond 65,535 are cut to that many.
    std::string many_zeros = "0." + std::string(70000, '0');
    EXPECT_EQ(format_number(1.5, number_format_compile(many_zeros), dot()).text.size(), 2u + 65535u);
    std::string wide_hours = "[" + std::string(70000, 'h') + "]";
    EXPECT_EQ(format_number(1, number_format_compile(wide_hours), dot()).text.size(), 65535u);
    EXPECT_EQ(format_number(nan, number_format_compile("General"), dot()).text, "#NUM!");
}

TEST(SelectSection, ChoosesByConditionThenSign) {
    NumberFormat three = number_format_compile("0;(0);\"z\"");
    EXPECT_EQ(select_section(three.sections, 0).section, &three.sections[2]);
    EXPECT_TRUE(select_section(three.sections, 0).is_signed);
    SectionChoice negative = select_section(three.sections, -4);
    EXPECT_EQ(negative.section, &three.sections[1]);
    EXPECT_EQ(negative.value, 4);

    NumberFormat all_conditions = number_format_compile("[>5]0;[<-5]0");
    SectionChoice none_holds = select_section(all_conditions.sections, 1);
    EXPECT_EQ(none_holds.section, &all_conditions.sections[0]);
    EXPECT_FALSE(none_holds.is_signed);

    NumberFormat last_plain = number_format_compile("0.0;[>5]0;0.00");
    EXPECT_EQ(select_section(last_plain.sections, 1).section, &last_plain.sections[2]);
}

}  // namespace
}  // namespace zorv::sheet
