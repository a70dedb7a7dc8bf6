// The sheet's single cell writer and its readers and walks over the columns.
// Writes outside the grid are ignored here, so that a bad position from a
// file or a script can never blow the column list up to 2^32 columns.
#include "sheet/column/sheet.h"

#include <bit>

namespace zorv::sheet {

Sheet sheet_new(std::string name) {
    Sheet sheet;
    sheet.name = std::move(name);
    return sheet;
}

const CellEntry* sheet_get_cell(const Sheet& sheet, uint32_t row, uint32_t col) {
    if (col >= sheet.columns.size()) return nullptr;
    return column_cell_get(sheet.columns[col], row);
}

CellEntry* sheet_get_cell_mut(Sheet& sheet, uint32_t row, uint32_t col) {
    if (col >= sheet.columns.size()) return nullptr;
    return column_cell_get_mut(sheet.columns[col], row);
}

const Value& sheet_value_ref(const Sheet& sheet, uint32_t row, uint32_t col) {
    const CellEntry* entry = sheet_get_cell(sheet, row, col);
    return entry ? cell_entry_value(*entry) : shared_empty_value();
}

std::optional<CellEntry> sheet_set_cell(Sheet& sheet, uint32_t row, uint32_t col,
                                        std::optional<CellEntry> entry) {
    if (row > kLastRow || col > kLastCol) return std::nullopt;
    if (entry && !cell_entry_is_empty(*entry)) {
        if (entry->extra && cell_extra_is_default(*entry->extra)) entry->extra.reset();
        if (col >= sheet.columns.size()) sheet.columns.resize(size_t{col} + 1);
        return column_insert(sheet.columns[col], row, std::move(*entry));
    }
    if (col >= sheet.columns.size()) return std::nullopt;
    return column_remove(sheet.columns[col], row);
}

std::optional<std::pair<uint32_t, uint32_t>> sheet_used_extent(const Sheet& sheet) {
    std::optional<uint32_t> last_row;
    std::optional<uint32_t> last_col;
    for (size_t c = 0; c < sheet.columns.size(); ++c) {
        if (auto row = column_last_row(sheet.columns[c])) {
            if (!last_row || *row > *last_row) last_row = *row;
            last_col = static_cast<uint32_t>(c);
        }
    }
    if (!last_row) return std::nullopt;
    return std::make_pair(*last_row, *last_col);
}

SheetCellsWalk sheet_cells(const Sheet& sheet) {
    SheetCellsWalk walk;
    walk.sheet = &sheet;
    return walk;
}

std::optional<WalkedCell> column_cells_next(SheetCellsWalk& walk) {
    if (!walk.sheet) return std::nullopt;
    const auto& columns = walk.sheet->columns;
    while (walk.col < columns.size()) {
        const Column& column = columns[walk.col];
        if (!walk.in_column) {
            walk.in_column = true;
            walk.block = column.blocks.begin();
            walk.bits = walk.block != column.blocks.end() ? walk.block->second.bitmap : 0;
        }
        while (walk.block != column.blocks.end()) {
            if (walk.bits) {
                const int bit = std::countr_zero(walk.bits);
                walk.bits &= walk.bits - 1;
                return WalkedCell{(walk.block->first << 6) + static_cast<uint32_t>(bit),
                                  static_cast<uint32_t>(walk.col),
                                  &block_entry_at(walk.block->second, static_cast<uint32_t>(bit))};
            }
            ++walk.block;
            walk.bits = walk.block != column.blocks.end() ? walk.block->second.bitmap : 0;
        }
        ++walk.col;
        walk.in_column = false;
    }
    return std::nullopt;
}

}  // namespace zorv::sheet
