// The rich-text runs a stored cell shows: a cell's runs count only while they
// still fit the text it holds.
#pragma once

#include "sheet/column/column.h"
#include "sheet/style/rich_text.h"

namespace zorv::sheet {

// The runs of a text cell whose runs fit its text exactly; null otherwise
// (no runs, not a text, or runs left over from an earlier text).
const RichRuns* cell_rich_runs(const CellEntry& entry);

}  // namespace zorv::sheet
