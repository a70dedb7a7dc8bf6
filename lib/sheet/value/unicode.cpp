// Unicode helpers of the value layer; classes and decoding come from the
// formula layer's tables, the lowercase mapping from lowercase_table.cpp.
#include "sheet/value/unicode.h"

#include <algorithm>

#include "sheet/value/lowercase_table.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 1;
        char32_t c = utf8_decode_at(text, begin, len);
        if (!is_unicode_whitespace(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 1;
        char32_t c = utf8_decode_at(text, start, len);
        if (start + len != end) {
            // A stray continuation byte: not white space.
            break;
        }
        if (!is_unicode_whitespace(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t utf8_char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        std::size_t len = 1;
        utf8_decode_at(text, pos, len);
        pos += std::max<std::size_t>(len, 1);
    }
    return count;
}

std::size_t utf8_byte_offset(std::string_view text, std::size_t char_index) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < char_index && pos < text.size(); ++i) {
        std::size_t len = 1;
        utf8_decode_at(text, pos, len);
        pos += std::max<std::size_t>(len, 1);
    }
    return std::min(pos, text.size());
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void append_lowercase(std::u32string& out, char32_t ch) {
    if (ch < 0x80) {
        out += (ch >= 'A' && ch <= 'Z') ? static_cast<char32_t>(ch - 'A' + 'a') : ch;
        return;
    }
    if (ch == 0x130) {  // capital I with dot above lowercases to i + combining dot above
        out += U'i';
        out += static_cast<char32_t>(0x307);
        return;
    }
    const LowercasePair* end = kLowercasePairs + kLowercasePairCount;
    const LowercasePair* it = std::lower_bound(kLowercasePairs, end, ch,
                                               [](const LowercasePair& p, char32_t c) { return p.upper < c; });
    out += (it != end && it->upper == ch) ? it->lower : ch;
}

std::string to_lower_unicode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::u32string mapped;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        char32_t c = utf8_decode_at(text, pos, len);
        pos += std::max<std::size_t>(len, 1);
        mapped.clear();
        append_lowercase(mapped, c);
        for (char32_t m : mapped) utf8_append(out, m);
    }
    return out;
}

}  // namespace zorv::sheet
