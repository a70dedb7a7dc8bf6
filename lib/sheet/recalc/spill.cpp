// Dynamic-array spill: writing an anchor's array into its neighbours, the
// checks that block it, legacy array formulas resized to their range, and the
// clearing of spilled cells when an area shrinks, moves or is given up.
#include <algorithm>

#include "sheet/functions/dispatch.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/cell_helpers.h"

namespace zorv::sheet {

namespace {

// An element as a spilled cell holds it: nested arrays and lambdas cannot
// stand in a cell, and an empty element shows 0.
Value spilled_element(const Value& element) {
    if (element.is_array() || element.is_lambda()) return Value::error(CellError::Value);
    if (element.is_empty()) return Value::number(0);
    return element;
}

// A legacy array formula's result resized to the formula's range: a single
// row or column repeats, positions beyond the result give #N/A.
Value fit_to_array_range(const Value& value, const ArrayExtent& extent) {
    Matrix source = value.is_array() ? *value.as_array() : Matrix::filled(1, 1, value);
    Matrix fitted = Matrix::filled(extent.rows, extent.cols);
    for (std::size_t i = 0; i < extent.rows; ++i) {
        for (std::size_t j = 0; j < extent.cols; ++j) {
            const std::size_t si = source.rows == 1 ? 0 : i;
            const std::size_t sj = source.cols == 1 ? 0 : j;
            fitted.at(i, j) = si < source.rows && sj < source.cols ? source.at(si, sj) : Value::error(CellError::Na);
        }
    }
    return array_to_value(std::move(fitted));
}

// Areas are indexed by tiles of 64 x 64 cells; an area that would touch more
// than kMaxFineTiles of them (a whole column, say) goes by tiles of 4096 x 4096
// instead, so each entry costs at most a few hundred index slots. Keys of the
// large tiles carry kCoarseMark in their row.
constexpr unsigned kTileShift = 6;
constexpr unsigned kCoarseTileShift = 12;
constexpr std::uint64_t kMaxFineTiles = 256;
constexpr std::uint32_t kCoarseMark = 0x80000000u;

struct TileGrid {
    unsigned shift;
    std::uint32_t mark;
};

constexpr TileGrid kFine{kTileShift, 0};
constexpr TileGrid kCoarse{kCoarseTileShift, kCoarseMark};

TileGrid grid_of(const CellRange& area) {
    const std::uint64_t rows = (area.last_row >> kTileShift) - (area.first_row >> kTileShift) + 1;
    const std::uint64_t cols = (area.last_col >> kTileShift) - (area.first_col >> kTileShift) + 1;
    return rows * cols <= kMaxFineTiles ? kFine : kCoarse;
}

CellPos tile_of(TileGrid grid, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    return CellPos{sheet, (row >> grid.shift) | grid.mark, col >> grid.shift};
}

CellPosMap<std::vector<CellPos>>& tiles_for(SpillTiles& tiles, bool blocked) {
    return blocked ? tiles.blocked : tiles.live;
}

template <typename Visit>
void for_each_tile(std::uint32_t sheet, const CellRange& area, Visit visit) {
    const TileGrid grid = grid_of(area);
    for (std::uint32_t tr = area.first_row >> grid.shift; tr <= area.last_row >> grid.shift; ++tr) {
        for (std::uint32_t tc = area.first_col >> grid.shift; tc <= area.last_col >> grid.shift; ++tc) {
            visit(CellPos{sheet, tr | grid.mark, tc});
        }
    }
}

// Calls visit with each anchor listed in a tile of either grid holding `cell`.
template <typename Visit>
void for_each_listed(const CellPosMap<std::vector<CellPos>>& map, SheetCell cell, Visit visit) {
    for (TileGrid grid : {kFine, kCoarse}) {
        const auto it = map.find(tile_of(grid, cell.sheet, cell.row, cell.col));
        if (it == map.end()) continue;
        for (const CellPos& anchor : it->second) visit(anchor);
    }
}

void index_entry(SpillTiles& tiles, SheetCell anchor, const SpillEntry& entry) {
    auto& map = tiles_for(tiles, entry.blocked);
    for_each_tile(anchor.sheet, entry.area, [&](const CellPos& tile) { map[tile].push_back(anchor); });
    ++tiles.anchors;
}

void unindex_entry(SpillTiles& tiles, SheetCell anchor, const SpillEntry& entry) {
    auto& map = tiles_for(tiles, entry.blocked);
    for_each_tile(anchor.sheet, entry.area, [&](const CellPos& tile) {
        auto it = map.find(tile);
        if (it == map.end()) return;
        std::vector<CellPos>& list = it->second;
        auto found = std::find(list.begin(), list.end(), anchor);
        if (found != list.end()) {
            *found = list.back();
            list.pop_back();
        }
        if (list.empty()) map.erase(it);
    });
    if (tiles.anchors > 0) --tiles.anchors;
}

// The index follows every change made through spill_map_insert and
// spill_map_remove; a map changed behind its back (a count that disagrees)
// is indexed again from scratch.
void ensure_index(Workbook& workbook) {
    if (workbook.spill_tiles.anchors == workbook.spill_map.size()) return;
    workbook.spill_tiles = SpillTiles{};
    for (const auto& [anchor, entry] : workbook.spill_map) index_entry(workbook.spill_tiles, anchor, entry);
}

// True when the cell at (row, col) keeps the new spill from being written. A
// spilled cell blocks only when another anchor's live spill covers it: one
// left over from an anchor that no longer spills does not.
bool cell_blocks(Workbook& workbook, const CellEntry& entry, std::uint32_t sheet, std::uint32_t row,
                 std::uint32_t col, const std::optional<SpillEntry>& old) {
    switch (content_kind(entry.content)) {
        case CellContentKind::None:
            return false;
        case CellContentKind::Spilled:
            if (old && !old->blocked && old->area.contains(row, col)) return false;
            return live_spill_over(workbook, SheetCell{sheet, row, col}).has_value();
        default:
            return true;
    }
}

bool calls_function_not_built(const CellEntry* entry) {
    if (!entry) return false;
    const FormulaContent* formula = content_formula(entry->content);
    return formula && !formula->cached.is_empty() && formula->formula && formula->formula->expr &&
           expr_calls_function_not_built(*formula->formula->expr);
}

}  // namespace

std::optional<SpillEntry> spill_map_insert(Workbook& workbook, SheetCell anchor, SpillEntry entry) {
    ensure_index(workbook);
    auto [it, inserted] = workbook.spill_map.try_emplace(anchor, entry);
    if (inserted) {
        index_entry(workbook.spill_tiles, anchor, entry);
        return std::nullopt;
    }
    SpillEntry old = it->second;
    unindex_entry(workbook.spill_tiles, anchor, old);
    it->second = entry;
    index_entry(workbook.spill_tiles, anchor, entry);
    return old;
}

std::optional<SpillEntry> spill_map_remove(Workbook& workbook, SheetCell anchor) {
    ensure_index(workbook);
    auto it = workbook.spill_map.find(anchor);
    if (it == workbook.spill_map.end()) return std::nullopt;
    SpillEntry old = it->second;
    workbook.spill_map.erase(it);
    unindex_entry(workbook.spill_tiles, anchor, old);
    return old;
}

void spill_map_clear(Workbook& workbook) {
    workbook.spill_map.clear();
    workbook.spill_tiles = SpillTiles{};
}

void spill_anchors_over(Workbook& workbook, SheetCell cell, std::vector<SheetCell>& out) {
    if (workbook.spill_map.empty()) return;
    ensure_index(workbook);
    for (bool blocked : {false, true}) {
        for_each_listed(tiles_for(workbook.spill_tiles, blocked), cell, [&](const CellPos& anchor) {
            const auto entry = workbook.spill_map.find(anchor);
            if (entry != workbook.spill_map.end() && entry->second.area.contains(cell.row, cell.col)) {
                out.push_back(anchor);
            }
        });
    }
}

std::optional<SheetCell> live_spill_over(Workbook& workbook, SheetCell cell) {
    if (workbook.spill_map.empty()) return std::nullopt;
    ensure_index(workbook);
    std::optional<SheetCell> found;
    for_each_listed(workbook.spill_tiles.live, cell, [&](const CellPos& anchor) {
        if (found) return;
        const auto entry = workbook.spill_map.find(anchor);
        if (entry != workbook.spill_map.end() && !entry->second.blocked &&
            entry->second.area.contains(cell.row, cell.col)) {
            found = anchor;
        }
    });
    return found;
}

bool spill_tiles_consistent(const Workbook& workbook) {
    if (workbook.spill_tiles.anchors != workbook.spill_map.size()) return false;
    SpillTiles expected;
    for (const auto& [anchor, entry] : workbook.spill_map) index_entry(expected, anchor, entry);
    auto same = [](const CellPosMap<std::vector<CellPos>>& a, const CellPosMap<std::vector<CellPos>>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [tile, list] : a) {
            const auto other = b.find(tile);
            if (other == b.end() || other->second.size() != list.size()) return false;
            for (const CellPos& anchor : list) {
                if (std::find(other->second.begin(), other->second.end(), anchor) == other->second.end()) return false;
            }
        }
        return true;
    };
    return same(expected.live, workbook.spill_tiles.live) && same(expected.blocked, workbook.spill_tiles.blocked);
}

void clear_spill_range(std::vector<Sheet>& sheets, std::uint32_t sheet, const CellRange& area,
                       std::uint32_t anchor_row, std::uint32_t anchor_col, const std::optional<CellRange>& keep,
                       std::vector<SheetCell>& out) {
    if (sheet >= sheets.size()) return;
    Sheet& target = sheets[sheet];
    if (target.columns.empty() || area.first_col >= target.columns.size()) return;
    const std::uint32_t last_col = std::min<std::uint32_t>(area.last_col, target.columns.size() - 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> selected;
    for (std::uint32_t col = area.first_col; col <= last_col; ++col) {
        column_for_each_in_rows(target.columns[col], area.first_row, area.last_row,
                                [&](std::uint32_t row, const CellEntry& entry) {
                                    if (content_kind(entry.content) != CellContentKind::Spilled) return;
                                    if (row == anchor_row && col == anchor_col) return;
                                    if (keep && keep->contains(row, col)) return;
                                    selected.emplace_back(row, col);
                                });
    }
    for (const auto& [row, col] : selected) {
        const CellEntry* existing = sheet_get_cell(target, row, col);
        sheet_set_cell(target, row, col, cell_with_content(existing, NoContent{}));
        out.push_back(SheetCell{sheet, row, col});
    }
}

void reset_spills(Workbook& workbook) {
    workbook.stale_cells.clear();
    workbook.calculation_pending = false;
    workbook.circular_cell.reset();
    // Live spills whose anchors call a function not built yet stay as they
    // are; their cells are marked so the sweep below leaves them.
    std::vector<std::pair<SheetCell, SpillEntry>> kept;
    CellPosSet kept_cells;
    for (const auto& [anchor, entry] : workbook.spill_map) {
        if (entry.blocked || anchor.sheet >= workbook.sheets.size()) continue;
        if (!calls_function_not_built(sheet_get_cell(workbook.sheets[anchor.sheet], anchor.row, anchor.col))) continue;
        kept.emplace_back(anchor, entry);
    }
    spill_map_clear(workbook);
    for (const auto& [anchor, entry] : kept) {
        // Areas of live spills do not overlap, so the marks cost each spilled cell once.
        const Sheet& sheet = workbook.sheets[anchor.sheet];
        const std::uint32_t last_col =
            sheet.columns.empty() ? 0 : std::min<std::uint32_t>(entry.area.last_col, sheet.columns.size() - 1);
        for (std::uint32_t col = entry.area.first_col; !sheet.columns.empty() && col <= last_col; ++col) {
            column_for_each_in_rows(sheet.columns[col], entry.area.first_row, entry.area.last_row,
                                    [&](std::uint32_t row, const CellEntry& cell) {
                                        if (content_kind(cell.content) == CellContentKind::Spilled) {
                                            kept_cells.insert(SheetCell{anchor.sheet, row, col});
                                        }
                                    });
        }
        spill_map_insert(workbook, anchor, entry);
    }
    for (std::uint32_t s = 0; s < workbook.sheets.size(); ++s) {
        Sheet& sheet = workbook.sheets[s];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spilled;
        sheet_for_each_cell(sheet, [&](std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
            if (content_kind(entry.content) != CellContentKind::Spilled) return;
            if (!kept_cells.empty() && kept_cells.contains(SheetCell{s, row, col})) return;
            spilled.emplace_back(row, col);
        });
        for (const auto& [row, col] : spilled) {
            const CellEntry* existing = sheet_get_cell(sheet, row, col);
            sheet_set_cell(sheet, row, col, cell_with_content(existing, NoContent{}));
        }
    }
}

std::optional<Value> previous_formula_result(const Workbook& workbook, SheetCell cell) {
    if (cell.sheet >= workbook.sheets.size()) return std::nullopt;
    const Sheet& sheet = workbook.sheets[cell.sheet];
    const CellEntry* entry = sheet_get_cell(sheet, cell.row, cell.col);
    const FormulaContent* formula = entry ? content_formula(entry->content) : nullptr;
    if (!formula || formula->cached.is_empty()) return std::nullopt;
    const auto spill = workbook.spill_map.find(cell);
    if (spill == workbook.spill_map.end() || spill->second.blocked) return formula->cached;
    const CellRange& area = spill->second.area;
    if (area.first_row != cell.row || area.first_col != cell.col) return formula->cached;
    const std::size_t rows = std::size_t{area.last_row} - area.first_row + 1;
    const std::size_t cols = std::size_t{area.last_col} - area.first_col + 1;
    std::vector<Value> data;
    data.reserve(rows * cols);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            if (i == 0 && j == 0) {
                data.push_back(formula->cached);
                continue;
            }
            const CellEntry* spilled = sheet_get_cell(sheet, cell.row + i, cell.col + j);
            const bool is_spilled = spilled && content_kind(spilled->content) == CellContentKind::Spilled;
            data.push_back(is_spilled ? std::get<SpilledContent>(spilled->content).value : Value{});
        }
    }
    return array_to_value(Matrix::from_data(rows, cols, std::move(data)));
}

Value spill_result(Workbook& workbook, SheetCell anchor, Value value, std::vector<SheetCell>& changed) {
    const std::optional<SpillEntry> old = spill_map_remove(workbook, anchor);
    auto clear_old = [&](const std::optional<CellRange>& keep) {
        if (!old || old->blocked) return;
        clear_spill_range(workbook.sheets, anchor.sheet, old->area, anchor.row, anchor.col, keep, changed);
    };
    if (anchor.sheet >= workbook.sheets.size()) return value;

    const CellEntry* anchor_entry = sheet_get_cell(workbook.sheets[anchor.sheet], anchor.row, anchor.col);
    if (anchor_entry && anchor_entry->extra && anchor_entry->extra->array_extent && !value.is_lambda()) {
        const ArrayExtent extent = *anchor_entry->extra->array_extent;
        if (!(extent.rows < 2 && extent.cols < 2 && !value.is_array())) {
            if (std::uint64_t{extent.rows} * extent.cols > kMaxSpillElements) {
                clear_old(std::nullopt);
                return Value::error(CellError::Spill);
            }
            value = fit_to_array_range(value, extent);
        }
    }

    if (!value.is_array()) {
        clear_old(std::nullopt);
        if (value.is_lambda()) return Value::error(CellError::Calc);
        return value;
    }

    const std::shared_ptr<const Matrix> matrix = value.as_array();
    const std::uint64_t rows = matrix->rows;
    const std::uint64_t cols = matrix->cols;
    const std::uint64_t last_row = std::uint64_t{anchor.row} + rows - 1;
    const std::uint64_t last_col = std::uint64_t{anchor.col} + cols - 1;
    if (rows == 0 || cols == 0 || rows * cols > kMaxSpillElements || last_row > kLastRow || last_col > kLastCol) {
        clear_old(std::nullopt);
        return Value::error(CellError::Spill);
    }
    const CellRange area{anchor.row, anchor.col, static_cast<std::uint32_t>(last_row),
                         static_cast<std::uint32_t>(last_col)};

    Sheet& sheet = workbook.sheets[anchor.sheet];
    bool blocked = false;
    const std::uint32_t scan_last_col =
        sheet.columns.empty() ? 0 : std::min<std::uint32_t>(area.last_col, sheet.columns.size() - 1);
    for (std::uint32_t col = area.first_col; !blocked && !sheet.columns.empty() && col <= scan_last_col; ++col) {
        column_for_each_in_rows(sheet.columns[col], area.first_row, area.last_row,
                                [&](std::uint32_t row, const CellEntry& entry) {
                                    if (blocked || (row == anchor.row && col == anchor.col)) return;
                                    if (cell_blocks(workbook, entry, anchor.sheet, row, col, old)) blocked = true;
                                });
    }

    if (old) clear_old(blocked ? std::nullopt : std::optional<CellRange>(area));
    if (blocked) {
        spill_map_insert(workbook, anchor, SpillEntry{area, true});
        return Value::error(CellError::Spill);
    }

    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            if (i == 0 && j == 0) continue;
            Value element = spilled_element(matrix->at(i, j));
            const std::uint32_t row = anchor.row + i;
            const std::uint32_t col = anchor.col + j;
            CellEntry* target = sheet_get_cell_mut(sheet, row, col);
            if (target) {
                if (content_kind(target->content) == CellContentKind::Spilled &&
                    value_eq(std::get<SpilledContent>(target->content).value, element)) {
                    continue;
                }
                target->content = SpilledContent{std::move(element)};
            } else {
                sheet_set_cell(sheet, row, col, CellEntry(SpilledContent{std::move(element)}, 0));
            }
            changed.push_back(SheetCell{anchor.sheet, row, col});
        }
    }
    spill_map_insert(workbook, anchor, SpillEntry{area, false});
    return spilled_element(matrix->at(0, 0));
}

}  // namespace zorv::sheet
