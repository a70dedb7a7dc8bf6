// Rewriting the trees of every cell formula of a workbook as one undo step.
// Each shared tree is rewritten once and every cell keeps its offsets and its
// single-value flag, so cells that shared a tree still share the new one and a
// file's one-value formulas still never spill.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Rewrites one tree in place and sets `changed` when it did; `side` is the
// cell's side as the CellSide function tells it, for rewrites that depend on
// where the formula stands (inside a table or not).
using TreeRewrite = std::function<void(FormulaExpr& expr, bool side, bool& changed)>;
using CellSide = std::function<bool(std::uint32_t sheet, std::uint32_t row, std::uint32_t col)>;

// Appends to `steps` one Edit per sheet with a changed cell formula, in sheet
// order, and applies them as one step labelled `label`; no step at all when
// `steps` ends up empty. Cached results and the cells' other parts stay.
Status workbook_edit_rewriting_formulas(Workbook& workbook, Compound steps, const TreeRewrite& rewrite,
                                        const CellSide& side, std::string_view label);

}  // namespace zorv::sheet
