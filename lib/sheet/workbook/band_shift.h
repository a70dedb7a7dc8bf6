// Inserting and deleting whole rows or columns of a sheet: the references of
// every formula and defined name follow the moved cells, and the cells, sizes,
// outline levels, merged ranges, auto-filter and allowed edit ranges move with
// them. workbook_apply_action runs it for the row and column step kinds.
#pragma once

#include "base/result.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Checks a row or column step before anything moves: the sheet exists, the
// band lies on the grid, and an insertion pushes no cell with content off the
// grid (refused with kBandPushesCellsOffGrid).
Status band_step_check(const Workbook& workbook, uint32_t sheet, bool rows, uint32_t first, uint32_t count,
                       bool insert);

inline constexpr const char* kBandPushesCellsOffGrid =
    "Cannot insert here: non-empty cells would be pushed off the end of the sheet. "
    "Clear or delete the cells at the end of the sheet first.";

// Apply a checked step; the result is its inverse, which also brings back
// what the shift removed or rewrote (cells, formulas elsewhere, names, sizes
// and the sheet's range lists), so one undo restores the workbook.
UndoStep apply_insert_rows(Workbook& workbook, const InsertRows& step);
UndoStep apply_delete_rows(Workbook& workbook, const DeleteRows& step);
UndoStep apply_insert_cols(Workbook& workbook, const InsertCols& step);
UndoStep apply_delete_cols(Workbook& workbook, const DeleteCols& step);

}  // namespace zorv::sheet
