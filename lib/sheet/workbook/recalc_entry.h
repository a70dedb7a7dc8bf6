// The one call the workbook layer makes into the recalculation: the edit road
// ends every applied step, undo and redo with it. Declared here so that
// workbook/ never includes recalc/; the recalculation (recalc/recalc.cpp)
// defines it, and recalc/recalc.h offers it together with the other drivers.
#pragma once

namespace zorv::sheet {

struct Workbook;

// Brings formula results up to date after changes (changed_cells and
// full_recalc_requested are consumed); increments recalc_counter and sets
// modified. Called once after every applied edit step, undo and redo.
void workbook_recalculate(Workbook& workbook);

}  // namespace zorv::sheet
