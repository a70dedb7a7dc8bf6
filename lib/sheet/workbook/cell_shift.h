// Edits that move stored cells inside a rectangle of one sheet: inserting
// empty cells (the rest shifts down or right), deleting cells (the rest
// shifts up or left), clearing a range and removing duplicate rows. Each is
// one undo step; insert and delete also make the references into the moved
// block follow it, in the same step.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Moves the stored cells of `block` (cut to the used extent) by the deltas as
// one Edit step under `label`, after emptying the stored cells of `deleted`.
// A cell whose new place lies off the grid is dropped (undo brings it back).
// References are not rewritten. No step when nothing is written.
Status shift_cells(Workbook& workbook, uint32_t sheet, const CellRange& block, int64_t row_delta,
                   int64_t col_delta, const std::optional<CellRange>& deleted, std::string_view label);

// Empties every stored cell of the range as one step labelled "undo.clear";
// no step when the range holds no stored cell.
Status sheet_clear_cells(Workbook& workbook, uint32_t sheet, const CellRange& range);

// Inserts empty cells over `range`, shifting the cells below it down (or to
// its right, right) by its height (width), labelled "undo.insert_cells".
// Refused, changing nothing and setting edit_refused, when a cell with
// content would be pushed off the grid.
Status sheet_insert_cells(Workbook& workbook, uint32_t sheet, const CellRange& range, bool shift_down);

// Deletes the cells of `range`, shifting the cells below it up (or to its
// right, left), labelled "undo.delete_cells". A range that reaches the last
// row (column) has nothing to shift and is cleared instead ("undo.clear").
Status sheet_delete_cells(Workbook& workbook, uint32_t sheet, const CellRange& range, bool shift_up);

// The message of the refused insertion.
inline constexpr std::string_view kInsertPushesCellsOffGrid =
    "Cannot shift the cells: non-empty cells would be pushed off the end of the sheet. "
    "Clear or delete the cells at the end of the sheet first.";

struct DuplicateRemoval {
    uint64_t removed = 0;
    uint64_t kept = 0;
    bool operator==(const DuplicateRemoval&) const = default;
};

// Removes the rows of `range` whose displayed texts in `columns` (absolute
// column indices, ignoring letter case) repeat an earlier row's; the kept rows
// pack upward with every column of the range. One step, "undo.remove_dups";
// none when nothing is removed. Errors: a refusal by workbook_edit.
Result<DuplicateRemoval> sheet_remove_duplicates(Workbook& workbook, uint32_t sheet, const CellRange& range,
                                                 const std::vector<uint32_t>& columns, bool has_header);

}  // namespace zorv::sheet
