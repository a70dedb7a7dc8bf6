// xl/styles.xml as written. Cell xf i is StyleTable entry i, so a cell's s
// attribute is its style index; fonts, fills and borders are interned by text.
#include "io/xlsx/styles_write.h"

#include <charconv>
#include <unordered_map>

#include "io/xlsx/common/number_formats.h"
#include "io/xml/xml_escape.h"
#include "sheet/format/number_format.h"

namespace zorv::io {

using sheet::CellStyle;

namespace {

// Apply bits in the order their attributes are written.
enum ApplyBit : std::uint8_t {
    ApplyNumber = 1, ApplyFont = 2, ApplyFill = 4, ApplyBorder = 8, ApplyAlignment = 16, ApplyProtection = 32,
};
constexpr const char* kApplyNames[] = {"applyNumberFormat", "applyFont", "applyFill",
                                       "applyBorder", "applyAlignment", "applyProtection"};

std::string float_text(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string_view minor_font(const sheet::Theme& theme) {
    return theme.minor_font.empty() ? std::string_view("Calibri") : std::string_view(theme.minor_font);
}

// The style-includes byte of a named style as apply bits (Normal includes all).
std::uint8_t apply_bits_of_parts(const sheet::NamedCellStyle& style) {
    if (style.builtin_id && *style.builtin_id == 0) return 63;
    const std::uint8_t parts = style.parts_mask;
    std::uint8_t bits = 0;
    if (parts & sheet::StylePartNumber) bits |= ApplyNumber;
    if (parts & sheet::StylePartFont) bits |= ApplyFont;
    if (parts & sheet::StylePartFill) bits |= ApplyFill;
    if (parts & sheet::StylePartBorder) bits |= ApplyBorder;
    if (parts & sheet::StylePartAlignment) bits |= ApplyAlignment;
    if (parts & sheet::StylePartProtection) bits |= ApplyProtection;
    return bits;
}

std::uint8_t differing_bits(const XfParts& cell, const XfParts& parent) {
    std::uint8_t bits = 0;
    if (cell.num_fmt_id != parent.num_fmt_id) bits |= ApplyNumber;
    if (cell.font_id != parent.font_id) bits |= ApplyFont;
    if (cell.fill_id != parent.fill_id) bits |= ApplyFill;
    if (cell.border_id != parent.border_id) bits |= ApplyBorder;
    if (cell.alignment != parent.alignment) bits |= ApplyAlignment;
    if (cell.protection != parent.protection) bits |= ApplyProtection;
    return bits;
}

void write_xlsx_xf(std::string& out, const XfParts& parts, bool cell_xf, std::uint32_t xf_id, std::uint8_t bits) {
    out += "<xf numFmtId=\"" + std::to_string(parts.num_fmt_id) + "\" fontId=\"" + std::to_string(parts.font_id) +
           "\" fillId=\"" + std::to_string(parts.fill_id) + "\" borderId=\"" + std::to_string(parts.border_id) + "\"";
    if (cell_xf) out += " xfId=\"" + std::to_string(xf_id) + "\"";
    for (int i = 0; i < 6; ++i) {
        const bool set = bits & (1u << i);
        if (cell_xf && set) out += std::string(" ") + kApplyNames[i] + "=\"1\"";
        if (!cell_xf && !set) out += std::string(" ") + kApplyNames[i] + "=\"0\"";
    }
    const bool checkbox = cell_xf && parts.checkbox;
    if (!parts.alignment && !parts.protection && !checkbox) {
        out += "/>";
        return;
    }
    out += ">";
    if (parts.alignment) out += *parts.alignment;
    if (parts.protection) out += *parts.protection;
    if (checkbox) {
        // Index 0 of the complement list leads to the package's check-box bag.
        out += "<extLst><ext uri=\"{C7286773-470A-42A8-94C5-96B5CB345126}\" "
               "xmlns:xfpb=\"http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag\">"
               "<xfpb:xfComplement i=\"0\"/></ext></extLst>";
    }
    out += "</xf>";
}

std::optional<std::string> alignment_text(const CellStyle& style) {
    using sheet::HAlign;
    using sheet::VAlign;
    if (style.h_align == HAlign::General && style.v_align == VAlign::Bottom && !style.wrap && style.indent == 0 && style.rotation == 0) {
        return std::nullopt;
    }
    std::string out = "<alignment";
    const char* horizontal = style.h_align == HAlign::Left      ? "left"
                             : style.h_align == HAlign::Center  ? "center"
                             : style.h_align == HAlign::Right   ? "right"
                             : style.h_align == HAlign::Justify ? "justify"
                                                                : nullptr;
    if (horizontal) out += std::string(" horizontal=\"") + horizontal + "\"";
    if (style.indent != 0) out += " indent=\"" + std::to_string(style.indent) + "\"";
    if (const int rotation = sheet::style_rotation_xlsx(style.rotation); rotation != 0) {
        out += " textRotation=\"" + std::to_string(rotation) + "\"";
    }
    if (style.v_align == VAlign::Top) out += " vertical=\"top\"";
    if (style.v_align == VAlign::Middle) out += " vertical=\"center\"";
    if (style.wrap) out += " wrapText=\"1\"";
    out += "/>";
    return out;
}

std::optional<std::string> protection_text(const CellStyle& style) {
    if (!style.unlocked && !style.formula_hidden) return std::nullopt;
    return std::string("<protection locked=\"") + (style.unlocked ? "0" : "1") + "\" hidden=\"" +
           (style.formula_hidden ? "1" : "0") + "\"/>";
}

std::uint32_t number_format_id(StyleFragments& fragments, std::string_view code) {
    if (const auto builtin = sheet::builtin_number_format(code)) return *builtin;
    for (const auto& [id, known] : fragments.custom_formats) {
        if (known == code) return id;
    }
    const std::uint32_t id = 164 + static_cast<std::uint32_t>(fragments.custom_formats.size());
    fragments.custom_formats.emplace_back(id, std::string(code));
    return id;
}

}  // namespace

std::uint32_t intern_xml_string(std::vector<std::string>& list,
                                std::unordered_map<std::string, std::uint32_t>& positions, std::string fragment) {
    if (const auto found = positions.find(fragment); found != positions.end()) return found->second;
    const auto position = static_cast<std::uint32_t>(list.size());
    positions.emplace(fragment, position);
    list.push_back(std::move(fragment));
    return position;
}

std::string write_font_xml(const sheet::Theme& theme, const CellStyle& style) {
    std::string out = "<font>";
    if (style.bold) out += "<b/>";
    if (style.italic) out += "<i/>";
    if (style.strike) out += "<strike/>";
    if (style.underline) out += "<u/>";
    out += "<sz val=\"" + (style.font_size == 0 ? std::string("11") : float_text(style.font_size / 10.0f)) + "\"/>";
    if (style.font_color) {
        out += "<color " + write_color_attrs(*style.font_color, style.font_color_theme, theme) + "/>";
    } else {
        out += "<color theme=\"1\"/>";
    }
    if (style.font_name) {
        out += "<name val=\"";
        out += xml_escape(*style.font_name).str();
        out += "\"/>";
        if (style.font_scheme == 2 && *style.font_name == theme.minor_font) {
            out += "<family val=\"2\"/><scheme val=\"minor\"/>";
        } else if (style.font_scheme == 1 && *style.font_name == theme.major_font) {
            out += "<family val=\"2\"/><scheme val=\"major\"/>";
        }
    } else {
        out += "<name val=\"";
        out += xml_escape(minor_font(theme)).str();
        out += "\"/><family val=\"2\"/><scheme val=\"minor\"/>";
    }
    out += "</font>";
    return out;
}

std::string write_border_side(const sheet::Theme& theme, const sheet::CellBorder& side,
                              std::optional<sheet::ThemeColorRef> theme_ref, std::string_view name) {
    std::string out = "<" + std::string(name);
    if (side.line == sheet::BorderLine::None) return out + "/>";
    out += " style=\"";
    out += sheet::border_line_name(side.line);
    out += "\">";
    if (side.color) {
        out += "<color " + write_color_attrs(*side.color, theme_ref, theme) + "/>";
    } else {
        out += "<color auto=\"1\"/>";
    }
    return out + "</" + std::string(name) + ">";
}

StyleFragments style_fragments_new(const sheet::Theme& theme) {
    StyleFragments fragments;
    intern_xml_string(fragments.fills, fragments.positions, "<fill><patternFill patternType=\"none\"/></fill>");
    intern_xml_string(fragments.fills, fragments.positions, "<fill><patternFill patternType=\"gray125\"/></fill>");
    intern_xml_string(fragments.borders, fragments.positions, "<border><left/><right/><top/><bottom/><diagonal/></border>");
    intern_xml_string(fragments.fonts, fragments.positions, write_font_xml(theme, sheet::cell_style_default()));
    return fragments;
}

XfParts xf_parts_for_style(StyleFragments& fragments, const sheet::Theme& theme, const CellStyle& style) {
    XfParts parts;
    parts.font_id = intern_xml_string(fragments.fonts, fragments.positions, write_font_xml(theme, style));
    if (style.fill_color) {
        parts.fill_id = intern_xml_string(
            fragments.fills, fragments.positions,
            "<fill><patternFill patternType=\"solid\"><fgColor " +
                write_color_attrs(*style.fill_color, style.fill_color_theme, theme) +
                "/><bgColor indexed=\"64\"/></patternFill></fill>");
    }
    bool any_border = false;
    for (const auto& side : style.borders) any_border |= side.line != sheet::BorderLine::None;
    if (any_border) {
        std::string border = "<border>";
        const std::pair<sheet::BorderSide, const char*> order[] = {
            {sheet::BorderLeft, "left"}, {sheet::BorderRight, "right"}, {sheet::BorderTop, "top"}, {sheet::BorderBottom, "bottom"}};
        for (const auto& [side, name] : order) {
            border += write_border_side(theme, style.borders[side], style.border_color_themes[side], name);
        }
        border += "<diagonal/></border>";
        parts.border_id = intern_xml_string(fragments.borders, fragments.positions, std::move(border));
    }
    parts.num_fmt_id = number_format_id(fragments, style.number_format ? std::string_view(*style.number_format)
                                                                       : std::string_view("General"));
    parts.alignment = alignment_text(style);
    parts.protection = protection_text(style);
    parts.checkbox = style.checkbox;
    return parts;
}

bool named_style_is_modified(const sheet::Workbook& workbook, const sheet::NamedCellStyle& style) {
    if (!style.builtin_id) return true;
    for (const auto& builtin : sheet::builtin_cell_styles(workbook.theme, workbook.number_locale)) {
        if (builtin.builtin_id == style.builtin_id) {
            return builtin.parts_mask != style.parts_mask || builtin.style != style.style;
        }
    }
    return true;
}

std::vector<sheet::NamedCellStyle> named_styles_to_write(const sheet::Workbook& workbook) {
    std::vector<sheet::NamedCellStyle> out;
    for (const auto& style : workbook.named_styles) {
        if (style.builtin_id && *style.builtin_id == 0) {
            out.push_back(style);
            break;
        }
    }
    if (out.empty()) {
        sheet::NamedCellStyle normal;
        normal.style = sheet::cell_style_default();
        normal.name = sheet::make_shared_text("Normal");
        normal.builtin_id = 0;
        out.push_back(std::move(normal));
    }
    for (const auto& style : workbook.named_styles) {
        if (!style.builtin_id) {
            out.push_back(style);
            continue;
        }
        if (*style.builtin_id == 0) continue;
        bool named_by_cell = false;
        for (const auto& cell_style : workbook.styles.styles) {
            if (cell_style.style_name && style.name && *cell_style.style_name == *style.name) {
                named_by_cell = true;
                break;
            }
        }
        if (named_by_cell || named_style_is_modified(workbook, style)) out.push_back(style);
    }
    return out;
}

std::string write_xlsx_styles(const sheet::Workbook& workbook) {
    const sheet::Theme& theme = workbook.theme;
    StyleFragments fragments = style_fragments_new(theme);

    const std::vector<sheet::NamedCellStyle> named = named_styles_to_write(workbook);
    std::string style_xfs;
    std::vector<XfParts> parents;
    std::unordered_map<std::string, std::uint32_t> parent_by_name;
    for (std::size_t i = 0; i < named.size(); ++i) {
        XfParts parts = xf_parts_for_style(fragments, theme, named[i].style);
        write_xlsx_xf(style_xfs, parts, false, 0, apply_bits_of_parts(named[i]));
        parents.push_back(std::move(parts));
        if (named[i].name) parent_by_name[*named[i].name] = static_cast<std::uint32_t>(i);
    }

    std::string cell_xfs;
    const auto& styles = workbook.styles.styles;
    for (const CellStyle& style : styles) {
        const XfParts parts = xf_parts_for_style(fragments, theme, style);
        std::uint32_t xf_id = 0;
        if (style.style_name) {
            if (const auto found = parent_by_name.find(*style.style_name); found != parent_by_name.end()) {
                xf_id = found->second;
            }
        }
        write_xlsx_xf(cell_xfs, parts, true, xf_id, differing_bits(parts, parents[xf_id]));
    }

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!fragments.custom_formats.empty()) {
        out += "<numFmts count=\"" + std::to_string(fragments.custom_formats.size()) + "\">";
        for (const auto& [id, code] : fragments.custom_formats) {
            out += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            out += xml_escape(code).str();
            out += "\"/>";
        }
        out += "</numFmts>";
    }
    const auto list = [&out](const char* name, const std::vector<std::string>& items) {
        out += std::string("<") + name + " count=\"" + std::to_string(items.size()) + "\">";
        for (const auto& item : items) out += item;
        out += std::string("</") + name + ">";
    };
    list("fonts", fragments.fonts);
    list("fills", fragments.fills);
    list("borders", fragments.borders);
    out += "<cellStyleXfs count=\"" + std::to_string(named.size()) + "\">" + style_xfs + "</cellStyleXfs>";
    out += "<cellXfs count=\"" + std::to_string(styles.size()) + "\">" + cell_xfs + "</cellXfs>";
    out += "<cellStyles count=\"" + std::to_string(named.size()) + "\">";
    for (std::size_t i = 0; i < named.size(); ++i) {
        out += "<cellStyle name=\"";
        out += xml_escape(named[i].name ? std::string_view(*named[i].name) : std::string_view()).str();
        out += "\" xfId=\"" + std::to_string(i) + "\"";
        if (named[i].builtin_id) {
            out += " builtinId=\"" + std::to_string(*named[i].builtin_id) + "\"";
            if (*named[i].builtin_id != 0 && named_style_is_modified(workbook, named[i])) out += " customBuiltin=\"1\"";
        }
        out += "/>";
    }
    out += "</cellStyles></styleSheet>";
    return out;
}

}  // namespace zorv::io
