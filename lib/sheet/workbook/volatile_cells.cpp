// Which formula cells are volatile (computed after every edit: they call a
// volatile function directly, through one defined name, or as a volatile
// macro function) and which call SUBTOTAL or AGGREGATE.
#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "sheet/workbook/dependencies.h"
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

namespace {

// The volatile and SUBTOTAL/AGGREGATE cells of one run of the cell list.
struct ClassifiedRun {
    std::vector<SheetCell> volatile_cells;
    std::vector<SheetCell> subtotal_cells;
};

// Classifies a run of cells. Cells sharing one expression on one sheet (a
// filled block) get the answer of the first of them without another walk.
void classify_run(const Workbook& workbook, std::span<const SheetCell> cells, ClassifiedRun& out) {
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
        if (is_volatile) out.volatile_cells.push_back(cell);
        if (is_subtotal) out.subtotal_cells.push_back(cell);
    }
}

}  // namespace

void classify_volatile_cells(Workbook& workbook, std::span<const SheetCell> cells) {
    // Macro functions answer on the calling thread only; otherwise large lists
    // are split over threads, which only read the workbook.
    const bool parallel = cells.size() >= kParallelPrecedentCells && !workbook.macro_functions;
    const unsigned threads = parallel ? std::min(std::max(1u, std::thread::hardware_concurrency()), kPrecedentThreads) : 1;
    std::vector<ClassifiedRun> runs(threads);
    const std::size_t run_size = (cells.size() + threads - 1) / threads;
    if (threads == 1) {
        classify_run(workbook, cells, runs[0]);
    } else {
        std::vector<std::exception_ptr> failures(threads);
        run_on_threads(threads, [&](std::size_t t) {
            try {
                const std::size_t begin = std::min(cells.size(), t * run_size);
                const std::size_t end = std::min(cells.size(), begin + run_size);
                classify_run(workbook, cells.subspan(begin, end - begin), runs[t]);
            } catch (...) {
                failures[t] = std::current_exception();
            }
        });
        for (const std::exception_ptr& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }
    }
    std::size_t volatile_count = 0;
    std::size_t subtotal_count = 0;
    for (const ClassifiedRun& run : runs) {
        volatile_count += run.volatile_cells.size();
        subtotal_count += run.subtotal_cells.size();
    }
    CellPosSet volatile_cells;
    CellPosSet subtotal_cells;
    volatile_cells.reserve(volatile_count);
    subtotal_cells.reserve(subtotal_count);
    for (const ClassifiedRun& run : runs) {
        volatile_cells.insert(run.volatile_cells.begin(), run.volatile_cells.end());
        subtotal_cells.insert(run.subtotal_cells.begin(), run.subtotal_cells.end());
    }
    workbook.volatile_cells = std::move(volatile_cells);
    workbook.subtotal_cells = std::move(subtotal_cells);
}

}  // namespace zorv::sheet
