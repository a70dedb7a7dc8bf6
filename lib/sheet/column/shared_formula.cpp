// Sharing one formula tree across a filled block: a new formula that reads as
// its neighbour's formula moved by one row (or column) takes that tree with
// the offset raised instead of a tree of its own.
#include "sheet/column/sheet.h"

namespace zorv::sheet {

namespace {

std::optional<Formula> share_from(const Sheet& sheet, uint32_t row, uint32_t col, int32_t row_step,
                                  int32_t col_step, const FormulaExpr& expr) {
    const CellEntry* neighbour = sheet_get_cell(sheet, row, col);
    if (!neighbour) return std::nullopt;
    const FormulaContent* formula = content_formula(neighbour->content);
    if (!formula || !formula->formula) return std::nullopt;
    return formula_share_offset(formula->formula, row_step, col_step, expr);
}

}  // namespace

std::optional<Formula> formula_share_with_neighbour(const Sheet& sheet, uint32_t row, uint32_t col,
                                                   const FormulaExpr& expr) {
    if (row > 0) {
        if (auto shared = share_from(sheet, row - 1, col, 1, 0, expr)) return shared;
    }
    if (col > 0) return share_from(sheet, row, col - 1, 0, 1, expr);
    return std::nullopt;
}

}  // namespace zorv::sheet
