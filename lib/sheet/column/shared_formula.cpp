// Sharing one formula tree across a filled block: a new formula that reads as
// its neighbour's formula moved by one row (or column) takes that tree with
// the offset raised instead of a tree of its own. Also the tree a formula
// cell reads as, looked up by position.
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

std::optional<CellFormulaExpr> cell_formula_expr(std::span<const Sheet> sheets, uint32_t sheet, uint32_t row,
                                                 uint32_t col) {
    if (sheet >= sheets.size() || col >= sheets[sheet].columns.size()) return std::nullopt;
    const CellEntry* entry = column_cell_get(sheets[sheet].columns[col], row);
    if (!entry) return std::nullopt;
    const FormulaContent* formula = content_formula(entry->content);
    if (!formula || !formula->formula || !formula->formula->expr) return std::nullopt;
    return CellFormulaExpr{formula_cell_expr(formula->formula), sheet, row, col};
}

}  // namespace zorv::sheet
