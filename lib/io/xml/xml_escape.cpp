// Escaping for XML content and attribute values. TAB, LF and CR become character
// references so attribute values keep them when read back.
#include "io/xml/xml_escape.h"

#include <cstdint>

namespace zorv::io {

namespace {

// What a byte position needs: 0 copy, 1 escape/remove (single byte), 2 U+FFFE/U+FFFF (3 bytes).
int needs_escape(std::string_view s, std::size_t i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c < 0x20 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>') return 1;
    if (c == 0xEF && i + 2 < s.size() && static_cast<std::uint8_t>(s[i + 1]) == 0xBF &&
        (static_cast<std::uint8_t>(s[i + 2]) == 0xBE || static_cast<std::uint8_t>(s[i + 2]) == 0xBF))
        return 2;
    return 0;
}

}  // namespace

XmlText xml_escape(std::string_view text) {
    XmlText result;
    std::size_t first = 0;
    while (first < text.size() && needs_escape(text, first) == 0) ++first;
    if (first == text.size()) {
        result.view = text;
        return result;
    }
    result.is_owned = true;
    std::string& out = result.owned;
    out.reserve(text.size() + 16);
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size(); ++i) {
        const int need = needs_escape(text, i);
        if (need == 2) {
            i += 2;
            continue;
        }
        const char c = text[i];
        if (need == 0) {
            out.push_back(c);
            continue;
        }
        switch (c) {
        case '\t': out.append("&#9;"); break;
        case '\n': out.append("&#10;"); break;
        case '\r': out.append("&#13;"); break;
        case '"': out.append("&quot;"); break;
        case '&': out.append("&amp;"); break;
        case '\'': out.append("&apos;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: break;  // other controls cannot be carried by XML 1.0
        }
    }
    return result;
}

XmlText xml_escape_text(std::string_view text) {
    XmlText result;
    if (text.find_first_of("&<>") == std::string_view::npos) {
        result.view = text;
        return result;
    }
    result.is_owned = true;
    std::string& out = result.owned;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.push_back(c);
        }
    }
    return result;
}

}  // namespace zorv::io
