// Small value parsers shared by many readers: colours in hexadecimal, lengths with a
// unit, the colour attributes of SpreadsheetML, and the theme tint adjustment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::io {

enum class XlsxColorKind : std::uint8_t { Explicit = 0, Theme = 1, None = 2 };

struct XlsxColor {
    std::uint32_t rgb = 0;  // 0xRRGGBB; a theme colour with its tint applied
    XlsxColorKind kind = XlsxColorKind::None;
    std::int16_t tint = 0;  // ten-thousandths, -10000 to 10000
    std::uint8_t theme_slot = 0;  // 0 to 11
};

std::optional<std::uint32_t> parse_hex_color(std::string_view text);
// The six upper-case hexadecimal digits of 0xRRGGBB, the form colour values are written in.
std::string hex_color_text(std::uint32_t rgb);
std::optional<float> parse_length_pt(std::string_view text);
XlsxColor read_color_attrs(std::string_view attrs, const std::array<std::uint32_t, 12>& theme_colors);

// Lightness adjustment of a colour by a tint from -1 (black) to 1 (white) on the
// 0-240 hue/lightness/saturation scale.
std::uint32_t color_adjust_lightness(std::uint32_t rgb, double tint);

}  // namespace zorv::io
