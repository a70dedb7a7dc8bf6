// One evaluation scope per call, opened for the cell itself, so the step
// budget, clock and the sheet's transition flag apply as for a cell formula.
#include "sheet/workbook/formula_at_cell.h"

#include <optional>

#include "sheet/formula/formula.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/eval_source_impl.h"

namespace zorv::sheet {

Value evaluate_formula_at_cell(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr,
                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                               std::uint32_t anchor_col) {
    if (sheet >= workbook.sheets.size()) return Value::error(CellError::Ref);
    const std::int64_t row_offset = std::int64_t{row} - anchor_row;
    const std::int64_t col_offset = std::int64_t{col} - anchor_col;
    std::optional<FormulaExpr> moved;
    if (row_offset != 0 || col_offset != 0) {
        moved = expr;
        expr_visit_refs(*moved, [&](FormulaExpr& node) { move_refs_wrapping(node, row_offset, col_offset); });
    }
    const WorkbookEvalSource source(workbook);
    EvalScopeGuard scope(&source, sheet, row, col, workbook.number_locale, workbook.sheets[sheet].transition_evaluation);
    EvalContext ctx = make_eval_context(source, sheet, row, col, workbook.number_locale);
    return eval_formula_expr(ctx, moved ? *moved : expr);
}

}  // namespace zorv::sheet
