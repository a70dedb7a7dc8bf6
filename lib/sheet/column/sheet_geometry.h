// Where a sheet's rows and columns lie: their sizes and the offsets of their
// leading edges in layout units, from the sheet's two axes and defaults.
// Widths and heights read the custom sizes alone; offsets use the axis cache.
#pragma once

#include <cstdint>

#include "sheet/column/sheet.h"

namespace zorv::sheet {

// Layout units per pixel across and down (a default column of 88 units is
// 64 pixels, a default row of 22 units is 20 pixels).
inline constexpr float kLayoutUnitsPerPixelX = 1.375f;
inline constexpr float kLayoutUnitsPerPixelY = 1.1f;
// Points per layout unit.
inline constexpr float kPointsPerLayoutUnit = 0.75f;

float sheet_col_width(const Sheet& sheet, uint32_t col);
float sheet_row_height(const Sheet& sheet, uint32_t row);
// The distance of the column's left edge from the sheet's left edge.
float sheet_col_offset(const Sheet& sheet, uint32_t col);
// The distance of the row's top edge from the sheet's top edge.
float sheet_row_offset(const Sheet& sheet, uint32_t row);

}  // namespace zorv::sheet
