// Legacy array formulas read from files: the anchor formula records the
// extent of its block, and the other cells of the block become the anchor's
// results: a stored constant becomes a spilled value, any other content
// (a formula, an earlier spilled value) is cleared. Styles and extras stay.
#pragma once

#include "sheet/addr/addr.h"
#include "sheet/column/sheet.h"

namespace zorv::sheet {

// Records the array formula of `range` (anchored at its top-left cell, which
// must hold a formula to get the extent) and marks the covered cells.
void sheet_attach_array_extent(Sheet& sheet, const CellRange& range);
// Marks the stored cells of `range` other than its top-left one as above.
void spill_range_mark_cells(std::vector<Column>& columns, const CellRange& range);

}  // namespace zorv::sheet
