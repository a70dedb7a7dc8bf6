// A full recalculation large enough to split its work over threads, run while
// the system refuses some or all new threads: the values and the dependency
// graph must be those of a run where every thread started.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

#include "base/tests/support/spawn_limit.h"
#include "base/threads.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {
namespace {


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
        {
            test_support::SpawnLimit limit(allowed);
            workbook_recalc(workbook);
            if (std::thread::hardware_concurrency() > 1) {
                EXPECT_GT(limit.attempts(), allowed) << "the passes did not go through the launcher";
            }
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
