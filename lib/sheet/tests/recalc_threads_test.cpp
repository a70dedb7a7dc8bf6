// A full recalculation large enough to split its work over threads, run while
// the system refuses some or all new threads: the values and the dependency
// graph must be those of a run where every thread started.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

#include "base/threads.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {
namespace {

std::atomic<int> g_spawns_allowed{0};
std::atomic<int> g_spawn_attempts{0};

std::thread spawn_with_allowance(std::function<void()> work) {
    ++g_spawn_attempts;
    if (g_spawns_allowed.fetch_sub(1) <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
}

// A chain of formula cells long enough for the precedent and volatility
// passes to go parallel; A1 = 1, A(k+1) = A(k) + 1.
Workbook chain_workbook() {
    Workbook workbook = workbook_new_default();
    Sheet& sheet = workbook.sheets[0];
    sheet_set_cell(sheet, 0, 0, CellEntry(Value::number(1)));
    ParseResult parsed = formula_from_text("=A1+1");
    const Formula shared = formula_from_expr(parsed_expr(parsed));
    const auto rows = static_cast<std::uint32_t>(kParallelPrecedentCells + 5000);
    for (std::uint32_t row = 1; row < rows; ++row) {
        auto record = std::make_shared<FormulaRecord>(FormulaRecord{shared->expr, static_cast<std::int32_t>(row - 1), 0});
        sheet_set_cell(sheet, row, 0, CellEntry(FormulaContent{Value{}, record}));
    }
    return workbook;
}

TEST(RecalcThreads, FullRecalculationIsTheSameWhateverThreadsStart) {
    const auto last = static_cast<std::uint32_t>(kParallelPrecedentCells + 5000 - 1);
    for (const int allowed : {0, 1, 3}) {
        Workbook workbook = chain_workbook();
        g_spawns_allowed = allowed;
        g_spawn_attempts = 0;
        const ThreadSpawn previous = set_thread_spawn_for_test(&spawn_with_allowance);
        workbook_recalc(workbook);
        set_thread_spawn_for_test(previous);
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(g_spawn_attempts.load(), allowed) << "the passes did not go through the launcher";
        }
        EXPECT_EQ(sheet_value_ref(workbook.sheets[0], last, 0).as_number(), last + 1.0) << allowed;

        // The graph built without its thread still drives the next pass.
        sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(Value::number(10)));
        workbook.changed_cells.push_back(SheetCell{0, 0, 0});
        workbook_recalculate(workbook);
        EXPECT_EQ(sheet_value_ref(workbook.sheets[0], last, 0).as_number(), last + 10.0) << allowed;
    }
}

}  // namespace
}  // namespace zorv::sheet
