// Data-edge navigation over the column storage.
#include "sheet/column/data_edge.h"

#include <bit>
#include <optional>

namespace zorv::sheet {

namespace {

bool is_filled(const Sheet& sheet, int64_t row, int64_t col) {
    const CellEntry* entry = sheet_get_cell(sheet, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    return entry && !cell_entry_value(*entry).is_empty();
}

bool on_grid(int64_t row, int64_t col) { return row >= 0 && row <= kLastRow && col >= 0 && col <= kLastCol; }

// The first filled row at or below `from` (down) or at or above it (up),
// found through the column's blocks so that empty stretches cost nothing.
std::optional<uint32_t> next_filled_row(const Column& column, uint32_t from, bool down) {
    const uint32_t from_block = from >> 6;
    auto filled_in = [&](uint32_t number, const CellBlock& block) -> std::optional<uint32_t> {
        uint64_t bits = block.bitmap;
        const uint32_t bit = from & 63;
        if (number == from_block) bits &= down ? ~uint64_t{0} << bit : ~uint64_t{0} >> (63 - bit);
        while (bits) {
            const int at = down ? std::countr_zero(bits) : 63 - std::countl_zero(bits);
            if (!cell_entry_value(block_entry_at(block, static_cast<uint32_t>(at))).is_empty())
                return (number << 6) + static_cast<uint32_t>(at);
            bits &= ~(uint64_t{1} << at);
        }
        return std::nullopt;
    };
    if (down) {
        for (auto it = column.blocks.lower_bound(from_block); it != column.blocks.end(); ++it) {
            if (auto row = filled_in(it->first, it->second)) return row;
        }
    } else {
        for (auto it = column.blocks.upper_bound(from_block); it != column.blocks.begin();) {
            --it;
            if (auto row = filled_in(it->first, it->second)) return row;
        }
    }
    return std::nullopt;
}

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
    if (dc == 0 && (dr == 1 || dr == -1)) {
        const uint32_t edge = dr > 0 ? kLastRow : 0;
        if (c >= static_cast<int64_t>(sheet.columns.size())) return {edge, col};
        const auto found = next_filled_row(sheet.columns[static_cast<size_t>(c)], static_cast<uint32_t>(r), dr > 0);
        return {found.value_or(edge), col};
    }
    while (!is_filled(sheet, r, c) && on_grid(r + dr, c + dc)) {
        // Across columns beyond the sheet's column list nothing is filled.
        if (dc > 0 && c >= static_cast<int64_t>(sheet.columns.size())) return {row, static_cast<uint32_t>(kLastCol)};
        r += dr;
        c += dc;
    }
    return {static_cast<uint32_t>(r), static_cast<uint32_t>(c)};
}

}  // namespace zorv::sheet
