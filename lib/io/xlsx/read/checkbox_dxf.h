// Cell formats shown as check boxes (the feature property bag part) and the
// differential formats of the styles part, read before any cell.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/package/relationships.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {

using CheckboxComplements = std::set<std::uint32_t>;

struct DxfFormat {
    std::uint32_t has_font_color = 0;
    std::uint32_t font_color = 0;
    std::uint32_t has_fill_color = 0;
    std::uint32_t fill_color = 0;
    std::uint8_t bold = 2, italic = 2, underline = 2, strike = 2;  // 0 false, 1 true, 2 not set
};

// Absent part: none; a part that cannot be read is an error.
Result<CheckboxComplements> read_feature_property_bags(const ZipArchive& archive,
                                                       const std::map<std::string, Relationship>& workbook_relationships);
// The evaluation of a bag part's text.
CheckboxComplements parse_feature_property_bags(std::string_view text);

std::vector<DxfFormat> read_dxf_formats(std::string_view styles_text);

}  // namespace zorv::io
