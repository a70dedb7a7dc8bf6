// Encoding detection and decoding of text of unknown origin, and the small value
// parsers: hexadecimal colours, lengths, SpreadsheetML colour attributes, outlines.
#include "io/text/encoding.h"

#include <gtest/gtest.h>

#include "io/text/outline.h"
#include "io/text/utf8.h"
#include "io/text/value_parsers.h"

namespace zorv::io {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string utf16le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) { out.push_back(c); out.push_back('\0'); }
    return out;
}

TEST(Encoding, DetectsEncodingsByTheirRules) {
    struct Case { std::string bytes; TextEncoding expected; const char* why; };
    const Case cases[] = {
        {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, "UTF-8 mark"},
        {"\xFF\xFE", TextEncoding::Utf16Le, "UTF-16LE mark, 2 bytes"},
        {"\xFE\xFF", TextEncoding::Utf16Be, "UTF-16BE mark, 2 bytes"},
        {std::string("a\0b", 3), TextEncoding::Utf8, "too short for the pair test"},
        {utf16le("plain ascii text"), TextEncoding::Utf16Le, "UTF-16LE without mark, valid UTF-8 too"},
        {std::string("\0p\0l\0a\0i\0n", 10), TextEncoding::Utf16Be, "UTF-16BE without mark"},
        {"abcdefgh" + std::string("a\0", 2), TextEncoding::Utf8, "under 30 % of pairs look like UTF-16"},
        {"caf\xC3", TextEncoding::Utf8, "last character cut after its first byte"},
        {"caf\xE9", TextEncoding::Utf8, "a lone E9 at the end counts as a cut sequence"},
        {"ab\xC3xy", TextEncoding::Windows1252, "stray C3 inside ASCII"},
        {"caf\xE9 ", TextEncoding::Windows1252, "three code pages tie; Windows-1252 wins ties"},
        {"caf\x82 ", TextEncoding::Ibm850, "e-acute in code page 850"},
        {"a\xA4" "b\xBD" "c", TextEncoding::Latin9, "euro and oe in ISO-8859-15"},
        {"", TextEncoding::Utf8, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_text_encoding(bytes_of(c.bytes)), c.expected) << c.why;
}

TEST(Encoding, DecodesEachEncoding) {
    struct Case { TextEncoding encoding; std::string bytes; std::string text; };
    const Case cases[] = {
        {TextEncoding::Utf8Bom, "\xEF\xBB\xBFhi", "hi"},
        {TextEncoding::Utf8, "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {TextEncoding::Utf16Le, std::string("\xFF\xFEh\0\x3D\xD8\x00\xDE", 8), "h\xF0\x9F\x98\x80"},
        {TextEncoding::Utf16Be, std::string("\xFE\xFF\0h\xD8\x00", 6), "h\xEF\xBF\xBD"},
        {TextEncoding::Windows1252, "\x80\x81\x9F", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
        {TextEncoding::Ibm850, "\x82\xB0", "\xC3\xA9\xE2\x96\x91"},
        {TextEncoding::Latin1, "\xA4\xE9", "\xC2\xA4\xC3\xA9"},
        {TextEncoding::Latin9, "\xA4\xBD", "\xE2\x82\xAC\xC5\x93"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_text(c.encoding, bytes_of(c.bytes)), c.text) << static_cast<int>(c.encoding);
    EXPECT_EQ(decode_text_auto(bytes_of("\xFF\xFE" + utf16le("ok"))), "ok");
    EXPECT_EQ(decode_text_auto(bytes_of("caf\xE9 ")), "caf\xC3\xA9 ");
}

TEST(ValueParsers, ParsesHexColours) {
    struct Case { const char* text; std::optional<std::uint32_t> rgb; };
    const Case cases[] = {
        {"#FF8800", 0xFF8800}, {"ff8800", 0xFF8800}, {"##ff8800", 0xFF8800}, {" 80FF8800 ", 0xFF8800},
        {"zzFF8800", 0xFF8800},  // the alpha is not validated
        {"#F80", std::nullopt}, {"#GG8800", std::nullopt}, {"+FF880", 0xFF880}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.rgb) << c.text;
}

TEST(ValueParsers, ParsesLengthsWithUnits) {
    struct Case { const char* text; std::optional<float> pt; };
    const Case cases[] = {
        {"12pt", 12.0f}, {"1in", 72.0f}, {"1inch", 72.0f}, {"10px", 7.5f}, {"12 pt", 12.0f}, {"2pc", 24.0f},
        {"25.4mm", 72.0f}, {"-1.5pt", -1.5f}, {"12", std::nullopt}, {"50%", std::nullopt},
        {"12PT", std::nullopt}, {"pt", std::nullopt}, {"1e3pt", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pt = parse_length_pt(c.text);
        ASSERT_EQ(pt.has_value(), c.pt.has_value()) << c.text;
        if (pt) {
            EXPECT_FLOAT_EQ(*pt, *c.pt) << c.text;
        }
    }
    EXPECT_NEAR(parse_length_pt("2.54cm").value(), 72.0f, 1e-4);
}

TEST(ValueParsers, ReadsSpreadsheetColourAttributes) {
    const std::array<std::uint32_t, 12> theme = {0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                                 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
    XlsxColor c = read_color_attrs(" rgb=\"FF0000FF\"", theme);
    EXPECT_EQ(c.kind, XlsxColorKind::Explicit);
    EXPECT_EQ(c.rgb, 0x0000FFu);
    EXPECT_EQ(read_color_attrs(" rgb=\"zz\" theme=\"1\"", theme).kind, XlsxColorKind::None);
    c = read_color_attrs(" theme=\"0\"", theme);
    EXPECT_EQ(c.kind, XlsxColorKind::Theme);
    EXPECT_EQ(c.theme_slot, 1);
    EXPECT_EQ(c.rgb, 0xFFFFFFu);
    EXPECT_EQ(read_color_attrs(" theme=\"12\"", theme).kind, XlsxColorKind::None);
    EXPECT_EQ(read_color_attrs(" theme=\"x\"", theme).kind, XlsxColorKind::None);
    c = read_color_attrs(" theme=\"4\" tint=\"-0.249977111117893\"", theme);
    EXPECT_EQ(c.tint, -2500);
    EXPECT_EQ(c.rgb, 0x2F5396u);  // lightness 124 -> 93 on the 0-240 scale, hue 146 and saturation 125 kept
    EXPECT_EQ(read_color_attrs(" theme=\"5\" tint=\"7\"", theme).rgb, 0xFFFFFFu);  // clamped to 1: white
    EXPECT_EQ(read_color_attrs(" theme=\"5\" tint=\"bad\"", theme).rgb, 0xED7D31u);
    EXPECT_EQ(color_adjust_lightness(0x808080, -1.0), 0x000000u);
    EXPECT_EQ(color_adjust_lightness(0x12345678, 0.0), 0x345678u);
}

TEST(ValueParsers, CollectsOutlineSegments) {
    std::vector<OutlineSegment> out;
    outline_move_to(out, 1.5f, 2);
    outline_line_to(out, 3, 4);
    outline_quad_to(out, 1, 2, 3, 4);
    outline_curve_to(out, 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(std::get<OutlineMoveTo>(out[0]).to.x, 1.5);
    EXPECT_EQ(std::get<OutlineCurveTo>(out[3]).to.y, 6.0);
}

TEST(Utf8, ReplacesEachInvalidSequenceOnce) {
    EXPECT_EQ(utf8_lossy(std::string_view("a\xF0\x9F" "A\xED\xA0\x80z")), "a\xEF\xBF\xBD" "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(Utf8, ToUtf16PairsAstralCodePointsAndReplacesInvalidSequences) {
    struct Case {
        std::string_view utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Aé€", u"A\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // U+1F600 as a surrogate pair
        {"a\xC3", u"a\uFFFD"},                  // cut at the end
        {"\xED\xA0\x80!", u"\uFFFD\uFFFD\uFFFD!"},  // an encoded surrogate: one U+FFFD per byte
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf8, ValidOnlyWhenTheWholeTextIs) {
    EXPECT_TRUE(utf8_valid(""));
    EXPECT_TRUE(utf8_valid("a\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_FALSE(utf8_valid("a\xC3"));          // cut at the end
    EXPECT_FALSE(utf8_valid("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(utf8_valid("ok\xFFok"));
}

}  // namespace
}  // namespace zorv::io
