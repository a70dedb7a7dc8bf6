// DrawingML theme: the colour scheme's twelve slots (srgbClr, or a system
// colour's lastClr) and the Latin typefaces of the major and minor fonts.
#include "io/xlsx/read/theme_read.h"

#include <array>

#include "io/text/value_parsers.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

namespace {

constexpr std::array<std::string_view, 12> kSlots = {"dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2",
                                                     "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};

int slot_of(std::string_view name) {
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (kSlots[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::optional<sheet::Theme> parse_theme_xml(std::string_view text) {
    text = xml_without_bom(text);
    sheet::Theme theme = sheet::theme_preset(0);
    XmlReader reader{text};
    bool seen_scheme = false;
    int slot = -1;
    int font_kind = 0;  // 1 major, 2 minor
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (auto* end = std::get_if<XmlEnd>(&event)) {
            const std::string_view local = xml_local_name(end->name);
            if (slot_of(local) >= 0) slot = -1;
            if (local == "majorFont" || local == "minorFont") font_kind = 0;
            continue;
        }
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "theme") {
            if (auto n = xml_attr(attrs, "name")) theme.name = *n;
        } else if (local == "clrScheme") {
            seen_scheme = true;
        } else if (int s = slot_of(local); s >= 0 && std::holds_alternative<XmlStart>(event)) {
            slot = s;
        } else if (slot >= 0 && (local == "srgbClr" || local == "sysClr")) {
            auto value = xml_attr(attrs, local == "srgbClr" ? "val" : "lastClr");
            if (value)
                if (auto rgb = parse_hex_color(*value)) theme.colors[slot] = *rgb;
        } else if (local == "majorFont") {
            font_kind = 1;
        } else if (local == "minorFont") {
            font_kind = 2;
        } else if (local == "latin" && font_kind != 0) {
            if (auto face = xml_attr(attrs, "typeface")) (font_kind == 1 ? theme.major_font : theme.minor_font) = *face;
        }
    }
    if (!seen_scheme) return std::nullopt;
    return theme;
}

}  // namespace zorv::io
