// The one way the workbook layer reaches the recalculation: the edit road ends
// every applied step, undo and redo with recalculate_after_edit. The
// recalculation is built on the workbook, so it cannot be named from here;
// recalc/recalc.cpp installs its driver when its code is linked in.
#pragma once

namespace zorv::sheet {

struct Workbook;

// Brings formula results up to date after changes (changed_cells and
// full_recalc_requested are consumed); increments recalc_counter and sets
// modified.
using EditRecalculation = void (*)(Workbook& workbook);

// Installs the recalculation that edits, undo and redo end with; the last
// installed one wins. Called while the program starts, before any edit.
void install_edit_recalculation(EditRecalculation recalculate);

// Runs the installed recalculation. With none installed (a program that
// edits workbooks without linking the recalculation) it stops the program
// with a message: results left silently stale would be worse.
void recalculate_after_edit(Workbook& workbook);

}  // namespace zorv::sheet
