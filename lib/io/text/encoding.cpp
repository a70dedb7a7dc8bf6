// Encoding detection for text of unknown origin. Byte-order marks and a UTF-16
// pattern test come first, then UTF-8 validity; otherwise each Western code page
// scores how plausible its reading of the high bytes is, ties going to Windows-1252.
#include "io/text/encoding.h"

#include <array>

#include <unicode/uchar.h>

#include "io/text/utf8.h"

namespace zorv::io {

namespace {

using HighTable = std::array<char32_t, 128>;

constexpr HighTable kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8,
    0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2,
    0x25A0, 0x00A0};

// Bytes 80-9F of Windows-1252; the five unassigned bytes stand for the C1 controls.
constexpr std::array<char32_t, 32> kCp1252Low = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

HighTable make_latin1() {
    HighTable t{};
    for (int i = 0; i < 128; ++i) t[i] = char32_t(0x80 + i);
    return t;
}

HighTable make_cp1252() {
    HighTable t = make_latin1();
    for (int i = 0; i < 32; ++i) t[i] = kCp1252Low[i];
    return t;
}

// The eight places where ISO-8859-15 differs from ISO-8859-1.
constexpr std::array<std::uint8_t, 8> kLatin9Bytes = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
constexpr std::array<char32_t, 8> kLatin9Chars = {0x20AC, 0x0160, 0x0161, 0x017D, 0x017E, 0x0152, 0x0153, 0x0178};

HighTable make_latin9() {
    HighTable t = make_latin1();
    for (int i = 0; i < 8; ++i) t[kLatin9Bytes[i] - 0x80] = kLatin9Chars[i];
    return t;
}

const HighTable& table_for(TextEncoding encoding) {
    static const HighTable cp1252 = make_cp1252(), latin1 = make_latin1(), latin9 = make_latin9();
    switch (encoding) {
    case TextEncoding::Ibm850: return kCp850;
    case TextEncoding::Latin1: return latin1;
    case TextEncoding::Latin9: return latin9;
    default: return cp1252;
    }
}

bool is_plausible_mark(char32_t c) {
    switch (c) {
    case 0x00A0: case 0x00A1: case 0x00A3: case 0x00A7: case 0x00A9: case 0x00AB: case 0x00AE: case 0x00B0:
    case 0x00B7: case 0x00BB: case 0x00BF: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C:
    case 0x201D: case 0x2026: case 0x20AC:
        return true;
    default:
        return false;
    }
}

// How plausible the reading of the high bytes is: letters +2 (a capital right after a
// lower-case letter 0), common marks +1, controls, U+FFFD and box drawing -3, others -1.
std::int64_t score(TextEncoding encoding, std::span<const std::uint8_t> bytes) {
    const HighTable& table = table_for(encoding);
    // Per byte: the decoded character's case and the points it scores when not a capital after a lower-case letter.
    std::array<std::int8_t, 128> points{};
    std::array<bool, 128> upper{}, exempt{};
    std::array<bool, 256> lower{};
    for (int i = 0; i < 256; ++i) {
        const char32_t c = i < 0x80 ? char32_t(i) : table[i - 0x80];
        lower[i] = u_isULowercase(static_cast<UChar32>(c));
    }
    for (int i = 0; i < 128; ++i) {
        const char32_t c = table[i];
        upper[i] = u_isUUppercase(static_cast<UChar32>(c));
        if (u_isUAlphabetic(static_cast<UChar32>(c))) points[i] = 2;
        else if (is_plausible_mark(c)) points[i] = 1;
        else if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F) || (c >= 0x2500 && c <= 0x25FF)) points[i] = -3;
        else points[i] = -1;
    }
    if (encoding == TextEncoding::Latin9)
        for (std::uint8_t b : kLatin9Bytes) exempt[b - 0x80] = true;
    std::int64_t sum = 0;
    bool prev_lower = false;  // the text starts after a space
    for (const std::uint8_t b : bytes) {
        if (b >= 0x80) {
            const int i = b - 0x80;
            if (!(upper[i] && prev_lower && !exempt[i])) sum += points[i];
        }
        prev_lower = lower[b];
    }
    return sum;
}

char32_t utf16_unit(std::span<const std::uint8_t> b, std::size_t i, bool little) {
    return little ? char32_t(b[i] | b[i + 1] << 8) : char32_t(b[i] << 8 | b[i + 1]);
}

std::string decode_utf16(std::span<const std::uint8_t> b, bool little) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i + 1 < b.size()) {
        const char32_t unit = utf16_unit(b, i, little);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < b.size()) {
            const char32_t low = utf16_unit(b, i, little);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                utf8_append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        utf8_append(out, (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t(0xFFFD) : unit);
    }
    if (i < b.size()) utf8_append(out, 0xFFFD);  // an odd byte at the end
    return out;
}

}  // namespace

TextEncoding detect_text_encoding(std::span<const std::uint8_t> bytes) {
    const std::size_t len = bytes.size();
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TextEncoding::Utf8Bom;
    if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Utf16Le;
    if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::Utf16Be;
    if (len >= 4) {
        const std::size_t window = std::min<std::size_t>(len, 4096);
        const std::size_t n = window / 2;
        std::size_t le = 0, be = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
            if (a != 0 && b == 0) ++le;
            if (a == 0 && b != 0) ++be;
        }
        if (le * 10 >= n * 3 && be * 10 < n) return TextEncoding::Utf16Le;
        if (le * 10 < n && be * 10 >= n * 3) return TextEncoding::Utf16Be;
    }
    if (utf8_valid_or_cut(bytes)) return TextEncoding::Utf8;
    const std::int64_t s1252 = score(TextEncoding::Windows1252, bytes);
    const std::int64_t s850 = score(TextEncoding::Ibm850, bytes);
    const std::int64_t s1 = score(TextEncoding::Latin1, bytes);
    const std::int64_t s15 = score(TextEncoding::Latin9, bytes);
    if (s1 > s1252 && s1 > s850 && s1 > s15) return TextEncoding::Latin1;
    if (s15 > s1252 && s15 > s850) return TextEncoding::Latin9;
    if (s850 > s1252) return TextEncoding::Ibm850;
    return TextEncoding::Windows1252;
}

std::string decode_text(TextEncoding encoding, std::span<const std::uint8_t> bytes) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return utf8_lossy(bytes);
    case TextEncoding::Utf8Bom:
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
        return utf8_lossy(bytes);
    case TextEncoding::Utf16Le:
        if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) bytes = bytes.subspan(2);
        return decode_utf16(bytes, true);
    case TextEncoding::Utf16Be:
        if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) bytes = bytes.subspan(2);
        return decode_utf16(bytes, false);
    default: {
        const HighTable& table = table_for(encoding);
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 4);
        for (const std::uint8_t b : bytes) {
            if (b < 0x80) out.push_back(static_cast<char>(b));
            else utf8_append(out, table[b - 0x80]);
        }
        return out;
    }
    }
}

std::string decode_text_auto(std::span<const std::uint8_t> bytes) {
    return decode_text(detect_text_encoding(bytes), bytes);
}

}  // namespace zorv::io
