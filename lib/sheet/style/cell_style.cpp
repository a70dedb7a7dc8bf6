// The cell style record: defaults, whole-record equality and hashing, the
// copying of style parts, and the interning table that keeps each distinct
// record once beside its compiled number format.
#include "sheet/style/cell_style.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "sheet/format/number_format.h"

namespace zorv::sheet {

namespace {

const SharedText& general_text() {
    static const SharedText text = make_shared_text("General");
    return text;
}

bool same_text(const SharedText& a, const SharedText& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

size_t hash_text(const SharedText& text) {
    return text ? std::hash<std::string_view>{}(*text) : 0x9e3779b9u;
}

void mix(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

size_t hash_color(const std::optional<uint32_t>& color) {
    return color ? size_t{*color} + 1 : 0;
}

size_t hash_theme(const std::optional<ThemeColorRef>& ref) {
    if (!ref) return 0;
    return (size_t{ref->theme} << 17) ^ static_cast<size_t>(static_cast<uint16_t>(ref->tint)) ^ 1;
}

}  // namespace

const char* border_line_name(BorderLine line) {
    switch (line) {
        case BorderLine::None: return "";
        case BorderLine::Thin: return "thin";
        case BorderLine::Medium: return "medium";
        case BorderLine::Thick: return "thick";
        case BorderLine::Dashed: return "dashed";
        case BorderLine::Dotted: return "dotted";
        case BorderLine::Double: return "double";
        case BorderLine::Hair: return "hair";
    }
    return "";
}

CellStyle::CellStyle() : number_format(general_text()) {}

CellStyle cell_style_default() { return CellStyle{}; }

bool operator==(const CellStyle& a, const CellStyle& b) {
    if (!same_text(a.number_format, b.number_format) || !same_text(a.font_name, b.font_name) ||
        !same_text(a.style_name, b.style_name))
        return false;
    for (int side = 0; side < 4; ++side) {
        if (a.borders[side] != b.borders[side] ||
            a.border_color_themes[side] != b.border_color_themes[side])
            return false;
    }
    return a.font_scheme == b.font_scheme && a.font_size == b.font_size &&
           a.font_color == b.font_color && a.font_color_theme == b.font_color_theme &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strike == b.strike && a.fill_color == b.fill_color &&
           a.fill_color_theme == b.fill_color_theme && a.h_align == b.h_align &&
           a.v_align == b.v_align && a.wrap == b.wrap && a.indent == b.indent &&
           a.rotation == b.rotation && a.unlocked == b.unlocked &&
           a.formula_hidden == b.formula_hidden && a.checkbox == b.checkbox &&
           a.pivot_layout == b.pivot_layout;
}

size_t CellStyleHash::operator()(const CellStyle& s) const {
    size_t seed = hash_text(s.number_format);
    mix(seed, hash_text(s.font_name));
    mix(seed, hash_text(s.style_name));
    mix(seed, (size_t{s.font_scheme} << 16) | s.font_size);
    mix(seed, hash_color(s.font_color));
    mix(seed, hash_theme(s.font_color_theme));
    mix(seed, hash_color(s.fill_color));
    mix(seed, hash_theme(s.fill_color_theme));
    for (int side = 0; side < 4; ++side) {
        mix(seed, hash_color(s.borders[side].color) * 8 + static_cast<size_t>(s.borders[side].line));
        mix(seed, hash_theme(s.border_color_themes[side]));
    }
    const size_t flags = size_t{s.bold} | size_t{s.italic} << 1 | size_t{s.underline} << 2 |
                         size_t{s.strike} << 3 | size_t{s.wrap} << 4 | size_t{s.unlocked} << 5 |
                         size_t{s.formula_hidden} << 6 | size_t{s.checkbox} << 7;
    mix(seed, flags | size_t{static_cast<uint8_t>(s.h_align)} << 8 | size_t{static_cast<uint8_t>(s.v_align)} << 16 |
                  size_t{s.indent} << 24);
    mix(seed, static_cast<size_t>(static_cast<uint16_t>(s.rotation)) | size_t{s.pivot_layout} << 16);
    return seed;
}

void style_apply_parts(CellStyle& target, const CellStyle& source, uint8_t parts_mask) {
    if (parts_mask & StylePartNumber) target.number_format = source.number_format;
    if (parts_mask & StylePartAlignment) {
        target.h_align = source.h_align;
        target.v_align = source.v_align;
        target.wrap = source.wrap;
        target.indent = source.indent;
        target.rotation = source.rotation;
    }
    if (parts_mask & StylePartFont) {
        target.bold = source.bold;
        target.italic = source.italic;
        target.underline = source.underline;
        target.strike = source.strike;
        target.font_name = source.font_name;
        target.font_scheme = source.font_scheme;
        target.font_size = source.font_size;
        target.font_color = source.font_color;
        target.font_color_theme = source.font_color_theme;
    }
    if (parts_mask & StylePartBorder) {
        for (int side = 0; side < 4; ++side) {
            target.borders[side] = source.borders[side];
            target.border_color_themes[side] = source.border_color_themes[side];
        }
    }
    if (parts_mask & StylePartFill) {
        target.fill_color = source.fill_color;
        target.fill_color_theme = source.fill_color_theme;
    }
    if (parts_mask & StylePartProtection) {
        target.unlocked = source.unlocked;
        target.formula_hidden = source.formula_hidden;
    }
}

int style_rotation_xlsx(int16_t rotation) {
    if (rotation == 255) return 255;
    if (rotation > 0) return std::min<int>(rotation, 90);
    if (rotation < 0) return 90 + std::min(-static_cast<int>(rotation), 90);
    return 0;
}

int style_rotation_ods(int16_t rotation) {
    if (rotation == 255) return 255;
    return ((rotation % 360) + 360) % 360;
}

StyleTable style_table_new() {
    StyleTable table;
    style_intern(table, cell_style_default());
    return table;
}

uint32_t style_intern(StyleTable& table, CellStyle style) {
    if (!style.number_format) style.number_format = general_text();
    if (auto found = table.index.find(style); found != table.index.end()) return found->second;
    const auto position = static_cast<uint32_t>(table.styles.size());
    table.formats.push_back(
        std::make_shared<const NumberFormat>(number_format_compile(*style.number_format)));
    table.styles.push_back(style);
    table.index.emplace(std::move(style), position);
    return position;
}

const CellStyle& style_table_get(const StyleTable& table, uint32_t position) {
    if (position < table.styles.size()) return table.styles[position];
    if (!table.styles.empty()) return table.styles[0];
    static const CellStyle fallback;
    return fallback;
}

const NumberFormat& style_table_format(const StyleTable& table, uint32_t position) {
    if (position < table.formats.size() && table.formats[position]) return *table.formats[position];
    if (!table.formats.empty() && table.formats[0]) return *table.formats[0];
    static const NumberFormat general = number_format_compile("General");
    return general;
}

void style_table_reindex(StyleTable& table) {
    table.formats.clear();
    table.index.clear();
    for (size_t i = 0; i < table.styles.size(); ++i) {
        auto& style = table.styles[i];
        if (!style.number_format) style.number_format = general_text();
        table.formats.push_back(
            std::make_shared<const NumberFormat>(number_format_compile(*style.number_format)));
        table.index.emplace(style, static_cast<uint32_t>(i));  // first position wins
    }
}

}  // namespace zorv::sheet
