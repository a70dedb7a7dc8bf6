// Evaluating one formula cell for recalculation: opens the thread's evaluation
// scope, runs the evaluator with the workbook as its source and applies the
// workbook-level rules to the raw result (empty -> 0, cancellation noise -> 0,
// precision as displayed, keeping a loaded value the program cannot compute:
// another workbook, an unknown function, a function not built yet).
#pragma once

#include "sheet/value/value.h"
#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

struct Workbook;

// The value of the formula at `cell`; Empty when the cell is missing or holds
// no formula (or the sheet does not exist). Reads the workbook only, so many
// threads may evaluate at once.
Value eval_cell(const Workbook& workbook, SheetCell cell);
struct CellEntry;
// The same inside an evaluation pass, for the entry already found at `cell`
// (null: missing), so the pass that stores the result through the same entry
// looks the cell up once. Whether a shared tree is a direct formula is
// remembered for the pass, which keeps every tree alive while it runs.
Value eval_cell_in_pass(const Workbook& workbook, SheetCell cell, const CellEntry* entry);

// Exact equality as recalculation compares results: same tag; numbers by IEEE
// equality (NaN never equal, 0 == -0); texts byte for byte; arrays element by
// element with the same shape; lambdas by parameters, body and captures.
bool value_eq(const Value& a, const Value& b);

}  // namespace zorv::sheet
