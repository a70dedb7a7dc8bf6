// Display text of values under number formats, fill-marker removal, and the
// readers of localized numbers and typed times; accounting codes.
#include "sheet/format/value_display.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/format/number_format.h"
#include "support/locales.h"

namespace zorv::sheet {
namespace {

using testing::comma;
using testing::dot;

FormattedText show(const Value& value, const char* code, const NumberLocale& locale = dot()) {
    return format_value(value, number_format_compile(code), locale);
}

TEST(FormatValue, EveryValueKind) {
    EXPECT_EQ(show(Value::empty(), "0.00"), (FormattedText{"", std::nullopt}));
    EXPECT_EQ(show(Value::number(1234.5), "[Red]#,##0.00"), (FormattedText{"1,234.50", 0xC00000}));
    EXPECT_EQ(show(Value::number(1.5), "General", comma()).text, "1,5");
    EXPECT_EQ(show(Value::boolean(true), "0.00").text, "TRUE");
    EXPECT_EQ(show(Value::boolean(false), "[Red]0").text, "FALSE");
    EXPECT_EQ(show(Value::boolean(false), "[Red]0").colour, std::nullopt);
    EXPECT_EQ(show(Value::boolean(true), "0", comma()).text, "VERDADERO");
    EXPECT_EQ(show(Value::boolean(false), "0", comma()).text, "FALSO");
    EXPECT_EQ(show(Value::error(CellError::Div0), "0").text, "#DIV/0!");
    EXPECT_EQ(show(Value::error(CellError::Na), "[Blue]@"), (FormattedText{"#N/A", std::nullopt}));
    EXPECT_EQ(show(Value::array(Matrix::filled(2, 2, Value::number(1))), "0").text, "#VALUE!");
}

TEST(FormatValue, TextSections) {
    struct Case {
        const char* code;
        const char* text;
        std::optional<uint32_t> colour;
    };
    const Case cases[] = {
        {"0;-0;0;\"<\"@\">\"", "<abc>", std::nullopt},
        {"0.00", "abc", std::nullopt},
        {"General", "abc", std::nullopt},
        {"[Blue]@", "abc", 0x0000FF},
        {"0;0;0;", "", std::nullopt},
        {"0;[Green]@\" x\"", "abc x", 0x008000},
        {";;;", "", std::nullopt},  // four sections: the empty fourth hides text
        {"@@", "abcabc", std::nullopt},
        {"_(@_)", " abc ", std::nullopt},
    };
    for (const Case& c : cases) {
        FormattedText out = show(Value::text("abc"), c.code);
        EXPECT_EQ(out.text, c.text) << c.code;
        EXPECT_EQ(out.colour, c.colour) << c.code;
    }
}

TEST(FormatValue, LongTextStopsAfterTheLimitIsPassed) {
    std::string big(600000, 'x');
    FormattedText out = show(Value::text(big), "@@@@");
    EXPECT_EQ(out.text.size(), 1200000u);
}

TEST(FormattedTextString, RemovesFillMarkersKeepsColour) {
    FormattedText with_fill = show(Value::number(-5), "[Red]* 0;[Red]*-(0)");
    EXPECT_EQ(with_fill.text, "\x1F(5)");
    EXPECT_EQ(formatted_text_string(with_fill), (FormattedText{"(5)", 0xC00000}));
    EXPECT_EQ(formatted_text_string(FormattedText{"a\x1F" "b\x1F", std::nullopt}).text, "ab");
}

TEST(ParseLocalizedNumber, DotAndCommaConventions) {
    struct Case {
        const char* text;
        char decimal, group;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1,234.5", '.', ',', 1234.5},
        {"-1,234", '.', ',', -1234},
        {"+12", '.', ',', 12},
        {"  42  ", '.', ',', 42},
        {"1,23", '.', ',', std::nullopt},
        {"12,3456", '.', ',', std::nullopt},
        {"1,234,567.25", '.', ',', 1234567.25},
        {"1234,567", '.', ',', std::nullopt},
        {"1.5e3", '.', ',', 1500},
        {"2E-2", '.', ',', 0.02},
        {"1e+-5", '.', ',', std::nullopt},
        {"1e", '.', ',', std::nullopt},
        {"E5", '.', ',', std::nullopt},
        {"1 234", '.', ',', std::nullopt},
        {"", '.', ',', std::nullopt},
        {"   ", '.', ',', std::nullopt},
        {".5", '.', ',', 0.5},
        {"5.", '.', ',', 5},
        {"-", '.', ',', std::nullopt},
        {".", '.', ',', std::nullopt},
        {"--5", '.', ',', std::nullopt},
        {"1.2.3", '.', ',', std::nullopt},
        {"inf", '.', ',', std::nullopt},
        {"nan", '.', ',', std::nullopt},
        {"0x10", '.', ',', std::nullopt},
        {"1.234,5", ',', '.', 1234.5},
        {"1.5", ',', '.', 1.5},
        {"-1.5", ',', '.', -1.5},
        {"1.500", ',', '.', 1500},
        {"1.5.6", ',', '.', std::nullopt},
        {"1,5E2", ',', '.', 150},
        {"12.34,5", ',', '.', std::nullopt},
        {"3,25", ',', '.', 3.25},
    };
    for (const Case& c : cases) {
        std::optional<double> got = parse_localized_number(c.text, c.decimal, c.group);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << "\"" << c.text << "\"";
        if (got && c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.text;
        }
    }
}

TEST(ParseTimeText, HoursMinutesSeconds) {
    auto nine_thirty = parse_time_text("9:30");
    ASSERT_TRUE(nine_thirty);
    EXPECT_DOUBLE_EQ(nine_thirty->first, 9.5 / 24);
    EXPECT_EQ(nine_thirty->second, "hh:mm");

    auto late = parse_time_text(" 23:59:59 ");
    ASSERT_TRUE(late);
    EXPECT_DOUBLE_EQ(late->first, 86399.0 / 86400);
    EXPECT_EQ(late->second, "hh:mm:ss");

    for (const char* bad : {"24:00", "9:60", "9:00:60", "9:5:7:1", "123:00", "9:3a", "9", ":30", "9:", "", "-1:00"})
        EXPECT_FALSE(parse_time_text(bad)) << bad;
}

TEST(AccountingFormatCode, TemplatesAndZeroSection) {
    EXPECT_EQ(accounting_format_code("\xE2\x82\xAC", true, 2),
              "_-* #,##0.00 \"\xE2\x82\xAC\"_-;-* #,##0.00 \"\xE2\x82\xAC\"_-;_-* \"-\"?\? \"\xE2\x82\xAC\"_-;_-@_-");
    EXPECT_EQ(accounting_format_code("$", false, 0),
              "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
    EXPECT_EQ(accounting_format_code("", true, 1), "_-* #,##0.0_-;-* #,##0.0_-;_-* \"-\"?_-;_-@_-");

    // Compiled, the zero section writes a dash and one space per decimal.
    NumberFormat code = number_format_compile(accounting_format_code("", false, 2));
    EXPECT_EQ(formatted_text_string(format_value(Value::number(0), code, dot())).text, " -   ");
    EXPECT_EQ(formatted_text_string(format_value(Value::number(-1234.5), code, dot())).text, "-1,234.50 ");
    NumberFormat dollars = number_format_compile(accounting_format_code("$", false, 2));
    EXPECT_EQ(formatted_text_string(format_value(Value::number(-1234.5), dollars, dot())).text, " $(1,234.50)");
    EXPECT_EQ(formatted_text_string(format_value(Value::text("x"), dollars, dot())).text, " x ");
}

}  // namespace
}  // namespace zorv::sheet
