// Placing a computed pivot table on its sheet: the grid of output cells is
// clipped to the grid, styled from the pivot's built-in style look and turned
// into the entries the pivot update writes as one step; and copying one
// source record into a drill-down sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// One cell of a computed pivot grid.
struct PivotOutCell {
    Value value;
    SharedText number_format;  // null: none
    uint8_t kind = 0;          // the pivot cell kind of pivot_cell_look
    uint8_t layout = 0;        // kept in the cell style as given
};

// One placed position: `clear` removes whatever it holds; otherwise `content`
// (a value, or NoContent) with `style`.
struct PlacedEntry {
    uint32_t row = 0;
    uint32_t col = 0;
    bool clear = false;
    CellContent content;
    uint32_t style = 0;
};

// The entries for the grid placed with its top-left cell at (top_row,
// left_col): first clears of the previous output's cells outside the new
// area, then the grid row by row. Interns the styles the cells need.
std::vector<PlacedEntry> pivot_place_output(Workbook& workbook, uint32_t sheet, uint32_t top_row, uint32_t left_col,
                                            const std::vector<std::vector<PivotOutCell>>& grid,
                                            const std::optional<CellRange>& previous, std::string_view style_name);

// Copies the shown values and styles of source columns first_col..last_col of
// `source_row` into columns 0.. of `target` at `target_row`.
void pivot_copy_source_row(std::vector<Column>& target, const Sheet& source, uint32_t source_row, uint32_t first_col,
                           uint32_t last_col, uint32_t target_row);

}  // namespace zorv::sheet
