// Sizes and offsets of a sheet's rows and columns.
#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {

float sheet_col_width(const Sheet& sheet, uint32_t col) { return axis_size(sheet.col_widths, col); }

float sheet_row_height(const Sheet& sheet, uint32_t row) { return axis_size(sheet.row_heights, row); }

float sheet_col_offset(const Sheet& sheet, uint32_t col) {
    return axis_offset(sheet.col_widths, col, sheet.col_widths.default_size);
}

float sheet_row_offset(const Sheet& sheet, uint32_t row) {
    return axis_offset(sheet.row_heights, row, sheet.row_heights.default_size);
}

}  // namespace zorv::sheet
