// UTF-8 validation and lossy decoding. An invalid sequence is replaced by one
// U+FFFD per maximal valid prefix, so "F0 9F 41" gives U+FFFD then "A".
#include "io/text/utf8.h"

namespace zorv::io {

namespace {

// Length of the valid sequence starting at i (1 to 4), or 0 when invalid; *consumed
// is the number of bytes of the maximal valid prefix (at least 1) when it is invalid.
std::size_t sequence_length(std::span<const std::uint8_t> b, std::size_t i, std::size_t* consumed, bool* cut) {
    const std::uint8_t c = b[i];
    *cut = false;
    if (c < 0x80) return 1;
    std::size_t need;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) { need = 2; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) { need = 2; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) { need = 3; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) { need = 3; hi = 0x8F; }
    else { *consumed = 1; return 0; }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= b.size()) { *consumed = k; *cut = true; return 0; }
        const std::uint8_t t = b[i + k];
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (t < l || t > h) { *consumed = k; return 0; }
    }
    return need + 1;
}

}  // namespace

std::size_t utf8_valid_prefix(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) { ++i; continue; }
        std::size_t consumed = 0;
        bool cut = false;
        const std::size_t n = sequence_length(bytes, i, &consumed, &cut);
        if (n == 0) return i;
        i += n;
    }
    return i;
}

bool utf8_valid_or_cut(std::span<const std::uint8_t> bytes) {
    const std::size_t valid = utf8_valid_prefix(bytes);
    if (valid == bytes.size()) return true;
    std::size_t consumed = 0;
    bool cut = false;
    sequence_length(bytes, valid, &consumed, &cut);
    return cut;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    std::size_t i = 0;
    const std::size_t valid = utf8_valid_prefix(bytes);
    out.reserve(bytes.size() + (valid == bytes.size() ? 0 : 16));
    out.append(reinterpret_cast<const char*>(bytes.data()), valid);
    i = valid;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        bool cut = false;
        const std::size_t n = sequence_length(bytes, i, &consumed, &cut);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            i += consumed;
        } else {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            i += n;
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    const std::string clean = utf8_lossy(text);
    std::u16string out;
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        std::size_t length = 1;
        char32_t code = sheet::utf8_decode_at(clean, i, length);
        i += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

}  // namespace zorv::io
