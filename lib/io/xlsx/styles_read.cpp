// The styles part: one forward pass fills working tables (formats, fonts,
// fills, borders, xfs, cell styles); then the named styles are assembled and
// every cellXfs entry is interned into the workbook's style table.
#include "io/xlsx/styles_read.h"

#include <cmath>
#include <unordered_map>

#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xml/xml_reader.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

struct FontEntry {
    std::optional<std::string> name;
    float size = 11;
    std::optional<StyleColor> color;
    std::uint8_t scheme = 0;
    bool bold = false, italic = false, underline = false, strike = false;
};

struct BorderSideEntry {
    sheet::BorderLine line = sheet::BorderLine::None;
    std::optional<StyleColor> color;
};

struct BorderEntry {
    BorderSideEntry sides[4];
};

struct XfEntry {
    sheet::CellStyle style;
    std::uint32_t xf_id = 0;
    std::uint8_t apply = 0;
    std::optional<std::uint32_t> complement;
};

struct CellStyleEntry {
    std::string name;
    std::uint32_t xf_id = 0;
    std::optional<std::uint16_t> builtin_id;
};

enum class Section { None, NumFmts, Fonts, Fills, FillsSkip, Borders, StyleXfs, CellXfs, CellStyles, Ignored };

bool flag_rule(std::string_view attrs, std::string_view name) {
    auto val = xml_attr(attrs, name);
    if (!val) return true;
    return !(*val == "false" || *val == "none" || *val == "0");
}

std::optional<StyleColor> some_color(StyleColor color) {
    if (color.kind == XlsxColorKind::None) return std::nullopt;
    return color;
}

std::optional<sheet::ThemeColorRef> theme_ref(const StyleColor& color) {
    if (color.kind != XlsxColorKind::Theme) return std::nullopt;
    return sheet::ThemeColorRef{color.tint, static_cast<std::uint8_t>(color.scheme)};
}

sheet::BorderLine border_line(std::string_view style) {
    if (style == "none") return sheet::BorderLine::None;
    if (style == "thin") return sheet::BorderLine::Thin;
    if (style == "medium") return sheet::BorderLine::Medium;
    if (style == "thick") return sheet::BorderLine::Thick;
    if (style == "dashed" || style == "dashDot" || style == "dashDotDot" || style == "mediumDashed" ||
        style == "mediumDashDot" || style == "mediumDashDotDot" || style == "slantDashDot")
        return sheet::BorderLine::Dashed;
    if (style == "dotted") return sheet::BorderLine::Dotted;
    if (style == "double") return sheet::BorderLine::Double;
    if (style == "hair") return sheet::BorderLine::Hair;
    return sheet::BorderLine::Thin;
}

int side_of(std::string_view name) {
    if (name == "top") return sheet::BorderTop;
    if (name == "bottom") return sheet::BorderBottom;
    if (name == "left" || name == "start") return sheet::BorderLeft;
    if (name == "right" || name == "end") return sheet::BorderRight;
    return -1;
}

struct StylesPass {
    std::unordered_map<std::uint32_t, std::string> codes;
    std::vector<FontEntry> fonts;
    std::vector<std::optional<StyleColor>> fills;
    std::vector<BorderEntry> borders;
    std::vector<XfEntry> style_xfs;
    std::vector<XfEntry> cell_xfs;
    std::vector<CellStyleEntry> cell_styles;
};

XfEntry make_xf(std::string_view attrs, const StylesPass& pass, const sheet::NumberLocale& locale) {
    XfEntry xf;
    xf.style = sheet::cell_style_default();
    auto u32 = [&](std::string_view name) -> std::optional<std::uint32_t> {
        auto text = xml_attr(attrs, name);
        return text ? parse_unsigned_u32(*text) : std::nullopt;
    };
    xf.style.number_format = sheet::make_shared_text(numfmt_code_for_id(u32("numFmtId").value_or(0), pass.codes, locale));
    if (auto font_id = u32("fontId"); font_id && *font_id < pass.fonts.size()) {
        const FontEntry& font = pass.fonts[*font_id];
        const FontEntry base = pass.fonts.empty() ? FontEntry{} : pass.fonts.front();
        const bool keep_name = font.name && (font.name != base.name || font.scheme == 1);
        if (keep_name) {
            xf.style.font_name = sheet::make_shared_text(*font.name);
            xf.style.font_scheme = font.scheme;
        }
        if (font.size > 0 && std::fabs(font.size - base.size) > 0.01f)
            xf.style.font_size = static_cast<std::uint16_t>(std::clamp(std::round(font.size * 10.0f), 0.0f, 65535.0f));
        if (font.color && (font.color->rgb & 0xFFFFFF) != 0) {
            xf.style.font_color = font.color->rgb;
            xf.style.font_color_theme = theme_ref(*font.color);
        }
        xf.style.bold = font.bold;
        xf.style.italic = font.italic;
        xf.style.underline = font.underline;
        xf.style.strike = font.strike;
    }
    if (auto fill_id = u32("fillId"); fill_id && *fill_id < pass.fills.size() && pass.fills[*fill_id]) {
        xf.style.fill_color = pass.fills[*fill_id]->rgb;
        xf.style.fill_color_theme = theme_ref(*pass.fills[*fill_id]);
    }
    if (auto border_id = u32("borderId"); border_id && *border_id < pass.borders.size()) {
        for (int s = 0; s < 4; ++s) {
            const BorderSideEntry& side = pass.borders[*border_id].sides[s];
            xf.style.borders[s].line = side.line;
            if (side.color) {
                xf.style.borders[s].color = side.color->rgb;
                xf.style.border_color_themes[s] = theme_ref(*side.color);
            }
        }
    }
    if (flag_rule(attrs, "applyNumberFormat")) xf.apply |= sheet::StylePartNumber;
    if (flag_rule(attrs, "applyFont")) xf.apply |= sheet::StylePartFont;
    if (flag_rule(attrs, "applyFill")) xf.apply |= sheet::StylePartFill;
    if (flag_rule(attrs, "applyBorder")) xf.apply |= sheet::StylePartBorder;
    if (flag_rule(attrs, "applyAlignment")) xf.apply |= sheet::StylePartAlignment;
    if (flag_rule(attrs, "applyProtection")) xf.apply |= sheet::StylePartProtection;
    xf.xf_id = u32("xfId").value_or(0);
    return xf;
}

void read_alignment(std::string_view attrs, sheet::CellStyle& style) {
    auto horizontal = xml_attr(attrs, "horizontal").value_or("");
    using sheet::HAlign;
    style.h_align = horizontal == "left"                                   ? HAlign::Left
                    : horizontal == "center" || horizontal == "centerContinuous" ? HAlign::Center
                    : horizontal == "right"                                ? HAlign::Right
                    : horizontal == "justify" || horizontal == "distributed" ? HAlign::Justify
                                                                           : HAlign::General;
    style.indent = 0;
    if (auto indent = xml_attr(attrs, "indent"))
        if (auto n = parse_unsigned_u64(*indent)) style.indent = static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 15));
    style.rotation = 0;
    if (auto rotation = xml_attr(attrs, "textRotation")) {
        std::string_view text = *rotation;
        bool negative = !text.empty() && text.front() == '-';
        if (negative) text.remove_prefix(1);
        if (auto n = parse_unsigned_u32(text); n && !negative) {
            if (*n == 255) style.rotation = 255;
            else if (*n >= 1 && *n <= 90) style.rotation = static_cast<std::int16_t>(*n);
            else if (*n >= 91 && *n <= 180) style.rotation = static_cast<std::int16_t>(90 - static_cast<int>(*n));
        }
    }
    auto vertical = xml_attr(attrs, "vertical").value_or("");
    style.v_align = vertical == "center" ? sheet::VAlign::Middle
                    : vertical == "top"  ? sheet::VAlign::Top
                                         : sheet::VAlign::Bottom;
    style.wrap = xml_bool(xml_attr(attrs, "wrapText"));
}

}  // namespace

XlsxStyleMap read_xlsx_styles(std::string_view text, sheet::Workbook& workbook, const sheet::Theme& theme,
                              const CheckboxComplements& checkbox_complements) {
    text = xml_without_bom(text);
    StylesPass pass;
    Section section = Section::None;
    FontEntry font;
    std::optional<StyleColor> fill;
    BorderEntry border;
    int open_side = -1;
    std::optional<XfEntry> xf;
    Section xf_section = Section::None;
    XmlReader reader{text};
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (event.index() == 4) break;
        if (auto* end = std::get_if<XmlEnd>(&event)) {
            const std::string_view local = xml_local_name(end->name);
            if (local == "numFmts" || local == "fonts" || local == "fills" || local == "borders" ||
                local == "cellStyleXfs" || local == "cellXfs" || local == "cellStyles" || local == "dxfs") {
                section = Section::None;
            } else if (local == "font" && section == Section::Fonts) {
                pass.fonts.push_back(font);
            } else if (local == "fill" && (section == Section::Fills || section == Section::FillsSkip)) {
                pass.fills.push_back(section == Section::Fills ? fill : std::nullopt);
                section = Section::Fills;
            } else if (local == "border" && section == Section::Borders) {
                pass.borders.push_back(border);
            } else if (section == Section::Borders && side_of(local) >= 0) {
                open_side = -1;
            } else if (local == "xf" && xf) {
                (xf_section == Section::CellXfs ? pass.cell_xfs : pass.style_xfs).push_back(std::move(*xf));
                xf.reset();
            }
            continue;
        }
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const auto [name, attrs] = *opening;
        const bool is_start = event.index() == 0;
        const std::string_view local = xml_local_name(name);
        if (local == "numFmts") { section = Section::NumFmts; continue; }
        if (local == "fonts") { section = Section::Fonts; continue; }
        if (local == "fills") { section = Section::Fills; continue; }
        if (local == "borders") { section = Section::Borders; continue; }
        if (local == "cellStyleXfs") { section = Section::StyleXfs; continue; }
        if (local == "cellXfs") { section = Section::CellXfs; continue; }
        if (local == "cellStyles") { section = Section::CellStyles; continue; }
        if (local == "dxfs") { section = Section::Ignored; continue; }
        switch (section) {
            case Section::NumFmts:
                if (local == "numFmt") {
                    auto id = xml_attr(attrs, "numFmtId");
                    auto code = xml_attr(attrs, "formatCode");
                    auto n = id ? parse_unsigned_u32(*id) : std::nullopt;
                    if (n && code) pass.codes[*n] = *code;
                }
                break;
            case Section::Fonts:
                if (local == "font") {
                    font = FontEntry{};
                    if (!is_start) pass.fonts.push_back(font);
                } else if (local == "b") font.bold = flag_rule(attrs, "val");
                else if (local == "i") font.italic = flag_rule(attrs, "val");
                else if (local == "u") font.underline = flag_rule(attrs, "val");
                else if (local == "strike") font.strike = flag_rule(attrs, "val");
                else if (local == "sz") {
                    auto val = xml_attr(attrs, "val");
                    auto size = val ? parse_decimal(*val) : std::nullopt;
                    font.size = size ? static_cast<float>(*size) : 11.0f;
                } else if (local == "name") {
                    font.name = xml_attr(attrs, "val");
                } else if (local == "color") {
                    font.color = some_color(read_color_element(attrs, theme));
                } else if (local == "scheme") {
                    auto val = xml_attr(attrs, "val").value_or("");
                    font.scheme = val == "major" ? 1 : val == "minor" ? 2 : 0;
                }
                break;
            case Section::Fills:
                if (local == "fill") {
                    fill.reset();
                    if (!is_start) pass.fills.push_back(std::nullopt);
                } else if (local == "patternFill") {
                    auto pattern = xml_attr(attrs, "patternType");
                    if (!pattern || *pattern != "solid") section = Section::FillsSkip;
                } else if (local == "fgColor") {
                    fill = some_color(read_color_element(attrs, theme));
                }
                break;
            case Section::Borders:
                if (local == "border") {
                    border = BorderEntry{};
                    if (!is_start) pass.borders.push_back(border);
                } else if (const int side = side_of(local); side >= 0) {
                    if (auto style = xml_attr(attrs, "style")) {
                        border.sides[side].line = border_line(*style);
                        border.sides[side].color.reset();
                    }
                    open_side = is_start ? side : -1;
                } else if (local == "color" && open_side >= 0) {
                    const StyleColor color = read_color_element(attrs, theme);
                    BorderSideEntry& side = border.sides[open_side];
                    if (color.kind != XlsxColorKind::None && side.line != sheet::BorderLine::None &&
                        ((color.rgb & 0xFFFFFF) != 0 || color.kind == XlsxColorKind::Theme))
                        side.color = color;
                }
                break;
            case Section::StyleXfs:
            case Section::CellXfs: {
                auto& list = section == Section::CellXfs ? pass.cell_xfs : pass.style_xfs;
                if (local == "xf") {
                    if (list.size() >= kMaxStyleXfs) {
                        if (is_start) xml_skip_element(reader);
                        break;
                    }
                    XfEntry entry = make_xf(attrs, pass, workbook.number_locale);
                    if (is_start) {
                        xf = std::move(entry);
                        xf_section = section;
                    } else {
                        list.push_back(std::move(entry));
                    }
                } else if (xf && local == "alignment") {
                    read_alignment(attrs, xf->style);
                } else if (xf && local == "protection") {
                    auto locked = xml_attr(attrs, "locked");
                    xf->style.unlocked = locked && (*locked == "false" || *locked == "0");
                    xf->style.formula_hidden = xml_bool(xml_attr(attrs, "hidden"));
                } else if (xf && local == "xfComplement" && section == Section::CellXfs) {
                    auto i = xml_attr(attrs, "i");
                    xf->complement = i ? parse_unsigned_u32(trim_ws(*i)) : std::nullopt;
                }
                break;
            }
            case Section::CellStyles:
                if (local == "cellStyle") {
                    CellStyleEntry entry;
                    entry.name = std::string(trim_ws(xml_attr(attrs, "name").value_or("")));
                    if (entry.name.empty()) break;
                    if (auto id = xml_attr(attrs, "xfId")) entry.xf_id = parse_unsigned_u32(*id).value_or(0);
                    if (auto id = xml_attr(attrs, "builtinId"))
                        if (auto n = parse_unsigned_u32(*id); n && *n <= 0xFFFF) entry.builtin_id = static_cast<std::uint16_t>(*n);
                    pass.cell_styles.push_back(std::move(entry));
                }
                break;
            default:
                break;
        }
    }

    // Named styles: the built-in set for this theme, merged with the file's.
    std::vector<sheet::NamedCellStyle> named = sheet::builtin_cell_styles(theme, workbook.number_locale);
    std::unordered_map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i].name) by_name.emplace(sheet::ascii_lowered(*named[i].name), i);
    std::unordered_map<std::uint32_t, std::optional<std::string>> parent_of_xf;
    for (const auto& entry : pass.cell_styles) {
        std::string final_name = entry.name;
        std::optional<std::uint16_t> builtin;
        if (entry.builtin_id) {
            const sheet::NamedCellStyle* known = nullptr;
            for (const auto& style : named)
                if (style.builtin_id == entry.builtin_id) known = &style;
            if (!known) continue;  // a built-in id this system has no style for (outline levels)
            final_name = *known->name;
            builtin = entry.builtin_id;
        } else {
            std::string_view candidate = entry.name;
            if (candidate.starts_with("Excel Built-in ")) candidate.remove_prefix(15);
            if (auto it = by_name.find(sheet::ascii_lowered(candidate)); it != by_name.end() && named[it->second].builtin_id) {
                final_name = *named[it->second].name;
                builtin = named[it->second].builtin_id;
            }
        }
        if (entry.xf_id >= pass.style_xfs.size()) continue;
        sheet::NamedCellStyle style;
        style.style = pass.style_xfs[entry.xf_id].style;
        style.name = sheet::make_shared_text(final_name);
        style.builtin_id = builtin;
        style.parts_mask = builtin == std::optional<std::uint16_t>(0) ? static_cast<std::uint8_t>(sheet::StylePartsAll)
                                                                      : pass.style_xfs[entry.xf_id].apply;
        const std::string key = sheet::ascii_lowered(final_name);
        if (auto it = by_name.find(key); it != by_name.end()) {
            named[it->second] = std::move(style);
        } else if (named.size() < kMaxStyleXfs) {
            by_name.emplace(key, named.size());
            named.push_back(std::move(style));
        } else {
            continue;
        }
        if (!parent_of_xf.contains(entry.xf_id))
            parent_of_xf.emplace(entry.xf_id, builtin == std::optional<std::uint16_t>(0)
                                                  ? std::nullopt
                                                  : std::optional<std::string>(final_name));
    }
    workbook.named_styles = std::move(named);
    workbook.theme = theme;

    XlsxStyleMap map;
    map.reserve(pass.cell_xfs.size());
    for (auto& entry : pass.cell_xfs) {
        if (auto it = parent_of_xf.find(entry.xf_id); it != parent_of_xf.end() && it->second)
            entry.style.style_name = sheet::make_shared_text(*it->second);
        entry.style.checkbox = entry.complement && checkbox_complements.contains(*entry.complement);
        map.push_back(sheet::style_intern(workbook.styles, std::move(entry.style)));
    }
    return map;
}

}  // namespace zorv::io
