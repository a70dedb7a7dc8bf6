// The rectangle that a reference node of a formula names: a cell, a range, a
// whole-column or whole-row range, with its sheet name when it has one.
#pragma once

#include <optional>
#include <string>

#include "sheet/addr/addr.h"

namespace zorv::sheet {

struct FormulaExpr;

struct SheetRangeRef {
    std::optional<std::string> sheet;  // none: the formula's own sheet
    CellRange range;                   // normalised, absolute flags dropped
};

// Nothing for any node other than a cell reference or a range, and for no node.
std::optional<SheetRangeRef> ref_expr_range(const FormulaExpr* node);

}  // namespace zorv::sheet
