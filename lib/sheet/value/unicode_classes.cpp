// Whitespace, UTF-8 decoding and upper-casing over the generated Unicode tables.
// Decoding is forgiving: a stray byte counts as one replacement character so that
// positions stay byte offsets of the caller's text.
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {

bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char32_t utf8_decode_at(std::string_view text, std::size_t pos, std::size_t& len) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    len = 1;
    if (b0 < 0x80) return b0;
    std::size_t need = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) { need = 1; c = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { need = 2; c = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { need = 3; c = b0 & 0x07; }
    else return 0xFFFD;
    if (pos + need >= text.size()) return 0xFFFD;
    for (std::size_t i = 1; i <= need; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[need] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    len = need + 1;
    return c;
}

void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string unicode_to_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b));
            ++pos;
            continue;
        }
        std::size_t len = 0;
        char32_t c = utf8_decode_at(text, pos, len);
        const char* upper = unicode_upper_mapping(c);
        if (upper) out += upper;
        else out.append(text.substr(pos, len));
        pos += len;
    }
    return out;
}

}  // namespace zorv::sheet
