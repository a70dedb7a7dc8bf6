// The styles part reader: xl/styles.xml into the workbook's style table, named
// cell styles and theme, giving the map from cellXfs position to style index.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/xlsx/read/checkbox_dxf.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

using XlsxStyleMap = std::vector<std::uint32_t>;

inline constexpr std::size_t kMaxStyleXfs = 64'000;

XlsxStyleMap read_xlsx_styles(std::string_view text, sheet::Workbook& workbook, const sheet::Theme& theme,
                              const CheckboxComplements& checkbox_complements);

}  // namespace zorv::io
