// Applying an Edit: every written cell leaves the recalculation's bookkeeping
// exact (dependency graph, volatile and subtotal sets) and is listed in
// changed_cells; the inverse lists the displaced entries in reverse order, so
// a list naming one cell twice undoes to the value from before the step.
#include <algorithm>

#include "sheet/formula/formula.h"
#include "sheet/workbook/apply_steps.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/formula_calls.h"

namespace zorv::sheet {

namespace {

void forget_formula(Workbook& workbook, const CellPos& cell, const FormulaContent& content) {
    if (content.formula) {
        const FormulaExpr expr = formula_cell_expr(content.formula);
        const std::vector<PrecedentRef> precedents =
            formula_precedents_at(workbook, cell.sheet, cell.row, cell.col, expr);
        dependency_graph_remove(workbook.dependency_graph, cell, precedents);
    }
    workbook.volatile_cells.erase(cell);
    workbook.subtotal_cells.erase(cell);
}

void note_formula(Workbook& workbook, const CellPos& cell, const FormulaContent& content) {
    if (!content.formula) return;
    const FormulaExpr expr = formula_cell_expr(content.formula);
    const std::vector<PrecedentRef> precedents =
        formula_precedents_at(workbook, cell.sheet, cell.row, cell.col, expr);
    dependency_graph_add(workbook.dependency_graph, cell, precedents);

    // Defined names holding volatile formulas are left to the next full
    // recalculation, which looks into names.
    if (formula_is_volatile(workbook, cell.sheet, expr, false)) workbook.volatile_cells.insert(cell);
    if (expr_calls_function(expr, fn::Subtotal) || expr_calls_function(expr, fn::Aggregate)) {
        workbook.subtotal_cells.insert(cell);
    }
}

}  // namespace

Edit apply_cell_edit(Workbook& workbook, Edit edit) {
    Sheet& sheet = workbook.sheets[edit.sheet];
    Edit inverse{edit.sheet, {}};
    inverse.changes.reserve(edit.changes.size());
    for (CellChange& change : edit.changes) {
        const CellPos cell{edit.sheet, change.row, change.col};
        std::optional<CellEntry> previous = sheet_set_cell(sheet, change.row, change.col, std::nullopt);
        if (previous) {
            if (const FormulaContent* old_formula = content_formula(previous->content)) {
                forget_formula(workbook, cell, *old_formula);
            }
        }
        if (change.entry) {
            if (const FormulaContent* new_formula = content_formula(change.entry->content)) {
                note_formula(workbook, cell, *new_formula);
            }
        }
        sheet_set_cell(sheet, change.row, change.col, std::move(change.entry));
        workbook.changed_cells.push_back(cell);
        inverse.changes.push_back(CellChange{change.row, change.col, std::move(previous)});
    }
    std::reverse(inverse.changes.begin(), inverse.changes.end());
    return inverse;
}

}  // namespace zorv::sheet
