// Format ids to codes and colour elements to colours for the styles part. The
// file numbers the first four theme colours in swapped pairs (lt1 before dk1).
#include "io/xlsx/common/number_formats.h"

#include <array>
#include <charconv>
#include <cmath>

#include "io/text/value_parsers.h"
#include "sheet/format/value_display.h"

namespace zorv::io {

namespace {

constexpr std::array<std::uint8_t, 12> kThemeSwap = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

std::array<std::uint32_t, 12> theme_color_array(const sheet::Theme& theme) {
    std::array<std::uint32_t, 12> colors{};
    for (std::size_t i = 0; i < 12; ++i) colors[i] = theme.colors[i] & 0xFFFFFF;
    return colors;
}

StyleColor read_color_element(std::string_view attrs, const sheet::Theme& theme) {
    const XlsxColor color = read_color_attrs(attrs, theme_color_array(theme));
    StyleColor out;
    out.rgb = color.rgb;
    out.kind = color.kind;
    out.tint = color.tint;
    out.scheme = color.theme_slot;
    return out;
}

std::optional<std::string> numfmt_builtin_code(std::uint32_t id) {
    switch (id) {
        case 0: return "General";
        case 1: return "0";
        case 2: return "0.00";
        case 3: return "#,##0";
        case 4: return "#,##0.00";
        case 5: return "#,##0 \"\xE2\x82\xAC\";-#,##0 \"\xE2\x82\xAC\"";
        case 6: return "#,##0 \"\xE2\x82\xAC\";[Red]-#,##0 \"\xE2\x82\xAC\"";
        case 7: return "#,##0.00 \"\xE2\x82\xAC\";-#,##0.00 \"\xE2\x82\xAC\"";
        case 8: return "#,##0.00 \"\xE2\x82\xAC\";[Red]-#,##0.00 \"\xE2\x82\xAC\"";
        case 9: return "0%";
        case 10: return "0.00%";
        case 11: return "0.00E+00";
        case 12: return "# ?/?";
        case 13: return "# ?\?/?\?";  // escaped: "??/" would be a trigraph
        case 14: return "dd/mm/yyyy";
        case 15: return "d-mmm-yy";
        case 16: return "d-mmm";
        case 17: return "mmm-yy";
        case 18: return "h:mm AM/PM";
        case 19: return "h:mm:ss AM/PM";
        case 20: return "h:mm";
        case 21: return "h:mm:ss";
        case 22: return "dd/mm/yyyy h:mm";
        case 37: return "#,##0 ;(#,##0)";
        case 38: return "#,##0 ;[Red](#,##0)";
        case 39: return "#,##0.00;(#,##0.00)";
        case 40: return "#,##0.00;[Red](#,##0.00)";
        case 45: return "mm:ss";
        case 46: return "[h]:mm:ss";
        case 47: return "mm:ss.0";
        case 48: return "##0.0E+0";
        case 49: return "@";
        default: return std::nullopt;
    }
}

std::string numfmt_code_for_id(std::uint32_t id, const std::unordered_map<std::uint32_t, std::string>& part_codes,
                               const sheet::NumberLocale& locale) {
    if (auto it = part_codes.find(id); it != part_codes.end()) return it->second;
    if (id == 14) {
        switch (locale.date_order) {
            case 0: return "dd/mm/yyyy";
            case 2: return "yyyy-mm-dd";
            default: return "mm/dd/yyyy";
        }
    }
    if (id >= 41 && id <= 44) {
        const bool with_symbol = id == 42 || id == 44;
        const unsigned decimals = id >= 43 ? 2 : 0;
        return sheet::accounting_format_code(with_symbol ? locale.currency_symbol : std::string_view(),
                                             locale.currency_flag == 1, decimals);
    }
    return numfmt_builtin_code(id).value_or("General");
}

std::string write_color_attrs(std::uint32_t rgb, std::optional<sheet::ThemeColorRef> theme_ref,
                              const sheet::Theme& theme) {
    if (theme_ref) {
        const std::uint32_t base = theme_ref->theme <= 11 ? theme.colors[theme_ref->theme] & 0xFFFFFF : 0;
        if (color_adjust_lightness(base, theme_ref->tint / 10000.0) == (rgb & 0xFFFFFF)) {
            const unsigned file_index = theme_ref->theme <= 11 ? kThemeSwap[theme_ref->theme] : 0;
            std::string out = "theme=\"" + std::to_string(file_index) + "\"";
            if (theme_ref->tint != 0) {
                char buffer[32];
                const auto result = std::to_chars(buffer, buffer + sizeof buffer, theme_ref->tint / 10000.0);
                out += " tint=\"" + std::string(buffer, result.ptr) + "\"";
            }
            return out;
        }
    }
    return "rgb=\"FF" + hex_color_text(rgb) + "\"";
}

}  // namespace zorv::io
