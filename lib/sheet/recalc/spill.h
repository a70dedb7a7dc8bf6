// Dynamic-array spill: a formula whose result is an array keeps the top-left
// element (the anchor) and writes the rest into the cells below and to the
// right, unless something already stands there ("#SPILL!"). The spill map
// remembers each anchor's area so the next evaluation can clear or re-check it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/recalc/dependencies.h"
#include "sheet/value/value.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// The workbook's map from anchor to its SpillEntry (workbook.h): the area the
// array covers, anchor included, and whether it was blocked.
using SpillMap = CellPosMap<SpillEntry>;

// Arrays spill only with 1 to this many elements.
inline constexpr std::uint64_t kMaxSpillElements = 2000000;

// Inserts or replaces the anchor's entry; gives back the old one.
std::optional<SpillEntry> spill_map_insert(SpillMap& map, SheetCell anchor, SpillEntry entry);
// Removes the anchor's entry and gives it back.
std::optional<SpillEntry> spill_map_remove(SpillMap& map, SheetCell anchor);

// Turns the freshly computed `value` of the formula at `anchor` into the value
// the anchor stores: writes or clears its spilled cells, keeps spill_map
// current and appends every cell whose content it changed to `changed`.
// The old area is cleared only when the old entry was not blocked: a blocked
// entry wrote nothing, and its area may hold another anchor's live spill.
Value spill_result(Workbook& workbook, SheetCell anchor, Value value, std::vector<SheetCell>& changed);

// Empties the spilled cells of `area` on `sheet` except the anchor and the
// cells inside `keep`; appends each emptied cell to `out` (styles stay).
void clear_spill_range(std::vector<Sheet>& sheets, std::uint32_t sheet, const CellRange& area,
                       std::uint32_t anchor_row, std::uint32_t anchor_col,
                       const std::optional<CellRange>& keep, std::vector<SheetCell>& out);

// Forgets spill state before a full recalculation: empties stale_cells and
// spill_map, clears calculation_pending and circular_cell, and empties every
// spilled cell (styles stay).
void reset_spills(Workbook& workbook);

}  // namespace zorv::sheet
