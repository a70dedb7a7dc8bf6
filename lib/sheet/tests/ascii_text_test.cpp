// ASCII case folding of the engine's fixed words: only A-Z/a-z fold, other
// bytes (UTF-8 letters included) must match exactly.
#include <gtest/gtest.h>

#include "sheet/value/ascii_text.h"

namespace zorv::sheet {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"VERDADERO", "verdadero", true}, {"#N/A", "#n/a", true},   {"", "", true},
        {"TRUE", "TRUE ", false},         {"\xC3\x89", "\xC3\xA9", false},  // É and é stay apart
        {"@", "`", false},                {"[", "{", false},        // neighbours of the letter ranges
    };
    for (const Case& c : cases) EXPECT_EQ(ascii_eq_nocase(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
    EXPECT_TRUE(ascii_starts_with_nocase("_xlfn.SUM", "_XLFN."));
    EXPECT_FALSE(ascii_starts_with_nocase("_xl", "_xlfn."));
    EXPECT_EQ(ascii_uppered("a\xC3\xA9z"), "A\xC3\xA9Z");
    EXPECT_EQ(ascii_lowered("GeNeRaL"), "general");
}

TEST(AsciiText, DigitsOnly) {
    EXPECT_TRUE(ascii_digits_only("0123456789"));
    EXPECT_FALSE(ascii_digits_only(""));
    EXPECT_FALSE(ascii_digits_only("12a"));
    EXPECT_FALSE(ascii_digits_only("\xD9\xA1"));  // ARABIC-INDIC DIGIT ONE is no ASCII digit
}

TEST(AsciiText, Trimmed) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ", "a b"},
        {"\ta\r\n", "a"},
        {"\xC2\xA0" "a" "\xC2\xA0", "\xC2\xA0" "a" "\xC2\xA0"},  // NO-BREAK SPACE is not ASCII white space
        {"x", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii_trimmed(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zorv::sheet
