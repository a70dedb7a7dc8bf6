// The styles part as written: every StyleTable entry becomes the cellXfs entry
// of the same position, named styles become cellStyleXfs and cellStyles, and
// fonts, fills and borders are shared by their XML text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Fragment lists of one styles part and the map that finds a fragment again.
struct StyleFragments {
    std::vector<std::string> fonts;
    std::vector<std::string> fills;
    std::vector<std::string> borders;
    std::unordered_map<std::string, std::uint32_t> positions;  // fragment text -> position in its list
    std::vector<std::pair<std::uint32_t, std::string>> custom_formats;  // (id from 164, code)
};

// What one xf element refers to.
struct XfParts {
    std::optional<std::string> alignment;
    std::optional<std::string> protection;
    std::uint32_t font_id = 0;
    std::uint32_t fill_id = 0;
    std::uint32_t border_id = 0;
    std::uint32_t num_fmt_id = 0;
    bool checkbox = false;
};

// Fragments started with the two fixed fills, the empty border and the
// default style's font.
StyleFragments style_fragments_new(const sheet::Theme& theme);

// Position of an equal fragment in `list`, else the fragment appended.
std::uint32_t intern_xml_string(std::vector<std::string>& list,
                                std::unordered_map<std::string, std::uint32_t>& positions,
                                std::string fragment);

std::string write_font_xml(const sheet::Theme& theme, const sheet::CellStyle& style);
std::string write_border_side(const sheet::Theme& theme, const sheet::CellBorder& side,
                              std::optional<sheet::ThemeColorRef> theme_ref, std::string_view name);
XfParts xf_parts_for_style(StyleFragments& fragments, const sheet::Theme& theme, const sheet::CellStyle& style);

// The named styles the part writes: Normal first, then every style without a
// built-in id, and built-in styles that a cell style names or that changed.
// A workbook without a Normal style gets the default format under that name.
std::vector<sheet::NamedCellStyle> named_styles_to_write(const sheet::Workbook& workbook);
bool named_style_is_modified(const sheet::Workbook& workbook, const sheet::NamedCellStyle& style);

// The complete xl/styles.xml text.
std::string write_xlsx_styles(const sheet::Workbook& workbook);

}  // namespace zorv::io
