// The pull parser. It never fails and every call makes progress, so a loop that
// reads to Eof always ends; unterminated constructs swallow the rest of the source.
#include "io/xml/xml_reader.h"

#include <cstdint>
#include <cstring>

#include "io/text/utf8.h"

namespace zorv::io {

namespace {

// Length of the Unicode White_Space character at s[i], or 0 when there is none.
std::size_t whitespace_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0xC2 || c > 0xE3) return 0;
    const auto at = [&](std::size_t k) -> std::uint8_t {
        return i + k < s.size() ? static_cast<std::uint8_t>(s[i + k]) : 0;
    };
    if (c == 0xC2) return (at(1) == 0x85 || at(1) == 0xA0) ? 2 : 0;
    if (c == 0xE1) return (at(1) == 0x9A && at(2) == 0x80) ? 3 : 0;
    if (c == 0xE2) {
        if (at(1) == 0x80) {
            const std::uint8_t d = at(2);
            return ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) ? 3 : 0;
        }
        return (at(1) == 0x81 && at(2) == 0x9F) ? 3 : 0;
    }
    if (c == 0xE3) return (at(1) == 0x80 && at(2) == 0x80) ? 3 : 0;
    return 0;
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = whitespace_length(s, i);
        if (n == 0) break;
        i += n;
    }
    return s.substr(i);
}

// Scans forward because a multi-byte whitespace character cannot be recognised
// from its last byte.
std::string_view trim_end(std::string_view s) {
    std::size_t i = 0, end = 0;
    while (i < s.size()) {
        const std::size_t n = whitespace_length(s, i);
        if (n == 0) {
            ++i;
            end = i;
        } else {
            i += n;
        }
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::size_t find_from(std::string_view s, std::string_view needle, std::size_t from) {
    return from > s.size() ? std::string_view::npos : s.find(needle, from);
}

std::optional<char32_t> decode_reference(std::string_view name) {
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "amp") return U'&';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t code = 0;
    for (char ch : digits) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return std::nullopt;
        code = code * base + d;
        if (code > 0x10FFFF) return std::nullopt;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
    return static_cast<char32_t>(code);
}

// A raw CR LF pair or lone CR becomes LF, as an XML processor must before
// parsing; a CR written as a character reference is not raw and stays.
void append_normalized(std::string& out, std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
            out.push_back(raw[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
}

std::string normalize_line_ends(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    append_normalized(out, raw);
    return out;
}

XmlEvent read_tag(XmlReader& r, std::size_t lt) {
    const std::string_view s = r.source;
    std::size_t i = lt + 1;
    char quote = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    const std::size_t end = i < s.size() ? i : s.size();
    std::string_view content = s.substr(lt + 1, end - lt - 1);
    r.position = end + 1;  // past ">" or past the end
    if (content.empty()) return XmlStart{};
    if (content[0] == '/') return XmlEnd{trim(content.substr(1))};
    bool empty = false;
    if (content.back() == '/') {
        empty = true;
        content.remove_suffix(1);
    }
    std::size_t name_end = 0;
    while (name_end < content.size() && whitespace_length(content, name_end) == 0) ++name_end;
    const std::string_view name = content.substr(0, name_end);
    const std::string_view attrs = content.substr(name_end);
    if (empty) return XmlEmpty{name, attrs};
    return XmlStart{name, attrs};
}

}  // namespace

std::string_view xml_local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<XmlStart> xml_element_opening(const XmlEvent& event) {
    if (const auto* start = std::get_if<XmlStart>(&event)) return *start;
    if (const auto* empty = std::get_if<XmlEmpty>(&event)) return XmlStart{empty->name, empty->attrs};
    return std::nullopt;
}

XmlEvent xml_next_event(XmlReader& r) {
    const std::string_view s = r.source;
    while (r.position < s.size() && s[r.position] == '<') {
        const std::size_t lt = r.position;
        const std::string_view rest = s.substr(lt);
        if (rest.starts_with("<!--")) {
            const std::size_t end = find_from(s, "-->", lt + 4);
            r.position = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t start = lt + 9;
            const std::size_t end = find_from(s, "]]>", start);
            XmlText text;
            if (end == std::string_view::npos) {
                text.view = s.substr(start);
                r.position = s.size() + 3;
            } else {
                text.view = s.substr(start, end - start);
                r.position = end + 3;
            }
            if (text.view.find('\r') != std::string_view::npos) {
                text.owned = normalize_line_ends(text.view);
                text.is_owned = true;
            }
            return text;
        }
        if (rest.starts_with("<?")) {
            const std::size_t end = find_from(s, "?>", lt);
            r.position = end == std::string_view::npos ? s.size() : end + 2;
            continue;
        }
        if (rest.starts_with("<!")) {
            std::size_t depth = 0, i = lt;
            for (; i < s.size(); ++i) {
                const char c = s[i];
                if (c == '[') ++depth;
                else if (c == ']') { if (depth > 0) --depth; }
                else if (c == '>' && depth == 0) break;
            }
            r.position = i < s.size() ? i + 1 : s.size();
            continue;
        }
        return read_tag(r, lt);
    }
    if (r.position >= s.size()) return XmlEof{};
    const std::size_t start = r.position;
    const void* lt = std::memchr(s.data() + start, '<', s.size() - start);
    const std::size_t end = lt ? static_cast<const char*>(lt) - s.data() : s.size();
    r.position = end;
    return xml_unescape(s.substr(start, end - start));
}

std::optional<std::pair<std::string_view, std::string_view>> xml_next_attribute(std::string_view& cursor) {
    std::string_view s = trim_start(cursor);
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = trim(s.substr(0, eq));
    s = trim_start(s.substr(eq + 1));
    if (s.empty() || (s[0] != '"' && s[0] != '\'')) return std::nullopt;
    const char quote = s[0];
    const std::size_t close = s.find(quote, 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view value = s.substr(1, close - 1);
    cursor = s.substr(close + 1);
    return std::pair{name, value};
}

std::optional<std::pair<std::string, std::string>> xml_next_owned_attribute(std::string_view& cursor) {
    auto attr = xml_next_attribute(cursor);
    if (!attr) {
        cursor = cursor.substr(cursor.size());
        return std::nullopt;
    }
    return std::pair{std::string(attr->first), xml_unescape(attr->second).to_string()};
}

XmlText xml_unescape(std::string_view text) {
    XmlText result;
    const std::size_t first = text.find_first_of("&\r");
    if (first == std::string_view::npos) {
        result.view = text;
        return result;
    }
    result.is_owned = true;
    std::string& out = result.owned;
    out.reserve(text.size());
    out.append(text.substr(0, first));
    std::size_t i = first;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            append_normalized(out, text.substr(i));
            break;
        }
        append_normalized(out, text.substr(i, amp - i));
        // The name between "&" and ";" has at most 10 bytes.
        const std::size_t reach = std::min(text.size(), amp + 12);
        const std::size_t semi = text.substr(0, reach).find(';', amp + 1);
        std::optional<char32_t> code;
        if (semi != std::string_view::npos) code = decode_reference(text.substr(amp + 1, semi - amp - 1));
        if (code) {
            utf8_append(out, *code);
            i = semi + 1;
        } else {
            out.push_back('&');
            i = amp + 1;
        }
    }
    return result;
}

std::optional<std::string> xml_attr(std::string_view attrs, std::string_view wanted) {
    const bool prefixed = wanted.find(':') != std::string_view::npos;
    std::optional<std::string_view> by_local;
    std::string_view cursor = attrs;
    while (auto attr = xml_next_attribute(cursor)) {
        if (attr->first == wanted) return xml_unescape(attr->second).to_string();
        if (!prefixed && !by_local && xml_local_name(attr->first) == wanted) by_local = attr->second;
    }
    if (by_local) return xml_unescape(*by_local).to_string();
    return std::nullopt;
}

std::string xml_read_text(XmlReader& reader) {
    std::string out;
    std::size_t depth = 1;
    for (;;) {
        XmlEvent ev = xml_next_event(reader);
        switch (ev.index()) {
        case 0: ++depth; break;
        case 1: break;
        case 2:
            if (depth == 1) return out;
            --depth;
            break;
        case 3: out.append(std::get<XmlText>(ev).str()); break;
        default: return out;
        }
    }
}

std::string_view xml_skip_element(XmlReader& reader) {
    const std::size_t start = std::min(reader.position, reader.source.size());
    std::size_t depth = 1;
    for (bool done = false; !done;) {
        const XmlEvent ev = xml_next_event(reader);
        switch (ev.index()) {
        case 0: ++depth; break;
        case 2:
            if (depth == 1) done = true;
            else --depth;
            break;
        case 4: done = true; break;
        default: break;
        }
    }
    const std::size_t end = std::min(reader.position, reader.source.size());
    return reader.source.substr(start, end - start);
}

}  // namespace zorv::io
