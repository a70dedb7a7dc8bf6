// The recalculation driver: after every change to a workbook it decides which
// formula cells compute again (incremental or full, automatic or manual) and
// hands them to the evaluation order. Edits, undo and redo end with
// workbook_recalculate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

struct Workbook;
struct Sheet;
class MacroFunctions;

// Follow-up recalculations of cells that a recalculation itself changed
// (spilled cells) nest at most this deep; what is left goes to stale_cells.
inline constexpr std::uint32_t kMaxRecalcDepth = 8;

// Brings formula results up to date after changes (changed_cells and
// full_recalc_requested are consumed); increments recalc_counter and sets
// modified. Installed as the recalculation every applied edit step, undo and
// redo ends with (workbook/recalc_entry.h).
void workbook_recalculate(Workbook& workbook);

// Full recalculation of every formula cell with a rebuild of the dependency
// graph (built on a worker thread while this thread evaluates).
void workbook_recalc(Workbook& workbook);

// The same results as workbook_recalc for a workbook that is only read, never
// edited (a lookup that cannot follow its formulas ahead of time): no dependency graph is kept, which saves its memory and the time to
// build it. The graph is built only when spilling changed cells whose
// dependents must be found.
void workbook_recalc_for_reading(Workbook& workbook);

// Evaluates the formula cells among `cells` in dependency order, then follows
// up the cells the evaluation itself changed.
void recalc_cells(Workbook& workbook, std::vector<SheetCell> cells);

// The formula cells an edit of `changed` makes stale: the changed cells that
// hold formulas, every volatile formula cell, and every formula reachable
// from them through the dependency graph, each once (cycles end). A changed
// position on a missing sheet or column is only a starting point.
std::vector<SheetCell> workbook_dirty_formula_cells(const Workbook& workbook, std::span<const SheetCell> changed);

// Recalculates what depends on `cells`: the listed formula cells, every
// volatile formula cell, and every formula reachable from them.
void recalc_dependents(Workbook& workbook, std::span<const SheetCell> cells);

// Every formula cell of the sheets: sheets in order, columns ascending, rows ascending.
std::vector<SheetCell> collect_formula_cells(const std::vector<Sheet>& sheets);

// Recalculates every formula on request (the calculate-now command), without
// rebuilding the dependency graph.
void workbook_calculate_now(Workbook& workbook);

// Installs the macro project's functions and recalculates fully.
void set_macro_functions(Workbook& workbook, std::shared_ptr<MacroFunctions> functions);

// True when some formula results are not current: manual calculation left
// dependents waiting, a pass ran out of time, the follow-up of spilled cells
// hit its depth limit, or a full calculation is pending. The sheet view then
// says "Formulas need recalculating: press F9." (key calc.pending).
bool formulas_need_recalculating(const Workbook& workbook);

}  // namespace zorv::sheet
