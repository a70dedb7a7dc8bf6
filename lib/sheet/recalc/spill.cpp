// Dynamic-array spill: writing an anchor's array into its neighbours, the
// checks that block it, legacy array formulas resized to their range, and the
// clearing of spilled cells when an area shrinks, moves or is given up.
#include <algorithm>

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

// True when the cell at (row, col) keeps the new spill from being written.
bool cell_blocks(const CellEntry& entry, std::uint32_t row, std::uint32_t col, const std::optional<SpillEntry>& old,
                 const std::vector<CellRange>& live_overlaps) {
    switch (content_kind(entry.content)) {
        case CellContentKind::None:
            return false;
        case CellContentKind::Spilled:
            if (old && !old->blocked && old->area.contains(row, col)) return false;
            for (const CellRange& live : live_overlaps) {
                if (live.contains(row, col)) return true;
            }
            return false;  // left over from an anchor that no longer spills
        default:
            return true;
    }
}

}  // namespace

std::optional<SpillEntry> spill_map_insert(SpillMap& map, SheetCell anchor, SpillEntry entry) {
    auto [it, inserted] = map.try_emplace(anchor, entry);
    if (inserted) return std::nullopt;
    SpillEntry old = it->second;
    it->second = entry;
    return old;
}

std::optional<SpillEntry> spill_map_remove(SpillMap& map, SheetCell anchor) {
    auto it = map.find(anchor);
    if (it == map.end()) return std::nullopt;
    SpillEntry old = it->second;
    map.erase(it);
    return old;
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
    workbook.spill_map.clear();
    for (Sheet& sheet : workbook.sheets) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spilled;
        sheet_for_each_cell(sheet, [&](std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
            if (content_kind(entry.content) == CellContentKind::Spilled) spilled.emplace_back(row, col);
        });
        for (const auto& [row, col] : spilled) {
            const CellEntry* existing = sheet_get_cell(sheet, row, col);
            sheet_set_cell(sheet, row, col, cell_with_content(existing, NoContent{}));
        }
    }
}

Value spill_result(Workbook& workbook, SheetCell anchor, Value value, std::vector<SheetCell>& changed) {
    const std::optional<SpillEntry> old = spill_map_remove(workbook.spill_map, anchor);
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

    std::vector<CellRange> live_overlaps;
    for (const auto& [other, entry] : workbook.spill_map) {
        if (other.sheet == anchor.sheet && !entry.blocked && entry.area.overlaps(area)) {
            live_overlaps.push_back(entry.area);
        }
    }

    Sheet& sheet = workbook.sheets[anchor.sheet];
    bool blocked = false;
    const std::uint32_t scan_last_col =
        sheet.columns.empty() ? 0 : std::min<std::uint32_t>(area.last_col, sheet.columns.size() - 1);
    for (std::uint32_t col = area.first_col; !blocked && !sheet.columns.empty() && col <= scan_last_col; ++col) {
        column_for_each_in_rows(sheet.columns[col], area.first_row, area.last_row,
                                [&](std::uint32_t row, const CellEntry& entry) {
                                    if (blocked || (row == anchor.row && col == anchor.col)) return;
                                    if (cell_blocks(entry, row, col, old, live_overlaps)) blocked = true;
                                });
    }

    if (old) clear_old(blocked ? std::nullopt : std::optional<CellRange>(area));
    if (blocked) {
        spill_map_insert(workbook.spill_map, anchor, SpillEntry{area, true});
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
    spill_map_insert(workbook.spill_map, anchor, SpillEntry{area, false});
    return spilled_element(matrix->at(0, 0));
}

}  // namespace zorv::sheet
