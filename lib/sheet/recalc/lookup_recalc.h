// Recalculation for a lookup: a workbook opened only to show some cells
// computes the formulas those cells read, directly or through others, rather
// than every formula of the workbook.
#pragma once

#include <cstdint>

#include "sheet/addr/addr.h"

namespace zorv::sheet {

struct Workbook;

// Brings the cells of `range` on `sheet` up to date in a workbook loaded
// without recalculation (and without a dependency graph). Where the formulas
// involved cannot be followed ahead of time (volatile functions such as
// INDIRECT, arrays and spills anywhere in the workbook, too many areas to
// follow, functions of a macro project) the whole workbook is recalculated instead; true then, so that the
// caller does not ask again.
bool recalc_for_lookup(Workbook& workbook, std::uint32_t sheet, const CellRange& range);

}  // namespace zorv::sheet
