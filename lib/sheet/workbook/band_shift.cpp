// Row and column bands. The reference pass runs before any cell moves, so the
// positions it records are those before the shift; the inverse step replays
// them after the opposite shift has put the grid back in place.
#include "sheet/workbook/band_shift.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "sheet/workbook/shift_refs.h"

namespace zorv::sheet {

namespace {

struct RemovedCell {
    uint32_t row = 0;
    uint32_t col = 0;
    CellEntry entry;
};

struct ShiftResult {
    std::vector<RemovedCell> removed;        // deleted, or pushed off the grid by an insertion
    std::vector<RewrittenCell> rewritten;    // formula cells anywhere, positions before the shift
    std::optional<std::vector<DefinedName>> names_before;  // when a name changed
};

uint32_t grid_size(ShiftAxis axis) { return axis == ShiftAxis::Rows ? kSheetRows : kSheetCols; }

// The index after the shift; none when it was deleted or left the grid.
std::optional<uint32_t> map_index(uint32_t x, const BandShift& shift) {
    if (x < shift.at) return x;
    if (shift.count > 0) {
        const int64_t moved = int64_t{x} + shift.count;
        if (moved >= grid_size(shift.axis)) return std::nullopt;
        return static_cast<uint32_t>(moved);
    }
    const int64_t n = -shift.count;
    if (int64_t{x} < int64_t{shift.at} + n) return std::nullopt;
    return static_cast<uint32_t>(x - n);
}

template <typename V>
void shift_index_map(std::map<uint32_t, V>& map, const BandShift& shift) {
    auto first = map.lower_bound(shift.at);
    std::vector<std::pair<uint32_t, V>> moved(first, map.end());
    map.erase(first, map.end());
    for (auto& [index, value] : moved) {
        if (auto to = map_index(index, shift)) map[*to] = value;
    }
}

// A range after the shift along the axis; none when all of it is gone.
std::optional<CellRange> shift_range(CellRange range, const BandShift& shift) {
    uint32_t& start = shift.axis == ShiftAxis::Rows ? range.first_row : range.first_col;
    uint32_t& end = shift.axis == ShiftAxis::Rows ? range.last_row : range.last_col;
    int64_t s = 0, e = 0;
    if (!band_move_interval(start, end, shift, s, e)) return std::nullopt;
    start = static_cast<uint32_t>(s);
    end = static_cast<uint32_t>(e);
    return range;
}

void shift_range_list(std::vector<CellRange>& ranges, const BandShift& shift) {
    std::vector<CellRange> kept;
    for (const CellRange& range : ranges) {
        if (auto moved = shift_range(range, shift)) kept.push_back(*moved);
    }
    ranges = std::move(kept);
}

void shift_structures(Sheet& sheet, const BandShift& shift) {
    shift_range_list(sheet.merged, shift);
    if (sheet.auto_filter) {
        auto moved = shift_range(sheet.auto_filter->range, shift);
        if (!moved) {
            sheet.auto_filter.reset();
        } else {
            if (shift.axis == ShiftAxis::Cols) {
                std::vector<uint32_t> columns;
                for (uint32_t col : sheet.auto_filter->filter_columns) {
                    if (auto to = map_index(col, shift)) columns.push_back(*to);
                }
                sheet.auto_filter->filter_columns = std::move(columns);
            }
            sheet.auto_filter->range = *moved;
        }
    }
    std::vector<AllowedEditRange> edit_ranges;
    for (AllowedEditRange& allowed : sheet.edit_ranges) {
        shift_range_list(allowed.ranges, shift);
        if (!allowed.ranges.empty()) edit_ranges.push_back(std::move(allowed));
    }
    sheet.edit_ranges = std::move(edit_ranges);
}

void move_cells(Sheet& sheet, const BandShift& shift, std::vector<RemovedCell>& removed) {
    if (shift.axis == ShiftAxis::Rows) {
        for (size_t c = 0; c < sheet.columns.size(); ++c) {
            Column& column = sheet.columns[c];
            auto tail = column_split_off(column, shift.at);
            for (auto& [row, entry] : tail) {
                if (auto to = map_index(row, shift)) {
                    column_put_entry(column, *to, std::move(entry));
                } else {
                    removed.push_back(RemovedCell{row, static_cast<uint32_t>(c), std::move(entry)});
                }
            }
        }
        return;
    }
    if (shift.at >= sheet.columns.size()) return;
    auto take_columns = [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c) {
            for (auto& [row, entry] : column_split_off(sheet.columns[c], 0)) {
                removed.push_back(RemovedCell{row, static_cast<uint32_t>(c), std::move(entry)});
            }
        }
        sheet.columns.erase(sheet.columns.begin() + static_cast<std::ptrdiff_t>(from),
                            sheet.columns.begin() + static_cast<std::ptrdiff_t>(to));
    };
    if (shift.count < 0) {
        const size_t end = std::min<size_t>(sheet.columns.size(), size_t{shift.at} + size_t(-shift.count));
        take_columns(shift.at, end);
    } else {
        sheet.columns.insert(sheet.columns.begin() + shift.at, static_cast<size_t>(shift.count), Column{});
        // Columns pushed past the last one are recorded (at their old index) before they go.
        if (sheet.columns.size() > kSheetCols) {
            const size_t old_first = kSheetCols - static_cast<size_t>(shift.count);
            for (size_t c = kSheetCols; c < sheet.columns.size(); ++c) {
                for (auto& [row, entry] : column_split_off(sheet.columns[c], 0)) {
                    removed.push_back(
                        RemovedCell{row, static_cast<uint32_t>(old_first + (c - kSheetCols)), std::move(entry)});
                }
            }
            sheet.columns.resize(kSheetCols);
        }
    }
    column_blocks_changed();
}

ShiftResult shift_band(Workbook& workbook, uint32_t sheet_index, const BandShift& shift) {
    ShiftResult result;
    std::optional<CellRange> deleted;
    if (shift.count < 0) {
        const uint32_t last = static_cast<uint32_t>(int64_t{shift.at} - shift.count - 1);
        deleted = shift.axis == ShiftAxis::Rows ? CellRange{shift.at, 0, last, kLastCol}
                                                : CellRange{0, shift.at, kLastRow, last};
    }
    RefPassResult pass = shift_refs_pass(workbook, sheet_index, shift, deleted);
    for (RewrittenCell& cell : pass.cells) {
        CellEntry* entry = sheet_get_cell_mut(workbook.sheets[cell.sheet], cell.row, cell.col);
        *entry = cell.after;
    }
    result.rewritten = std::move(pass.cells);
    if (pass.names) {
        result.names_before = std::move(workbook.names);
        workbook.names = std::move(*pass.names);
    }
    Sheet& sheet = workbook.sheets[sheet_index];
    move_cells(sheet, shift, result.removed);
    Axis& axis = shift.axis == ShiftAxis::Rows ? sheet.row_heights : sheet.col_widths;
    std::map<uint32_t, float> sizes = std::move(axis.sizes);
    shift_index_map(sizes, shift);
    axis_set_sizes(axis, std::move(sizes));  // through the setter: offsets cached before the shift are stale
    shift_index_map(shift.axis == ShiftAxis::Rows ? sheet.row_outline : sheet.col_outline, shift);
    shift_structures(sheet, shift);
    // Positions in the recalculation's bookkeeping are stale now: rebuild it all.
    workbook.full_recalc_requested = true;
    return result;
}

// Replays the removed and rewritten cells, then the names.
void append_restores(std::vector<UndoStep>& steps, uint32_t sheet_index, ShiftResult& result) {
    Edit removed{sheet_index, {}};
    for (RemovedCell& cell : result.removed) removed.changes.push_back(CellChange{cell.row, cell.col, std::move(cell.entry)});
    steps.emplace_back(std::move(removed));
    std::map<uint32_t, Edit> by_sheet;
    for (RewrittenCell& cell : result.rewritten) {
        Edit& edit = by_sheet.try_emplace(cell.sheet, Edit{cell.sheet, {}}).first->second;
        edit.changes.push_back(CellChange{cell.row, cell.col, std::move(cell.before)});
    }
    for (auto& [index, edit] : by_sheet) steps.emplace_back(std::move(edit));
    if (result.names_before) steps.emplace_back(Names{std::move(*result.names_before)});
}

template <typename Opposite>
UndoStep apply_band(Workbook& workbook, uint32_t sheet_index, ShiftAxis axis, uint32_t first, uint32_t count,
                    bool insert) {
    const BandShift shift{axis, first, insert ? int64_t{count} : -int64_t{count}};
    Sheet& sheet = workbook.sheets[sheet_index];
    const bool rows = axis == ShiftAxis::Rows;
    // Snapshots the shift may change and the opposite shift cannot rebuild.
    Merge merged{sheet_index, sheet.merged};
    Filter filter{sheet_index, sheet.auto_filter};
    EditRanges edit_ranges{sheet_index, sheet.edit_ranges};
    Outline outline{sheet_index, rows, rows ? sheet.row_outline : sheet.col_outline};
    std::vector<SizeChange> sizes;
    const Axis& sized = rows ? sheet.row_heights : sheet.col_widths;
    if (!insert) {
        for (auto it = sized.sizes.lower_bound(first); it != sized.sizes.end() && it->first - first < count; ++it) {
            sizes.push_back(SizeChange{it->first, it->second});
        }
    } else {
        // Sizes pushed past the grid's end.
        const uint32_t limit = (rows ? kSheetRows : kSheetCols) - std::min(count, rows ? kSheetRows : kSheetCols);
        for (auto it = sized.sizes.lower_bound(std::max(first, limit)); it != sized.sizes.end(); ++it) {
            sizes.push_back(SizeChange{it->first, it->second});
        }
    }
    ShiftResult result = shift_band(workbook, sheet_index, shift);

    std::vector<UndoStep> steps;
    steps.emplace_back(Opposite{sheet_index, first, count});
    steps.emplace_back(std::move(merged));
    steps.emplace_back(std::move(filter));
    steps.emplace_back(std::move(edit_ranges));
    steps.emplace_back(std::move(outline));
    append_restores(steps, sheet_index, result);
    if (!sizes.empty()) {
        if (rows) {
            steps.emplace_back(RowHeight{sheet_index, std::move(sizes)});
        } else {
            steps.emplace_back(ColWidth{sheet_index, std::move(sizes)});
        }
    }
    return UndoStep(Compound{std::move(steps)});
}

}  // namespace

Status band_step_check(const Workbook& workbook, uint32_t sheet_index, bool rows, uint32_t first, uint32_t count,
                       bool insert) {
    if (sheet_index >= workbook.sheets.size()) {
        return make_error("the edit names sheet position " + std::to_string(sheet_index + 1) + " but the workbook has " +
                          std::to_string(workbook.sheets.size()) + " sheet(s)");
    }
    const uint64_t size = rows ? kSheetRows : kSheetCols;
    if (count == 0 || uint64_t{first} + count > size) {
        return make_error(std::string(rows ? "the rows " : "the columns ") + "to " + (insert ? "insert" : "delete") +
                          " do not lie on the grid");
    }
    if (!insert) return {};
    const Sheet& sheet = workbook.sheets[sheet_index];
    const uint32_t edge = static_cast<uint32_t>(size - count);  // first index pushed off
    bool content = false;
    auto note = [&](uint32_t, const CellEntry& entry) {
        if (content_kind(entry.content) != CellContentKind::None) content = true;
    };
    if (rows) {
        for (const Column& column : sheet.columns) column_for_each_in_rows(column, edge, kLastRow, note);
    } else {
        for (size_t c = edge; c < sheet.columns.size(); ++c) column_for_each_in_rows(sheet.columns[c], 0, kLastRow, note);
    }
    if (content) return make_error(kBandPushesCellsOffGrid);
    return {};
}

UndoStep apply_insert_rows(Workbook& workbook, const InsertRows& step) {
    return apply_band<DeleteRows>(workbook, step.sheet, ShiftAxis::Rows, step.first, step.count, true);
}
UndoStep apply_delete_rows(Workbook& workbook, const DeleteRows& step) {
    return apply_band<InsertRows>(workbook, step.sheet, ShiftAxis::Rows, step.first, step.count, false);
}
UndoStep apply_insert_cols(Workbook& workbook, const InsertCols& step) {
    return apply_band<DeleteCols>(workbook, step.sheet, ShiftAxis::Cols, step.first, step.count, true);
}
UndoStep apply_delete_cols(Workbook& workbook, const DeleteCols& step) {
    return apply_band<InsertCols>(workbook, step.sheet, ShiftAxis::Cols, step.first, step.count, false);
}

}  // namespace zorv::sheet
