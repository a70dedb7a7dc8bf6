// Colour and length parsers shared by the readers. Malformed values give nothing,
// so callers fall back to their defaults instead of failing a read.
#include "io/text/value_parsers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/xml/xml_reader.h"
#include "sheet/style/color_lightness.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Float>
std::optional<Float> parse_float(std::string_view s) {
    if (s.starts_with("+")) {
        s.remove_prefix(1);
        if (s.starts_with("-") || s.starts_with("+")) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    Float value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> parse_hex_color(std::string_view text) {
    text = sheet::ascii_trimmed(text);
    while (text.starts_with("#")) text.remove_prefix(1);
    if (text.size() == 8) text.remove_prefix(2);  // the alpha is dropped unread
    else if (text.size() != 6) return std::nullopt;
    if (text.starts_with("+")) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<float> parse_length_pt(std::string_view text) {
    text = sheet::ascii_trimmed(text);
    std::size_t unit_at = 0;
    while (unit_at < text.size()) {
        const char c = text[unit_at];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%') break;
        ++unit_at;
    }
    if (unit_at == text.size()) return std::nullopt;
    const auto number = parse_float<float>(sheet::ascii_trimmed(text.substr(0, unit_at)));
    if (!number) return std::nullopt;
    const std::string_view unit = text.substr(unit_at);
    const float v = *number;
    if (unit == "pt") return v;
    if (unit == "in" || unit == "inch") return v * 72.0f;
    if (unit == "cm") return v * 72.0f / 2.54f;
    if (unit == "mm") return v * 72.0f / 25.4f;
    if (unit == "pc") return v * 12.0f;
    if (unit == "px") return v * 0.75f;
    return std::nullopt;
}

XlsxColor read_color_attrs(std::string_view attrs, const std::array<std::uint32_t, 12>& theme_colors) {
    XlsxColor color;
    if (auto rgb = xml_attr(attrs, "rgb")) {
        if (auto value = parse_hex_color(*rgb)) {
            color.rgb = *value;
            color.kind = XlsxColorKind::Explicit;
        }
        return color;
    }
    auto theme = xml_attr(attrs, "theme");
    if (!theme) return color;
    std::string_view digits = sheet::ascii_trimmed(*theme);
    if (digits.starts_with("+")) digits.remove_prefix(1);
    if (digits.empty()) return color;
    std::uint64_t index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return color;
        index = index * 10 + static_cast<std::uint64_t>(c - '0');
        if (index > 11) return color;
    }
    // The file's first four theme indexes name dark 1, light 1, dark 2, light 2 in swapped pairs.
    std::uint8_t slot = static_cast<std::uint8_t>(index);
    if (slot < 4) slot ^= 1;
    double tint = 0;
    if (auto text = xml_attr(attrs, "tint"))
        if (auto value = parse_float<double>(*text); value && !std::isnan(*value)) tint = std::clamp(*value, -1.0, 1.0);
    color.kind = XlsxColorKind::Theme;
    color.theme_slot = slot;
    color.tint = static_cast<std::int16_t>(std::round(tint * 10000));
    color.rgb = color_adjust_lightness(theme_colors[slot], color.tint / 10000.0);
    return color;
}

std::uint32_t color_adjust_lightness(std::uint32_t rgb, double tint) {
    return sheet::color_adjust_lightness(rgb, tint);
}

std::string hex_color_text(std::uint32_t rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 0xF];
    return out;
}

}  // namespace zorv::io
