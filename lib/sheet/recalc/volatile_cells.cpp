// Which formula cells are volatile (computed after every edit: they call a
// volatile function directly, through one defined name, or as a volatile
// macro function) and which call SUBTOTAL or AGGREGATE.
#include "sheet/recalc/dependencies.h"
#include "sheet/workbook/formula_calls.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

// Whether the expression calls, through one defined name, a volatile function.
bool names_make_volatile(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr) {
    bool found = false;
    expr_visit_names(expr, [&](std::string_view name) {
        if (found) return;
        const DefinedName* defined = name_lookup(workbook, sheet, name);
        if (defined && defined->formula && expr_has_volatile_call(*defined->formula)) found = true;
    });
    return found;
}

bool macros_make_volatile(const Workbook& workbook, const FormulaExpr& expr) {
    bool found = false;
    expr_visit_named_calls(expr, [&](std::string_view name) {
        if (!found && workbook.macro_functions->has_function(name) && workbook.macro_functions->is_volatile(name)) {
            found = true;
        }
    });
    return found;
}

}  // namespace

bool formula_is_volatile(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr, bool through_names) {
    return expr_has_volatile_call(expr) ||
           (through_names && !workbook.names.empty() && names_make_volatile(workbook, sheet, expr)) ||
           (workbook.macro_functions && macros_make_volatile(workbook, expr));
}

void classify_volatile_cells(Workbook& workbook, std::span<const SheetCell> cells) {
    CellPosSet volatile_cells;
    CellPosSet subtotal_cells;
    const FormulaExpr* previous_expr = nullptr;
    std::uint32_t previous_sheet = 0;
    bool is_volatile = false;
    bool is_subtotal = false;
    for (const SheetCell& cell : cells) {
        if (cell.sheet >= workbook.sheets.size()) continue;
        const CellEntry* entry = sheet_get_cell(workbook.sheets[cell.sheet], cell.row, cell.col);
        const FormulaContent* content = entry ? content_formula(entry->content) : nullptr;
        if (!content || !content->formula || !content->formula->expr) continue;
        const FormulaExpr* expr = content->formula->expr.get();
        if (expr != previous_expr || cell.sheet != previous_sheet) {
            is_volatile = formula_is_volatile(workbook, cell.sheet, *expr, true);
            is_subtotal = expr_calls_function(*expr, fn::Subtotal) || expr_calls_function(*expr, fn::Aggregate);
            previous_expr = expr;
            previous_sheet = cell.sheet;
        }
        if (is_volatile) volatile_cells.insert(cell);
        if (is_subtotal) subtotal_cells.insert(cell);
    }
    workbook.volatile_cells = std::move(volatile_cells);
    workbook.subtotal_cells = std::move(subtotal_cells);
}

}  // namespace zorv::sheet
