// Number formats and colours of the styles part: the id -> code rule for the
// format ids that a styles part names, and the colour that one colour element
// (font, fill or border colour) stands for, with where in the theme it came from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "io/text/value_parsers.h"
#include "sheet/value/number_locale.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// One colour element as read: an explicit rgb, a theme colour or no colour.
struct StyleColor {
    std::uint32_t rgb = 0;     // the resolved colour, 0xRRGGBB
    XlsxColorKind kind = XlsxColorKind::None;
    std::int16_t tint = 0;     // 1/10,000
    std::uint16_t scheme = 0;  // model theme order 0..11
};

// The theme's twelve colours as the colour parsers take them (model order).
std::array<std::uint32_t, 12> theme_color_array(const sheet::Theme& theme);

// Colour of an element's attribute text (rgb, else theme with tint; else none).
StyleColor read_color_element(std::string_view attrs, const sheet::Theme& theme);

// The built-in code of ids 0..49, or nothing.
std::optional<std::string> numfmt_builtin_code(std::uint32_t id);

// The code a styles part means by a numFmtId: its own numFmt first, then the
// locale's short date (14) and accounting codes (41..44), the built-in table,
// and "General" for anything else.
std::string numfmt_code_for_id(std::uint32_t id,
                               const std::unordered_map<std::uint32_t, std::string>& part_codes,
                               const sheet::NumberLocale& locale);

// Attribute text (theme="n" tint="v", or rgb="FFRRGGBB") of a stored colour.
std::string write_color_attrs(std::uint32_t rgb, std::optional<sheet::ThemeColorRef> theme_ref,
                              const sheet::Theme& theme);

}  // namespace zorv::io
