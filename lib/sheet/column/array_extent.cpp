// Marking the block of a legacy array formula. Only stored cells are
// visited, through the blocks of the range's rows.
#include "sheet/column/array_extent.h"

#include <algorithm>
#include <bit>

namespace zorv::sheet {

void sheet_attach_array_extent(Sheet& sheet, const CellRange& range) {
    const CellEntry* anchor = sheet_get_cell(sheet, range.first_row, range.first_col);
    if (anchor && content_is_formula(anchor->content) && range.last_row >= range.first_row &&
        range.last_col >= range.first_col) {
        CellEntry entry = *anchor;
        CellExtra extra = entry.extra ? *entry.extra : CellExtra{};
        extra.array_extent = ArrayExtent{range.last_row - range.first_row + 1, range.last_col - range.first_col + 1};
        cell_entry_set_extra(entry, std::move(extra));
        sheet_set_cell(sheet, range.first_row, range.first_col, std::move(entry));
    }
    spill_range_mark_cells(sheet.columns, range);
}

void spill_range_mark_cells(std::vector<Column>& columns, const CellRange& range) {
    if (range.last_row < range.first_row || columns.empty()) return;
    const uint32_t last_col = static_cast<uint32_t>(std::min<uint64_t>(range.last_col, columns.size() - 1));
    std::vector<uint32_t> emptied;
    for (uint64_t col = range.first_col; col <= last_col; ++col) {
        Column& column = columns[col];
        auto block = column.blocks.lower_bound(range.first_row >> 6);
        for (; block != column.blocks.end() && block->first <= (range.last_row >> 6); ++block) {
            uint64_t bits = block->second.bitmap;
            size_t position = 0;
            for (; bits; bits &= bits - 1, ++position) {
                const uint64_t row = (uint64_t{block->first} << 6) + static_cast<uint64_t>(std::countr_zero(bits));
                if (row < range.first_row || row > range.last_row) continue;
                if (row == range.first_row && col == range.first_col) continue;
                CellEntry& entry = block->second.entries[position];
                if (const Value* constant = std::get_if<Value>(&entry.content)) {
                    entry.content = SpilledContent{*constant};
                } else {
                    // What belonged to the old content goes with it; a cell left
                    // with nothing is removed, as the storage keeps no empty entry.
                    entry.content = NoContent{};
                    if (entry.extra) {
                        CellExtra extra = *entry.extra;
                        extra.rich_runs = {};
                        extra.picture.reset();
                        extra.array_extent.reset();
                        cell_entry_set_extra(entry, std::move(extra));
                    }
                    if (cell_entry_is_empty(entry)) emptied.push_back(static_cast<uint32_t>(row));
                }
            }
        }
        for (uint32_t row : emptied) column_remove(column, row);
        emptied.clear();
    }
}

}  // namespace zorv::sheet
