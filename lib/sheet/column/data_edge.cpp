// Data-edge navigation over the column storage.
#include "sheet/column/data_edge.h"

namespace zorv::sheet {

namespace {

bool is_filled(const Sheet& sheet, int64_t row, int64_t col) {
    const CellEntry* entry = sheet_get_cell(sheet, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    return entry && !cell_entry_value(*entry).is_empty();
}

bool on_grid(int64_t row, int64_t col) { return row >= 0 && row <= kLastRow && col >= 0 && col <= kLastCol; }

}  // namespace

std::pair<uint32_t, uint32_t> sheet_data_edge(const Sheet& sheet, uint32_t row, uint32_t col, int32_t row_step,
                                              int32_t col_step) {
    const int64_t dr = row_step;
    const int64_t dc = col_step;
    int64_t r = int64_t{row} + dr;
    int64_t c = int64_t{col} + dc;
    if (!on_grid(r, c) || (dr == 0 && dc == 0)) return {row, col};
    if (is_filled(sheet, row, col) && is_filled(sheet, r, c)) {
        // To the end of the filled run.
        while (on_grid(r + dr, c + dc) && is_filled(sheet, r + dr, c + dc)) {
            r += dr;
            c += dc;
        }
        return {static_cast<uint32_t>(r), static_cast<uint32_t>(c)};
    }
    // To the next filled cell, or the edge of the grid.
    while (!is_filled(sheet, r, c) && on_grid(r + dr, c + dc)) {
        // Across columns beyond the sheet's column list nothing is filled.
        if (dc > 0 && c >= static_cast<int64_t>(sheet.columns.size())) return {row, static_cast<uint32_t>(kLastCol)};
        r += dr;
        c += dc;
    }
    return {static_cast<uint32_t>(r), static_cast<uint32_t>(c)};
}

}  // namespace zorv::sheet
