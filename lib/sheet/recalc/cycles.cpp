// The cells a pass could not order. With iterative calculation they are
// evaluated in passes until the largest change falls below the threshold;
// without it, tracked evaluation along a depth-first path finds the cells
// that really read their own path ("#CIRC!") and gives the others their values.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "sheet/recalc/cycles.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

constexpr std::uint32_t kMaxIterationPasses = 32767;
constexpr std::uint64_t kIterationWork = 100000000;
constexpr double kDefaultMaxChange = 0.001;
constexpr std::uint64_t kResolutionEvalsPerCell = 50;
constexpr std::uint64_t kResolutionEvalsBase = 10000;

FormulaContent* formula_content_mut(Workbook& workbook, const SheetCell& cell) {
    if (cell.sheet >= workbook.sheets.size()) return nullptr;
    CellEntry* entry = sheet_get_cell_mut(workbook.sheets[cell.sheet], cell.row, cell.col);
    return entry ? std::get_if<FormulaContent>(&entry->content) : nullptr;
}

// Stores a value through the spill step; dropped when the cell no longer holds a formula.
void store_value(Workbook& workbook, const SheetCell& cell, Value value, std::vector<SheetCell>& changed) {
    Value stored = spill_result(workbook, cell, std::move(value), changed);
    if (FormulaContent* content = formula_content_mut(workbook, cell)) content->cached = std::move(stored);
}

bool is_circ_error(const Value& value) { return value.is_error() && value.as_error() == CellError::Circular; }

void iterate_cells(Workbook& workbook, const std::vector<SheetCell>& cells, std::vector<SheetCell>& changed) {
    workbook.circular_cell = cells.front();
    for (const SheetCell& cell : cells) {
        FormulaContent* content = formula_content_mut(workbook, cell);
        if (content && (content->cached.is_empty() || is_circ_error(content->cached))) content->cached = Value::number(0);
    }
    const CalcOptions& options = workbook.calc_options;
    const std::uint64_t limit_a =
        options.max_iterations == 0 ? 1 : std::min<std::uint64_t>(options.max_iterations, kMaxIterationPasses);
    const std::uint64_t limit_b = std::max<std::uint64_t>(kIterationWork / cells.size(), 1);
    const std::uint64_t passes = std::min(limit_a, limit_b);
    const double threshold =
        (std::isnan(options.max_change) || options.max_change < 0) ? kDefaultMaxChange : options.max_change;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() >=
            static_cast<long long>(kIterationTimeLimitSeconds)) {
            break;
        }
        double pass_change = 0;
        for (const SheetCell& cell : cells) {
            Value value = spill_result(workbook, cell, eval_cell(workbook, cell), changed);
            FormulaContent* content = formula_content_mut(workbook, cell);
            if (!content) continue;
            double change;
            if (content->cached.is_number() && value.is_number()) {
                change = std::fabs(content->cached.as_number() - value.as_number());
            } else {
                change = value_eq(content->cached, value) ? 0 : std::numeric_limits<double>::infinity();
            }
            content->cached = std::move(value);
            if (!std::isnan(change)) pass_change = std::max(pass_change, change);
        }
        if (threshold > pass_change) break;
    }
}

void resolve_cycles(Workbook& workbook, const std::vector<SheetCell>& cells, std::vector<SheetCell>& changed) {
    CellPosSet remaining(cells.begin(), cells.end());
    pending_cells_replace(workbook, remaining);
    std::vector<SheetCell> stack(cells.rbegin(), cells.rend());
    CellPosSet visiting;
    const std::uint64_t n = cells.size();
    std::uint64_t budget = n > (std::numeric_limits<std::uint64_t>::max() - kResolutionEvalsBase) / kResolutionEvalsPerCell
                               ? std::numeric_limits<std::uint64_t>::max()
                               : kResolutionEvalsPerCell * n + kResolutionEvalsBase;
    while (!stack.empty()) {
        const SheetCell u = stack.back();
        if (!remaining.contains(u)) {
            stack.pop_back();
            visiting.erase(u);
            continue;
        }
        if (budget == 0) break;
        --budget;
        TrackedResult tracked = eval_cell_tracked(workbook, u);
        Value value;
        if (const MustWait* wait = std::get_if<MustWait>(&tracked)) {
            if (wait->cell == u || visiting.contains(wait->cell)) {
                value = Value::error(CellError::Circular);
            } else {
                visiting.insert(wait->cell);
                stack.push_back(wait->cell);
                continue;
            }
        } else {
            value = std::move(std::get<Value>(tracked));
        }
        store_value(workbook, u, std::move(value), changed);
        remaining.erase(u);
        {
            std::lock_guard lock(workbook.read_probe.mutex);
            workbook.read_probe.pending.erase(u);
        }
        stack.pop_back();
        visiting.erase(u);
    }
    for (const SheetCell& cell : cells) {
        if (!remaining.contains(cell)) continue;
        if (FormulaContent* content = formula_content_mut(workbook, cell)) content->cached = Value::error(CellError::Circular);
    }
    {
        std::lock_guard lock(workbook.read_probe.mutex);
        workbook.read_probe.enabled = false;
        workbook.read_probe.pending.clear();
        workbook.read_probe.hit_cell.reset();
    }
    workbook.circular_cell.reset();
    for (const SheetCell& cell : cells) {
        const FormulaContent* content = formula_content_mut(workbook, cell);
        if (content && is_circ_error(content->cached)) {
            workbook.circular_cell = cell;
            break;
        }
    }
}

}  // namespace

void settle_unfinished_cells(Workbook& workbook, const std::vector<SheetCell>& unfinished,
                             std::vector<SheetCell>& changed) {
    if (unfinished.empty()) return;
    if (workbook.calc_options.iterate != 0) {
        iterate_cells(workbook, unfinished, changed);
    } else {
        resolve_cycles(workbook, unfinished, changed);
    }
}

}  // namespace zorv::sheet
