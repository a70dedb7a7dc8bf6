// Insert, delete and clear of cell ranges, and duplicate-row removal. Every
// operation gathers its writes in one map keyed by (row, column), so a moved
// cell overrides the clear of the place it lands on and the step lists each
// cell once, in row then column order.
#include "sheet/workbook/cell_shift.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "sheet/format/value_display.h"
#include "sheet/formula/formula.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/shift_refs.h"

namespace zorv::sheet {

namespace {

using ChangeMap = std::map<std::pair<uint32_t, uint32_t>, std::optional<CellEntry>>;
using EntryMap = std::map<std::pair<uint32_t, uint32_t>, CellEntry>;

// The range cut down to the sheet's used extent and held columns; none when
// nothing of it can hold a cell.
std::optional<CellRange> cut_to_used(const Sheet& sheet, const CellRange& range) {
    const auto extent = sheet_used_extent(sheet);
    if (!extent || sheet.columns.empty()) return std::nullopt;
    CellRange cut{std::min(range.first_row, range.last_row), std::min(range.first_col, range.last_col),
                  std::max(range.first_row, range.last_row), std::max(range.first_col, range.last_col)};
    cut.last_row = std::min(cut.last_row, extent->first);
    cut.last_col = std::min({cut.last_col, extent->second, static_cast<uint32_t>(sheet.columns.size() - 1)});
    if (cut.first_row > cut.last_row || cut.first_col > cut.last_col) return std::nullopt;
    return cut;
}

template <typename Fn>
void for_each_stored(const Sheet& sheet, const CellRange& cut, Fn&& fn) {
    for (uint32_t col = cut.first_col; col <= cut.last_col; ++col) {
        column_for_each_in_rows(sheet.columns[col], cut.first_row, cut.last_row,
                                [&](uint32_t row, const CellEntry& entry) { fn(row, col, entry); });
    }
}

// The moves of a shift into `changes`; `rewritten` holds the sheet's formula
// cells whose references the same step rewrites (by their old position).
void collect_shift(const Sheet& sheet, const CellRange& block, int64_t row_delta, int64_t col_delta,
                   const std::optional<CellRange>& deleted, const EntryMap* rewritten, ChangeMap& changes) {
    if (deleted) {
        if (auto cut = cut_to_used(sheet, *deleted)) {
            for_each_stored(sheet, *cut, [&](uint32_t row, uint32_t col, const CellEntry&) {
                changes[{row, col}] = std::nullopt;
            });
        }
    }
    const auto cut = cut_to_used(sheet, block);
    if (!cut) return;
    std::vector<std::tuple<uint32_t, uint32_t, const CellEntry*>> sources;
    for_each_stored(sheet, *cut, [&](uint32_t row, uint32_t col, const CellEntry& entry) {
        changes[{row, col}] = std::nullopt;
        sources.emplace_back(row, col, &entry);
    });
    for (const auto& [row, col, entry] : sources) {
        const int64_t to_row = int64_t{row} + row_delta;
        const int64_t to_col = int64_t{col} + col_delta;
        if (to_row < 0 || to_row > kLastRow || to_col < 0 || to_col > kLastCol) continue;
        const CellEntry* source = entry;
        if (rewritten) {
            auto it = rewritten->find({row, col});
            if (it != rewritten->end()) source = &it->second;
        }
        changes[{static_cast<uint32_t>(to_row), static_cast<uint32_t>(to_col)}] = *source;
    }
}

// The change list of one sheet: clears of positions that hold nothing are left out.
Edit edit_from_changes(const Sheet& sheet, uint32_t sheet_index, ChangeMap& changes) {
    Edit edit{sheet_index, {}};
    for (auto& [pos, entry] : changes) {
        if (!entry && !sheet_get_cell(sheet, pos.first, pos.second)) continue;
        edit.changes.push_back(CellChange{pos.first, pos.second, std::move(entry)});
    }
    return edit;
}

// Moves the block and rewrites every reference that follows it, as one step.
Status shift_with_refs(Workbook& workbook, uint32_t sheet_index, const CellRange& block, int64_t row_delta,
                       int64_t col_delta, const std::optional<CellRange>& deleted, const BandShift& shift,
                       std::string_view label) {
    RefPassResult pass = shift_refs_pass(workbook, sheet_index, shift, deleted);
    EntryMap own;
    std::map<uint32_t, Edit> others;
    for (RewrittenCell& cell : pass.cells) {
        if (cell.sheet == sheet_index) {
            own.emplace(std::make_pair(cell.row, cell.col), std::move(cell.after));
        } else {
            Edit& edit = others.try_emplace(cell.sheet, Edit{cell.sheet, {}}).first->second;
            edit.changes.push_back(CellChange{cell.row, cell.col, std::move(cell.after)});
        }
    }
    const Sheet& sheet = workbook.sheets[sheet_index];
    ChangeMap changes;
    collect_shift(sheet, block, row_delta, col_delta, deleted, &own, changes);
    // Rewritten formulas that stay where they are.
    for (auto& [pos, entry] : own) changes.try_emplace(pos, std::move(entry));
    Edit edit = edit_from_changes(sheet, sheet_index, changes);

    std::vector<UndoStep> steps;
    if (!edit.changes.empty()) steps.emplace_back(std::move(edit));
    for (auto& [index, other] : others) steps.emplace_back(std::move(other));
    if (pass.names) steps.emplace_back(Names{std::move(*pass.names)});
    if (steps.empty()) return {};
    if (steps.size() == 1) return workbook_edit(workbook, std::move(steps.front()), label);
    return workbook_edit(workbook, UndoStep(Compound{std::move(steps)}), label);
}

CellRange ordered(const CellRange& range) {
    return {std::min(range.first_row, range.last_row), std::min(range.first_col, range.last_col),
            std::max(range.first_row, range.last_row), std::max(range.first_col, range.last_col)};
}

// True when a cell with content lies in the rows (columns) that an insertion
// of `range` would push past the grid.
bool insertion_drops_content(const Sheet& sheet, const CellRange& range, bool shift_down) {
    CellRange edge = range;
    if (shift_down) {
        const uint32_t height = range.last_row - range.first_row + 1;
        edge.first_row = kLastRow - height + 1;
        edge.last_row = kLastRow;
    } else {
        const uint32_t width = range.last_col - range.first_col + 1;
        edge.first_col = kLastCol - width + 1;
        edge.last_col = kLastCol;
    }
    const auto cut = cut_to_used(sheet, edge);
    if (!cut) return false;
    bool found = false;
    for_each_stored(sheet, *cut, [&](uint32_t, uint32_t, const CellEntry& entry) {
        if (content_kind(entry.content) != CellContentKind::None) found = true;
    });
    return found;
}

// Text list key of one row, each text prefixed by its length so that no two
// lists share a key.
std::string row_key(const Workbook& workbook, const Sheet& sheet, uint32_t row, const std::vector<uint32_t>& columns) {
    std::string key;
    for (uint32_t col : columns) {
        std::string text;
        if (const CellEntry* entry = sheet_get_cell(sheet, row, col)) {
            const FormattedText shown = formatted_text_string(
                format_value(cell_entry_value(*entry), style_table_format(workbook.styles, entry->style),
                             workbook.number_locale));
            text = to_lower_unicode(shown.text);
        }
        key += std::to_string(text.size());
        key += ':';
        key += text;
    }
    return key;
}

}  // namespace

Status shift_cells(Workbook& workbook, uint32_t sheet, const CellRange& block, int64_t row_delta,
                   int64_t col_delta, const std::optional<CellRange>& deleted, std::string_view label) {
    ChangeMap changes;
    collect_shift(workbook.sheets[sheet], block, row_delta, col_delta, deleted, nullptr, changes);
    Edit edit = edit_from_changes(workbook.sheets[sheet], sheet, changes);
    if (edit.changes.empty()) return {};
    return workbook_edit(workbook, UndoStep(std::move(edit)), label);
}

Status sheet_clear_cells(Workbook& workbook, uint32_t sheet, const CellRange& range) {
    const Sheet& stored = workbook.sheets[sheet];
    const auto cut = cut_to_used(stored, range);
    if (!cut) return {};
    ChangeMap changes;
    for_each_stored(stored, *cut, [&](uint32_t row, uint32_t col, const CellEntry&) {
        changes[{row, col}] = std::nullopt;
    });
    Edit edit = edit_from_changes(stored, sheet, changes);
    if (edit.changes.empty()) return {};
    return workbook_edit(workbook, UndoStep(std::move(edit)), "undo.clear");
}

Status sheet_insert_cells(Workbook& workbook, uint32_t sheet, const CellRange& given, bool shift_down) {
    const CellRange range = ordered(given);
    if (insertion_drops_content(workbook.sheets[sheet], range, shift_down)) {
        workbook.edit_refused = true;
        return make_error(std::string(kInsertPushesCellsOffGrid));
    }
    CellRange block = range;
    BandShift shift;
    int64_t row_delta = 0, col_delta = 0;
    if (shift_down) {
        block.last_row = kLastRow;
        row_delta = range.last_row - range.first_row + 1;
        shift = BandShift{ShiftAxis::Rows, range.first_row, row_delta, range.first_col, range.last_col};
    } else {
        block.last_col = kLastCol;
        col_delta = range.last_col - range.first_col + 1;
        shift = BandShift{ShiftAxis::Cols, range.first_col, col_delta, range.first_row, range.last_row};
    }
    return shift_with_refs(workbook, sheet, block, row_delta, col_delta, std::nullopt, shift, "undo.insert_cells");
}

Status sheet_delete_cells(Workbook& workbook, uint32_t sheet, const CellRange& given, bool shift_up) {
    const CellRange range = ordered(given);
    CellRange block = range;
    BandShift shift;
    int64_t row_delta = 0, col_delta = 0;
    if (shift_up) {
        if (range.last_row == kLastRow) return sheet_clear_cells(workbook, sheet, range);
        block.first_row = range.last_row + 1;
        block.last_row = kLastRow;
        row_delta = -int64_t{range.last_row + 1 - range.first_row};
        shift = BandShift{ShiftAxis::Rows, range.first_row, row_delta, range.first_col, range.last_col};
    } else {
        if (range.last_col == kLastCol) return sheet_clear_cells(workbook, sheet, range);
        block.first_col = range.last_col + 1;
        block.last_col = kLastCol;
        col_delta = -int64_t{range.last_col + 1 - range.first_col};
        shift = BandShift{ShiftAxis::Cols, range.first_col, col_delta, range.first_row, range.last_row};
    }
    return shift_with_refs(workbook, sheet, block, row_delta, col_delta, range, shift, "undo.delete_cells");
}

Result<DuplicateRemoval> sheet_remove_duplicates(Workbook& workbook, uint32_t sheet_index, const CellRange& range,
                                                 const std::vector<uint32_t>& columns, bool has_header) {
    const Sheet& sheet = workbook.sheets[sheet_index];
    const auto extent = sheet_used_extent(sheet);
    if (sheet.columns.empty() || !extent || columns.empty() || extent->first < range.first_row ||
        std::min(extent->second, range.last_col) < range.first_col) {
        return DuplicateRemoval{};
    }
    const uint32_t last_row = std::min(extent->first, range.last_row);
    const uint64_t first_data = uint64_t{range.first_row} + (has_header ? 1 : 0);
    if (last_row < first_data) return DuplicateRemoval{};

    std::unordered_set<std::string> seen;
    std::vector<uint32_t> kept;
    for (uint64_t row = first_data; row <= last_row; ++row) {
        if (seen.insert(row_key(workbook, sheet, static_cast<uint32_t>(row), columns)).second) {
            kept.push_back(static_cast<uint32_t>(row));
        }
    }
    const uint64_t examined = last_row - first_data + 1;
    if (kept.size() == examined) return DuplicateRemoval{0, examined};

    ChangeMap changes;
    const uint32_t last_col = std::min(range.last_col, kLastCol);
    for (size_t i = 0; i < kept.size(); ++i) {
        const uint32_t source = kept[i];
        const uint32_t target = static_cast<uint32_t>(first_data + i);
        if (source == target) continue;
        for (uint32_t col = range.first_col; col <= last_col; ++col) {
            const CellEntry* entry = sheet_get_cell(sheet, source, col);
            if (!entry) {
                changes[{target, col}] = std::nullopt;
                continue;
            }
            CellEntry copy = *entry;
            if (auto* formula = std::get_if<FormulaContent>(&copy.content); formula && formula->formula) {
                formula->formula = formula_rebase(formula->formula, int64_t{target} - source, 0);
            }
            changes[{target, col}] = std::move(copy);
        }
    }
    const CellRange emptied{static_cast<uint32_t>(first_data + kept.size()), range.first_col, last_row, last_col};
    if (auto cut = cut_to_used(sheet, emptied)) {
        for_each_stored(sheet, *cut, [&](uint32_t row, uint32_t col, const CellEntry&) {
            changes[{row, col}] = std::nullopt;
        });
    }
    Edit edit = edit_from_changes(sheet, sheet_index, changes);
    if (!edit.changes.empty()) {
        ZORV_TRY_STATUS(workbook_edit(workbook, UndoStep(std::move(edit)), "undo.remove_dups"));
    }
    return DuplicateRemoval{examined - kept.size(), kept.size()};
}

}  // namespace zorv::sheet
