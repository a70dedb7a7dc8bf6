// Shared reader routines. Every one is forgiving: a malformed value gives the
// documented default, never an error.
#include "io/xlsx/common/reader_routines.h"

#include <charconv>
#include <cmath>

#include "io/text/utf8.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view trim_ws(std::string_view text) {
    while (!text.empty() && is_ws(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ws(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint32_t> parse_unsigned_u32(std::string_view text) {
    auto value = parse_unsigned_u64(text);
    if (!value || *value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<double> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view body = text;
    if (body.front() == '+') {
        body.remove_prefix(1);
        if (body.empty() || body.front() == '-' || body.front() == '+') return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return value;
}

bool xml_bool(std::optional<std::string_view> value) { return value && (*value == "true" || *value == "1"); }

std::string relationship_id(std::string_view attrs) {
    if (auto id = xml_attr(attrs, "r:id")) return *id;
    return xml_attr(attrs, "id").value_or("");
}

XmlNode xml_node_from_tag(std::string_view name, std::string_view attrs) {
    XmlNode node;
    node.name = std::string(xml_local_name(name));
    std::string_view cursor = attrs;
    while (auto attr = xml_next_attribute(cursor))
        node.attributes.emplace_back(std::string(xml_local_name(attr->first)), xml_unescape(attr->second).to_string());
    return node;
}

void resolve_alternate_content(XmlNode& node) {
    bool has_alternate = false;
    for (const auto& child : node.children)
        if (xml_local_name(child.name) == "AlternateContent") has_alternate = true;
    if (has_alternate) {
        std::vector<XmlNode> rebuilt;
        for (auto& child : node.children) {
            if (xml_local_name(child.name) != "AlternateContent") {
                rebuilt.push_back(std::move(child));
                continue;
            }
            XmlNode* chosen = nullptr;
            for (auto& branch : child.children)
                if (xml_local_name(branch.name) == "Fallback") { chosen = &branch; break; }
            if (!chosen)
                for (auto& branch : child.children)
                    if (xml_local_name(branch.name) == "Choice") { chosen = &branch; break; }
            if (chosen)
                for (auto& grand : chosen->children) rebuilt.push_back(std::move(grand));
        }
        node.children = std::move(rebuilt);
    }
    for (auto& child : node.children) resolve_alternate_content(child);
}

std::string child_text(const std::vector<XmlNode>& children, std::string_view local_name) {
    for (const auto& child : children)
        if (xml_local_name(child.name) == local_name) return std::string(trim_ws(child.text));
    return "0";
}

std::uint32_t child_u32(const std::vector<XmlNode>& children, std::string_view local_name) {
    return parse_unsigned_u32(child_text(children, local_name)).value_or(0);
}

AnchorMarker read_anchor_marker(const XmlNode& node) {
    AnchorMarker marker;
    marker.col = child_u32(node.children, "col");
    marker.row = child_u32(node.children, "row");
    auto pixels = [&](std::string_view name) {
        auto value = parse_decimal(child_text(node.children, name));
        if (!value || !std::isfinite(*value)) return 0.0f;
        return static_cast<float>(*value / 9525.0);
    };
    marker.dx = pixels("colOff");
    marker.dy = pixels("rowOff");
    return marker;
}

std::string decode_x_escapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = text.find("_x", i);
        if (at == std::string_view::npos) break;
        out.append(text.substr(i, at - i));
        bool decoded = false;
        if (at + 7 <= text.size() && text[at + 6] == '_') {
            std::uint32_t code = 0;
            bool ok = true;
            for (std::size_t k = 2; k < 6; ++k) {
                const int d = hex_digit(text[at + k]);
                if (d < 0) { ok = false; break; }
                code = code * 16 + static_cast<std::uint32_t>(d);
            }
            if (ok && !(code >= 0xD800 && code <= 0xDFFF)) {
                utf8_append(out, static_cast<char32_t>(code));
                i = at + 7;
                decoded = true;
            }
        }
        if (!decoded) {
            out.append("_x");
            i = at + 2;
        }
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

std::string encode_x_escapes(std::string_view text) {
    const auto looks_escaped = [&](std::size_t at) {
        if (at + 7 > text.size() || text[at + 1] != 'x' || text[at + 6] != '_') return false;
        for (std::size_t k = 2; k < 6; ++k)
            if (hex_digit(text[at + k]) < 0) return false;
        return true;
    };
    const auto append_escape = [](std::string& out, std::uint32_t code) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "_x";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
        out.push_back('_');
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n') {
            append_escape(out, c);
        } else if (c == '_' && looks_escaped(i)) {
            append_escape(out, '_');
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            append_escape(out, 0xFFFE + (static_cast<unsigned char>(text[i + 2]) - 0xBE));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::vector<float> parse_number_list(std::string_view text, char separator) {
    std::vector<float> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        std::string_view piece = trim_ws(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        float value = 0;
        std::string_view body = piece;
        if (!body.empty() && body.front() == '+') body.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
        if (!body.empty() && ec == std::errc() && ptr == body.data() + body.size()) numbers.push_back(value);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return numbers;
}

}  // namespace zorv::io
