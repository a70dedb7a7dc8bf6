// A formula evaluated for a cell it is not stored in, opened like the
// evaluation of a cell of that sheet: transition flag, locale and, at the
// outermost scope, the step budget and clock.
#include "sheet/workbook/formula_at_cell.h"

#include "sheet/formula/formula.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

Value evaluate_formula_at_cell(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr,
                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                               std::uint32_t anchor_col) {
    if (sheet >= workbook.sheets.size()) return Value::error(CellError::Ref);
    FormulaExpr moved = expr;
    ref_shift(moved, static_cast<std::int64_t>(row) - anchor_row, static_cast<std::int64_t>(col) - anchor_col);
    const WorkbookEvalSource source(workbook);
    EvalScopeGuard scope(&source, sheet, row, col, workbook.number_locale,
                         workbook.sheets[sheet].transition_evaluation);
    EvalContext ctx = make_eval_context(source, sheet, row, col, workbook.number_locale);
    return eval_formula_expr(ctx, moved);
}

}  // namespace zorv::sheet
