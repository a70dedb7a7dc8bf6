// The recalculation driver: chooses among rebuilding the graph, full
// recalculation, manual and automatic incremental recalculation after each
// change, and follows up the cells that spilling itself changed. Follow-up
// rounds that cannot settle leave their cells in stale_cells, never silently
// showing old values as current.
#include <algorithm>
#include <exception>
#include <thread>

#include "base/threads.h"
#include "sheet/formula/formula.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/recalc.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/recalc_entry.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

bool is_formula_cell(const Workbook& workbook, const SheetCell& cell) {
    if (cell.sheet >= workbook.sheets.size()) return false;
    const CellEntry* entry = sheet_get_cell(workbook.sheets[cell.sheet], cell.row, cell.col);
    return entry && content_is_formula(entry->content);
}

// The formula cells reachable from `seeds` through the graph (seeds that are
// formula cells included), each once.
std::vector<SheetCell> reachable_formula_cells(const Workbook& workbook, std::span<const SheetCell> seeds,
                                               const CellPosSet& extra_seeds) {
    return dirty_formula_cells(
        seeds, extra_seeds, [&](const CellPos& cell) { return is_formula_cell(workbook, cell); },
        [&](const CellPos& cell, std::vector<CellPos>& out) { dependents_of(workbook.dependency_graph, cell, out); });
}

// Steps 1-3 of recalc_cells: keeps the formula cells, sorts them in storage
// order without duplicates and evaluates them. Gives the cells spilling changed.
std::vector<SheetCell> evaluate_cells(Workbook& workbook, std::vector<SheetCell> cells) {
    std::erase_if(cells, [&](const SheetCell& cell) { return !is_formula_cell(workbook, cell); });
    if (cells.size() >= 2) {
        sort_cell_positions(cells);
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    }
    return recalc_order(workbook, cells, nullptr);
}

// Brings the dependents of cells that spilling wrote or emptied up to date.
// Each round may spill again; a chain of spills feeding each other needs one
// round per link, so the rounds are bounded by the number of spill anchors
// (plus a margin) rather than a fixed depth. Volatile formulas were computed
// already and are not seeded again. What is still unsettled when the rounds
// run out (spills that keep changing each other) goes to stale_cells.
void follow_up(Workbook& workbook, std::vector<SheetCell> changed) {
    if (changed.empty()) return;
    if (workbook.recalc_depth > 0) {
        // A follow-up is already running further up the stack; it owns these cells.
        for (const SheetCell& cell : reachable_formula_cells(workbook, changed, {})) workbook.stale_cells.insert(cell);
        return;
    }
    const CellPosSet no_volatile;
    while (!changed.empty()) {
        const std::size_t round_limit = kMaxRecalcDepth + workbook.spill_map.size();
        if (workbook.recalc_depth >= round_limit) {
            for (const SheetCell& cell : reachable_formula_cells(workbook, changed, no_volatile)) {
                workbook.stale_cells.insert(cell);
            }
            break;
        }
        ++workbook.recalc_depth;
        std::vector<SheetCell> cells = reachable_formula_cells(workbook, changed, no_volatile);
        try {
            changed = evaluate_cells(workbook, std::move(cells));
        } catch (...) {
            workbook.recalc_depth = 0;
            throw;
        }
    }
    workbook.recalc_depth = 0;
}

void rebuild_graph_only(Workbook& workbook) {
    workbook.full_recalc_requested = false;
    workbook.changed_cells.clear();
    const std::vector<SheetCell> cells = collect_formula_cells(workbook.sheets);
    const FormulaPrecedents precedents = formula_precedents(workbook, cells);
    workbook.dependency_graph = dependency_graph_build(cells, precedents);
    classify_volatile_cells(workbook, cells);
    workbook.calculation_pending = true;
}

void manual_incremental(Workbook& workbook) {
    std::vector<SheetCell> seeds = std::move(workbook.changed_cells);
    workbook.changed_cells.clear();
    std::vector<SheetCell> stack = seeds;
    std::vector<SheetCell> dependents;
    while (!stack.empty()) {
        const SheetCell cell = stack.back();
        stack.pop_back();
        dependents.clear();
        dependents_of(workbook.dependency_graph, cell, dependents);
        for (const SheetCell& dependent : dependents) {
            if (workbook.stale_cells.insert(dependent).second) stack.push_back(dependent);
        }
    }
    std::vector<SheetCell> fresh;
    for (const SheetCell& seed : seeds) {
        if (is_formula_cell(workbook, seed)) fresh.push_back(seed);
    }
    for (const SheetCell& cell : fresh) workbook.stale_cells.erase(cell);
    recalc_cells(workbook, std::move(fresh));
}

void automatic_incremental(Workbook& workbook) {
    std::vector<SheetCell> changed = std::move(workbook.changed_cells);
    workbook.changed_cells.clear();
    if (!workbook.spill_map.empty()) {
        std::vector<SheetCell> extra;
        std::vector<SheetCell> anchors;
        const std::size_t taken = changed.size();
        for (std::size_t k = 0; k < taken; ++k) {
            const SheetCell cell = changed[k];
            if (workbook.spill_map.contains(cell) && !is_formula_cell(workbook, cell)) {
                const std::optional<SpillEntry> removed = spill_map_remove(workbook, cell);
                // A blocked entry wrote nothing; its area may belong to another live spill.
                if (removed && !removed->blocked) {
                    clear_spill_range(workbook.sheets, cell.sheet, removed->area, cell.row, cell.col, std::nullopt,
                                      extra);
                }
            }
            anchors.clear();
            spill_anchors_over(workbook, cell, anchors);
            for (const SheetCell& anchor : anchors) {
                if (!(anchor == cell)) extra.push_back(anchor);
            }
        }
        changed.insert(changed.end(), extra.begin(), extra.end());
    }
    recalc_dependents(workbook, changed);
}

}  // namespace

std::vector<SheetCell> collect_formula_cells(const std::vector<Sheet>& sheets) {
    std::vector<SheetCell> cells;
    for (std::uint32_t s = 0; s < sheets.size(); ++s) {
        sheet_for_each_cell(sheets[s], [&](std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
            if (content_is_formula(entry.content)) cells.push_back(SheetCell{s, row, col});
        });
    }
    return cells;
}

void recalc_cells(Workbook& workbook, std::vector<SheetCell> cells) {
    follow_up(workbook, evaluate_cells(workbook, std::move(cells)));
}

std::vector<SheetCell> workbook_dirty_formula_cells(const Workbook& workbook, std::span<const SheetCell> changed) {
    return reachable_formula_cells(workbook, changed, workbook.volatile_cells);
}

void recalc_dependents(Workbook& workbook, std::span<const SheetCell> cells) {
    recalc_cells(workbook, workbook_dirty_formula_cells(workbook, cells));
}

void workbook_recalc(Workbook& workbook) {
    const std::vector<SheetCell> cells = collect_formula_cells(workbook.sheets);
    const FormulaPrecedents precedents = formula_precedents(workbook, cells);
    classify_volatile_cells(workbook, cells);
    reset_spills(workbook);
    DependencyGraph graph;
    std::exception_ptr graph_failure;
    std::vector<SheetCell> changed;
    {
        // The graph is built from the immutable cell and precedent lists
        // while this thread evaluates; it is swapped in only after the join.
        // Without a thread to spare it is built here afterwards.
        auto build = [&] {
            try {
                graph = dependency_graph_build(cells, precedents);
            } catch (...) {
                graph_failure = std::current_exception();
            }
        };
        Result<std::thread> builder = start_thread(build);
        changed = recalc_order(workbook, cells, &precedents);
        if (builder.ok())
            builder.value().join();
        else
            build();
    }
    if (graph_failure) std::rethrow_exception(graph_failure);
    workbook.dependency_graph = std::move(graph);
    follow_up(workbook, std::move(changed));
}

void workbook_recalc_for_reading(Workbook& workbook) {
    const std::vector<SheetCell> cells = collect_formula_cells(workbook.sheets);
    const FormulaPrecedents precedents = formula_precedents(workbook, cells);
    classify_volatile_cells(workbook, cells);
    reset_spills(workbook);
    std::vector<SheetCell> changed = recalc_order(workbook, cells, &precedents);
    if (changed.empty()) return;
    workbook.dependency_graph = dependency_graph_build(cells, precedents);
    follow_up(workbook, std::move(changed));
}

void workbook_recalculate(Workbook& workbook) {
    const bool manual = (workbook.calc_options.manual & 1) != 0;
    if (manual && workbook.full_recalc_requested) {
        rebuild_graph_only(workbook);
    } else if (workbook.full_recalc_requested) {
        workbook.full_recalc_requested = false;
        workbook.changed_cells.clear();
        workbook_recalc(workbook);
    } else if (manual) {
        manual_incremental(workbook);
    } else {
        automatic_incremental(workbook);
    }
    ++workbook.recalc_counter;
    workbook.modified = true;
}

// Edits, undo and redo end with workbook_recalculate, installed while the
// program starts. The engine's link options name this symbol (see
// lib/sheet/CMakeLists.txt), so every program that links the engine links
// this file and its installer, whether or not it calls a driver itself.
extern "C" {
extern const bool zorv_sheet_edit_recalculation;
const bool zorv_sheet_edit_recalculation = (install_edit_recalculation(&workbook_recalculate), true);
}

void workbook_calculate_now(Workbook& workbook) {
    reset_spills(workbook);
    recalc_cells(workbook, collect_formula_cells(workbook.sheets));
}

void set_macro_functions(Workbook& workbook, std::shared_ptr<MacroFunctions> functions) {
    workbook.macro_functions = std::move(functions);
    workbook_recalc(workbook);
    ++workbook.recalc_counter;
}

bool formulas_need_recalculating(const Workbook& workbook) {
    return workbook.calculation_pending || !workbook.stale_cells.empty();
}

}  // namespace zorv::sheet
