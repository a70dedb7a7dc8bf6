// Compiling number-format codes: section splitting, the general keyword,
// digit patterns, date fields, brackets and the accounting blank.
#include "sheet/format/number_format.h"

#include <gtest/gtest.h>

namespace zorv::sheet {
namespace {

using format_part::Literal;
using format_part::Number;
using format_part::Text;

DigitToken ph(char c) { return digit_token::Placeholder{c}; }
DigitToken lit(const char* text) { return digit_token::Literal{text}; }
DigitToken point() { return digit_token::DecimalPoint{}; }
FormatPart text_part(const char* text) { return Literal{text}; }

std::vector<DateKind> date_kinds(const FormatSection& section) {
    std::vector<DateKind> kinds;
    for (const FormatPart& part : section.parts)
        if (auto* field = std::get_if<format_part::Date>(&part)) kinds.push_back(field->kind);
    return kinds;
}

TEST(NumberFormatCompile, GeneralKeywords) {
    struct Case {
        const char* code;
        bool general;
    };
    const Case cases[] = {
        {"", true},           {"General", true},        {"GENERAL", true},
        {" general ", true},  {"Est\xC3\xA1ndar", true}, {"\xC2\xA0General\xE3\x80\x80", true},
        {"ESTÁNDAR", false},  {"General;-General", false}, {"0", false},
    };
    for (const Case& c : cases) {
        NumberFormat format = number_format_compile(c.code);
        EXPECT_EQ(format.is_general, c.general) << c.code;
        if (c.general) {
            EXPECT_TRUE(format.sections.empty()) << c.code;
        }
    }
    // The upper-case accented letter is no keyword: the code holds D and S.
    NumberFormat upper = number_format_compile("ESTÁNDAR");
    ASSERT_EQ(upper.sections.size(), 1u);
    EXPECT_TRUE(upper.sections[0].date);

    NumberFormat two = number_format_compile("General;-General");
    ASSERT_EQ(two.sections.size(), 2u);
    EXPECT_TRUE(two.sections[0].general);
    EXPECT_FALSE(two.sections[1].general);
}

TEST(NumberFormatCompile, SplitsSectionsOutsideQuotesBracketsAndEscapes) {
    struct Case {
        const char* code;
        size_t sections;
    };
    const Case cases[] = {
        {"0.00;[Red]-0.00", 2}, {"\"a;b\"0;\\;0", 2}, {";;;", 4},
        {"0;", 2},              {"[<;0]0;0", 2},      {"0;-0;0;@", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number_format_compile(c.code).sections.size(), c.sections) << c.code;

    NumberFormat quoted = number_format_compile("\"a;b\"0;\\;0");
    EXPECT_EQ(quoted.sections[0].parts[0], text_part("a;b"));
    EXPECT_EQ(quoted.sections[1].parts[0], text_part(";"));

    // White space around a ';' stays literal in its section.
    NumberFormat spaced = number_format_compile("0.00 ; -0.00");
    EXPECT_EQ(spaced.sections[0].parts.back(), text_part(" "));
    EXPECT_EQ(spaced.sections[1].parts.front(), text_part(" -"));
}

TEST(NumberFormatCompile, ColourAndNegativeLiteral) {
    NumberFormat format = number_format_compile("0.00;[Red]-0.00");
    const FormatSection& negative = format.sections[1];
    EXPECT_EQ(negative.colour, 0xC00000u);
    EXPECT_EQ(negative.parts, (std::vector<FormatPart>{text_part("-"), Number{}}));
    EXPECT_EQ(negative.frac_digits, 2u);

    struct Case {
        const char* code;
        std::optional<uint32_t> colour;
    };
    const Case cases[] = {
        {"[Blue]0", 0x0000FF},   {"[AZUL]0", 0x0000FF},   {"[cian]0", 0x00FFFF},
        {"[Verde]0", 0x008000},  {"[negro]0", 0x000000},  {"[Blanco]0", 0xFFFFFF},
        {"[Amarillo]0", 0xFFFF00}, {"[magenta]0", 0xFF00FF}, {"[Color10]0", std::nullopt},
        {"[Purple]0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(number_format_compile(c.code).sections[0].colour, c.colour) << c.code;
}

TEST(NumberFormatCompile, DigitCountsGroupingAndScaling) {
    struct Case {
        const char* code;
        uint64_t int_digits, frac_digits, frac_optional;
        int32_t scale_commas;
        bool grouping, percent, scientific;
    };
    const Case cases[] = {
        {"#,##0", 1, 0, 0, 0, true, false, false},
        {"#,##0,", 1, 0, 0, 1, true, false, false},
        {"0.0,,", 1, 1, 0, 2, false, false, false},
        {"0.0#", 1, 1, 1, 0, false, false, false},
        {"#.##", 0, 0, 2, 0, false, false, false},
        {"0%", 1, 0, 0, 0, false, true, false},
        {"0.00E+00", 1, 2, 0, 0, false, false, true},
        {"0.00e-0", 1, 2, 0, 0, false, false, true},
        {"0E5", 1, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        const FormatSection s = number_format_compile(c.code).sections.at(0);
        EXPECT_EQ(s.int_digits, c.int_digits) << c.code;
        EXPECT_EQ(s.frac_digits, c.frac_digits) << c.code;
        EXPECT_EQ(s.frac_optional, c.frac_optional) << c.code;
        EXPECT_EQ(s.scale_commas, c.scale_commas) << c.code;
        EXPECT_EQ(s.grouping, c.grouping) << c.code;
        EXPECT_EQ(s.percent, c.percent) << c.code;
        EXPECT_EQ(s.scientific, c.scientific) << c.code;
    }
}

TEST(NumberFormatCompile, PatternLiteralsBetweenPlaceholders) {
    FormatSection phone = number_format_parse("(000) 000-0000");
    EXPECT_EQ(phone.parts, (std::vector<FormatPart>{text_part("("), Number{}}));
    EXPECT_EQ(phone.pattern, (std::vector<DigitToken>{ph('0'), ph('0'), ph('0'), lit(")"), lit(" "), ph('0'),
                                                      ph('0'), ph('0'), lit("-"), ph('0'), ph('0'), ph('0'),
                                                      ph('0')}));

    FormatSection kg = number_format_parse("0 \"kg\"");
    EXPECT_EQ(kg.parts, (std::vector<FormatPart>{Number{}, text_part(" kg")}));

    FormatSection interrupted = number_format_parse("0 x 0");
    EXPECT_EQ(interrupted.parts, (std::vector<FormatPart>{Number{}, text_part("x "), Number{}}));
    EXPECT_EQ(interrupted.pattern, (std::vector<DigitToken>{ph('0'), lit(" "), ph('0')}));

    FormatSection quoted = number_format_parse("000\"-\"00");
    EXPECT_EQ(quoted.pattern, (std::vector<DigitToken>{ph('0'), ph('0'), ph('0'), lit("-"), ph('0'), ph('0')}));

    FormatSection escaped = number_format_parse("00\\.00");
    EXPECT_EQ(escaped.pattern, (std::vector<DigitToken>{ph('0'), ph('0'), lit("."), ph('0'), ph('0')}));

    FormatSection fraction = number_format_parse("# ?/?");
    EXPECT_EQ(fraction.parts, (std::vector<FormatPart>{Number{}}));
    EXPECT_EQ(fraction.pattern, (std::vector<DigitToken>{ph('#'), lit(" "), ph('?'), lit("/"), ph('?')}));
    EXPECT_EQ(fraction.int_digits, 2u);
    ASSERT_TRUE(section_fraction_layout(fraction));
    EXPECT_EQ(section_fraction_layout(fraction)->numerator_begin, 2u);
    EXPECT_FALSE(section_fraction_layout(number_format_parse("000-00-0000")));
    EXPECT_FALSE(section_fraction_layout(number_format_parse("0.0/0")));

    EXPECT_EQ(number_format_parse("0.0").pattern, (std::vector<DigitToken>{ph('0'), point(), ph('0')}));
}

TEST(NumberFormatCompile, DateFields) {
    using K = DateKind;
    struct Case {
        const char* code;
        std::vector<DateKind> kinds;
    };
    const Case cases[] = {
        {"mm:ss", {K::Minute2, K::Second2}},
        {"mm/dd/yyyy", {K::Month2, K::Day2, K::YearLong}},
        {"h:mm", {K::Hour, K::Minute2}},
        {"d-mmm-yy", {K::Day, K::MonthAbbr, K::YearShort}},
        {"dddd, mmmm", {K::WeekdayName, K::MonthName}},
        {"ddd mmmmm", {K::WeekdayAbbr, K::MonthName}},
        {"[h]:mm:ss.000", {K::Elapsed, K::Minute2, K::Second2, K::SecondFraction}},
        {"hh:mm am/pm", {K::Hour2, K::Minute2, K::AmPm}},
        {"hh:mm A/P", {K::Hour2, K::Minute2}},
        {"HH:MM:SS", {K::Hour2, K::Minute2, K::Second2}},
        {"ss .00", {K::Second2}},
        {"m", {K::Month}},
        {"yyy", {K::YearLong}},
    };
    for (const Case& c : cases) {
        FormatSection section = number_format_parse(c.code);
        EXPECT_TRUE(section.date) << c.code;
        EXPECT_EQ(date_kinds(section), c.kinds) << c.code;
    }

    FormatSection elapsed = number_format_parse("[h]:mm:ss.000");
    EXPECT_EQ(std::get<format_part::Date>(elapsed.parts[0]), (DateField{K::Elapsed, 'h', 1}));
    EXPECT_EQ(std::get<format_part::Date>(elapsed.parts.back()).width, 3u);

    FormatSection ampm_literal = number_format_parse("hh:mm A/P");
    EXPECT_EQ(ampm_literal.parts.back(), text_part(" A/P"));

    // 'E', 'A' and AM/PM alone make no date section.
    for (const char* code : {"0E+0", "AM/PM", "\"day\"0", "\\d0", "[Red]0"})
        EXPECT_FALSE(number_format_parse(code).date) << code;
    EXPECT_TRUE(number_format_parse("[ss]").date);
}

TEST(NumberFormatCompile, BracketsConditionsCurrencyAndFill) {
    NumberFormat conditions = number_format_compile("[>=100]0;[<0]0.0;0.00");
    EXPECT_EQ(conditions.sections[0].condition, (FormatCondition{">=", 100}));
    EXPECT_EQ(conditions.sections[1].condition, (FormatCondition{"<", 0}));
    EXPECT_FALSE(conditions.sections[2].condition);
    EXPECT_EQ(number_format_parse("[=<5]0").condition, (FormatCondition{"=<", 5}));
    EXPECT_EQ(number_format_parse("[> -1.5e1 ]0").condition, (FormatCondition{">", -15}));
    EXPECT_FALSE(number_format_parse("[>abc]0").condition);

    EXPECT_EQ(number_format_parse("[$\xE2\x82\xAC-407] #,##0.00").parts,
              (std::vector<FormatPart>{text_part("\xE2\x82\xAC "), Number{}}));
    EXPECT_EQ(number_format_parse("[$-409]0").parts, (std::vector<FormatPart>{Number{}}));

    FormatSection fill = number_format_parse("*-0*x");
    EXPECT_EQ(fill.parts, (std::vector<FormatPart>{text_part("\x1F"), Number{}}));

    FormatSection underscore = number_format_parse("0_)");
    EXPECT_EQ(underscore.parts, (std::vector<FormatPart>{Number{}, text_part(" ")}));

    FormatSection text_only = number_format_parse("@");
    EXPECT_EQ(text_only.parts, (std::vector<FormatPart>{Text{}}));

    // An unterminated quote and bracket take the rest of the section.
    EXPECT_EQ(number_format_parse("0\"abc").parts, (std::vector<FormatPart>{Number{}, text_part("abc")}));
    EXPECT_EQ(number_format_parse("0[Red").colour, 0xC00000u);
    EXPECT_EQ(number_format_parse("0\\").parts, (std::vector<FormatPart>{Number{}}));
}

TEST(NumberFormatCompile, QuestionMarksAloneBecomeBlank) {
    FormatSection zero = number_format_parse("_-* \"-\"??_-");
    EXPECT_EQ(zero.parts, (std::vector<FormatPart>{text_part(" \x1F-"), text_part("  "), text_part(" ")}));
    // A fraction of '?' placeholders keeps its number.
    FormatSection improper = number_format_parse("?/?");
    EXPECT_EQ(improper.parts, (std::vector<FormatPart>{Number{}}));
}

TEST(NumberFormatCompile, MalformedCodesNeverFail) {
    for (const char* code : {"[", "]", "\"", "\\", "*", "_", "[>", "0.0.0,,,", "\xFF\xFE", "[h", "E+", ";;;;;;",
                             "##;##;##;##;##", "0\"\"0", "[$", "mmmmmmmmmmmm"}) {
        NumberFormat format = number_format_compile(code);
        EXPECT_FALSE(format.sections.empty()) << code;
    }
    // Long codes from files compile in one pass (look-ahead is indexed).
    std::string dashes, months, fills;
    for (int k = 0; k < 20000; ++k) dashes += "0-", months += "m ", fills += "*x\\";
    EXPECT_EQ(number_format_parse(dashes).pattern.size(), 39999u);
    EXPECT_EQ(number_format_parse(months).parts.size(), 40000u);
    EXPECT_EQ(number_format_parse(fills).parts.size(), 1u);
}

TEST(NumberFormatBuiltin, KnownCodesByteForByte) {
    EXPECT_EQ(builtin_number_format("General"), 0u);
    EXPECT_EQ(builtin_number_format("# ?/?"), 12u);
    EXPECT_EQ(builtin_number_format("# ?\?/?\?"), 13u);
    EXPECT_EQ(builtin_number_format("@"), 49u);
    EXPECT_FALSE(builtin_number_format("general"));
    EXPECT_FALSE(builtin_number_format("dd/mm/yyyy"));
}

}  // namespace
}  // namespace zorv::sheet
