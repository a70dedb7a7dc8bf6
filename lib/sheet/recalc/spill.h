// Dynamic-array spill: a formula whose result is an array keeps the top-left
// element (the anchor) and writes the rest into the cells below and to the
// right, unless something already stands there ("#SPILL!"). The spill map
// remembers each anchor's area so the next evaluation can clear or re-check it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/value/value.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// The workbook's map from anchor to its SpillEntry (workbook.h): the area the
// array covers, anchor included, and whether it was blocked.
using SpillMap = CellPosMap<SpillEntry>;

// Arrays spill only with 1 to this many elements.
inline constexpr std::uint64_t kMaxSpillElements = 2000000;

// Inserts or replaces the anchor's entry; gives back the old one. Keeps the
// workbook's spill_tiles index in step with the map.
std::optional<SpillEntry> spill_map_insert(Workbook& workbook, SheetCell anchor, SpillEntry entry);
// Removes the anchor's entry and gives it back.
std::optional<SpillEntry> spill_map_remove(Workbook& workbook, SheetCell anchor);
// Empties spill_map and its index.
void spill_map_clear(Workbook& workbook);

// Appends every anchor whose entry (live or blocked) covers `cell`, each once.
// Costs the anchors whose areas share the cell's 64 x 64 tile, never a scan
// of the map.
void spill_anchors_over(Workbook& workbook, SheetCell cell, std::vector<SheetCell>& out);
// The anchor of a live (not blocked) entry covering `cell`, if any.
std::optional<SheetCell> live_spill_over(Workbook& workbook, SheetCell cell);
// True when spill_tiles lists exactly the tiles of every spill_map entry
// (tests and debug checks).
bool spill_tiles_consistent(const Workbook& workbook);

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
// spilled cell (styles stay). The spills of anchors whose formulas call a
// function not built yet are kept, entry and cells: they hold the results the
// file cached, which recalculation keeps rather than computes.
void reset_spills(Workbook& workbook);

// The result an anchor's formula had before this evaluation: its cached
// value, or, when it has a live spill, the array of the anchor and its spilled
// cells. Nothing when the cell holds no formula or no cached value.
std::optional<Value> previous_formula_result(const Workbook& workbook, SheetCell cell);

}  // namespace zorv::sheet
