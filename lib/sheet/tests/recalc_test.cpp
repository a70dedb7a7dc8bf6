// The recalculation driver through the edit road: dependency order after
// edits (incremental and full), manual calculation, volatile formulas, undo
// and redo, and follow-up of spilled cells that never leaves stale values
// looking current.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "sheet/access/typed_input.h"
#include "sheet/addr/addr.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/recalc.h"
#include "sheet/style/cell_style.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/macro_hooks.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;
using testing::value_at;
using testing::number_at;

// A macro project with one volatile function, TICK(), that counts its calls.
struct TickFunctions : MacroFunctions {
    mutable int calls = 0;
    bool has_function(std::string_view name) const override { return name == "TICK"; }
    bool is_volatile(std::string_view) const override { return true; }
    std::optional<Value> call(const Workbook&, std::string_view, std::span<const Value>,
                              std::optional<CellPos>) const override {
        return Value::number(++calls);
    }
};

TEST(Recalc, EditRecomputesDependentsInOrder) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    // Entered out of dependency order on purpose: C1 reads B1 reads A1.
    put(workbook, "C1", "=B1*10");
    put(workbook, "B1", "=A1+1");
    put(workbook, "D1", "=SUM(A1:C1)");
    EXPECT_EQ(number_at(workbook, "B1"), 2);
    EXPECT_EQ(number_at(workbook, "C1"), 20);
    EXPECT_EQ(number_at(workbook, "D1"), 23);

    put(workbook, "A1", "5");
    EXPECT_EQ(number_at(workbook, "B1"), 6);
    EXPECT_EQ(number_at(workbook, "C1"), 60);
    EXPECT_EQ(number_at(workbook, "D1"), 71);
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

TEST(Recalc, FullRecalculationMatchesIncremental) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "2");
    for (int row = 2; row <= 50; ++row) {
        put(workbook, "A" + std::to_string(row), "=A" + std::to_string(row - 1) + "*2+1");
    }
    put(workbook, "B1", "=SUM(A:A)");
    const double incremental = number_at(workbook, "B1");
    const double last = number_at(workbook, "A50");

    workbook_recalc(workbook);
    EXPECT_EQ(number_at(workbook, "A50"), last);
    EXPECT_EQ(number_at(workbook, "B1"), incremental);

    workbook.full_recalc_requested = true;
    put(workbook, "A1", "3");
    EXPECT_FALSE(workbook.full_recalc_requested);
    EXPECT_EQ(number_at(workbook, "A2"), 7);
    EXPECT_GT(number_at(workbook, "B1"), incremental);
}

TEST(Recalc, EveryRecalculationCountsAndMarksModified) {
    Workbook workbook = workbook_new_default();
    workbook.modified = false;
    const std::uint64_t before = workbook.recalc_counter;
    workbook_recalculate(workbook);
    EXPECT_EQ(workbook.recalc_counter, before + 1);
    EXPECT_TRUE(workbook.modified);
}

TEST(Recalc, ManualModeComputesOnlyEditedFormulas) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1+1");
    put(workbook, "C1", "=B1+1");
    workbook.calc_options.manual = 1;

    put(workbook, "A1", "10");
    EXPECT_EQ(number_at(workbook, "B1"), 2);
    EXPECT_EQ(number_at(workbook, "C1"), 3);
    EXPECT_TRUE(workbook.stale_cells.contains(at("B1")));
    EXPECT_TRUE(workbook.stale_cells.contains(at("C1")));
    EXPECT_TRUE(formulas_need_recalculating(workbook));

    put(workbook, "D1", "=A1*2");
    EXPECT_EQ(number_at(workbook, "D1"), 20);
    EXPECT_EQ(number_at(workbook, "B1"), 2);

    workbook_calculate_now(workbook);
    EXPECT_EQ(number_at(workbook, "B1"), 11);
    EXPECT_EQ(number_at(workbook, "C1"), 12);
    EXPECT_TRUE(workbook.stale_cells.empty());
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

TEST(Recalc, ManualFullRequestOnlyRebuildsGraph) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1+1");
    workbook.calc_options.manual = 1;
    workbook.dependency_graph = DependencyGraph{};
    workbook.full_recalc_requested = true;
    workbook_recalculate(workbook);
    EXPECT_TRUE(workbook.calculation_pending);
    std::vector<SheetCell> dependents;
    dependents_of(workbook.dependency_graph, at("A1"), dependents);
    EXPECT_EQ(dependents, std::vector<SheetCell>{at("B1")});
    workbook_calculate_now(workbook);
    EXPECT_FALSE(workbook.calculation_pending);
}

TEST(Recalc, VolatileFormulaRecomputesOnUnrelatedEdit) {
    Workbook workbook = workbook_new_default();
    set_macro_functions(workbook, std::make_shared<TickFunctions>());
    put(workbook, "A1", "=TICK()");
    put(workbook, "B1", "=A1*0+1");
    EXPECT_TRUE(workbook.volatile_cells.contains(at("A1")));
    const double first = number_at(workbook, "A1");
    put(workbook, "Z9", "1");
    EXPECT_NE(number_at(workbook, "A1"), first);
    EXPECT_EQ(number_at(workbook, "B1"), 1);
}

TEST(Recalc, UndoAndRedoRecalculate) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1*3");
    put(workbook, "A1", "4");
    ASSERT_EQ(number_at(workbook, "B1"), 12);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(number_at(workbook, "B1"), 3);
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(number_at(workbook, "B1"), 12);

    // Undoing the formula itself leaves no formula and nothing stale.
    ASSERT_TRUE(workbook_undo(workbook));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_TRUE(value_at(workbook, "B1").is_empty());
    put(workbook, "A1", "7");
    EXPECT_TRUE(value_at(workbook, "B1").is_empty());
}

TEST(Recalc, RecalcCellsSkipsDuplicatesAndNonFormulas) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1+1");
    set_macro_functions(workbook, std::make_shared<TickFunctions>());
    put(workbook, "C1", "=TICK()");
    const double rand_before = number_at(workbook, "C1");
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(Value::number(41)));
    recalc_cells(workbook, {at("B1"), at("A1"), at("B1"), SheetCell{7, 0, 0}, SheetCell{0, 5, 900}});
    EXPECT_EQ(number_at(workbook, "B1"), 42);
    EXPECT_EQ(number_at(workbook, "C1"), rand_before);
}

TEST(Recalc, ChangedCellsOnVanishedSheetsAreIgnored) {
    Workbook workbook = workbook_new_default();
    put(workbook, "B1", "=1+1");
    workbook.changed_cells = {SheetCell{9, 1, 1}, SheetCell{0, 3, 16000}};
    workbook_recalculate(workbook);
    EXPECT_EQ(number_at(workbook, "B1"), 2);
}

TEST(Recalc, DeadlineLeavesCellsStale) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1+1");
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(Value::number(5)));
    const std::vector<SheetCell> cells{at("B1")};
    recalc_order(workbook, cells, nullptr, std::chrono::milliseconds(-1));
    EXPECT_EQ(number_at(workbook, "B1"), 2);
    EXPECT_TRUE(workbook.stale_cells.contains(at("B1")));
    EXPECT_TRUE(formulas_need_recalculating(workbook));

    recalc_cells(workbook, cells);
    EXPECT_EQ(number_at(workbook, "B1"), 6);
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

TEST(Recalc, LongSpillChainIsFollowedToTheEnd) {
    // Each column's formula reads a spilled cell of the column to its right,
    // so every link needs its own follow-up round: more than eight of them.
    Workbook workbook = workbook_new_default();
    const int links = 12;
    for (int k = links; k >= 0; --k) {
        const std::string column = column_letters(static_cast<std::uint32_t>(k));
        const std::string next = column_letters(static_cast<std::uint32_t>(k + 1));
        put(workbook, column + "1", k == links ? "={1;2}" : "=" + next + "2+{0;1}");
    }
    put(workbook, column_letters(links) + "1", "={5;6}");
    // Column k starts at 5 + (links - k): the value read from its right neighbour's second row.
    EXPECT_EQ(number_at(workbook, "A1"), 5 + links);
    EXPECT_EQ(number_at(workbook, "A2"), 6 + links);
    EXPECT_FALSE(formulas_need_recalculating(workbook));

    workbook_calculate_now(workbook);
    EXPECT_EQ(number_at(workbook, "A1"), 5 + links);
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

TEST(Recalc, SpillsThatKeepFeedingEachOtherEndStale) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "=B2+1+{0;1}");
    put(workbook, "B1", "=A2+1+{0;1}");
    EXPECT_TRUE(formulas_need_recalculating(workbook));
    EXPECT_FALSE(workbook.stale_cells.empty());
    EXPECT_EQ(workbook.recalc_depth, 0u);
}

TEST(EvalCell, ResultRules) {
    struct Case {
        std::string formula;
        std::string format;  // empty: General
        double expected;
    };
    const std::vector<Case> cases = {
        {"=Z99", "", 0},
        {"=0.3-0.1-0.2", "", 0},
        {"=1E-20+0", "", 1e-20},
        {"=1.000001-1", "", 9.999999999177334e-7},
        {"=2/3", "0.00", 0.67},
        {"=2/3", "0.0%", 0.667},
        {"=1234567", "#,##0,", 1235000},
        {"=2/3", "0.00E+00", 2.0 / 3.0},
        {"=2/3", "", 2.0 / 3.0},
    };
    for (const Case& c : cases) {
        Workbook workbook = workbook_new_default();
        workbook.calc_options.precision_as_displayed = 1;
        if (!c.format.empty()) {
            CellStyle style = workbook.styles.styles[0];
            style.number_format = make_shared_text(c.format);
            const std::uint32_t index = style_intern(workbook.styles, style);
            sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(NoContent{}, index));
        }
        put(workbook, "A1", c.formula);
        EXPECT_EQ(number_at(workbook, "A1"), c.expected) << c.formula << " " << c.format;
    }
}

TEST(EvalCell, KeepsLoadedValueWhenTheFormulaCannotBeComputedHere) {
    struct Case {
        std::string formula;
        bool keeps;
    };
    const std::vector<Case> cases = {
        {"=FOO(1)", true},
        {"=[Book2]Sheet1!A1", true},
        {"=1/0", false},
    };
    for (const Case& c : cases) {
        Workbook workbook = workbook_new_default();
        put(workbook, "A1", c.formula);
        const Value fresh = value_at(workbook, "A1");
        EXPECT_TRUE(fresh.is_error()) << c.formula;
        // As a reader leaves it: the formula with the value the file held.
        CellEntry* entry = sheet_get_cell_mut(workbook.sheets[0], 0, 0);
        std::get<FormulaContent>(entry->content).cached = Value::number(42);
        workbook_recalc(workbook);
        const Value kept = value_at(workbook, "A1");
        EXPECT_EQ(kept.is_number(), c.keeps) << c.formula << " gives " << kept;
    }
}

TEST(EvalCell, ValueEquality) {
    const Value nan = Value::number(std::nan(""));
    const Value col = Value::array(Matrix::from_data(2, 1, {Value::number(1), Value::number(2)}));
    const Value row = Value::array(Matrix::from_data(1, 2, {Value::number(1), Value::number(2)}));
    const Value col_again = Value::array(Matrix::from_data(2, 1, {Value::number(1), Value::number(2)}));
    EXPECT_FALSE(value_eq(nan, nan));
    EXPECT_TRUE(value_eq(Value::number(0), Value::number(-0.0)));
    EXPECT_FALSE(value_eq(Value::text("a"), Value::text("A")));
    EXPECT_TRUE(value_eq(col, col_again));
    EXPECT_FALSE(value_eq(col, row));
    EXPECT_FALSE(value_eq(Value::number(1), Value::text("1")));
    EXPECT_TRUE(value_eq(Value{}, Value{}));
}

TEST(EvalOrder, AreaReadersWaitForEveryFormulaInTheArea) {
    Workbook workbook = workbook_new_default();
    put(workbook, "C1", "1");
    // B1 sums column A before the formulas of column A exist in order.
    put(workbook, "B1", "=SUM(A:A)");
    put(workbook, "A3", "=A2+1");
    put(workbook, "A2", "=A1+1");
    put(workbook, "A1", "=C1");
    EXPECT_EQ(number_at(workbook, "B1"), 6);
    put(workbook, "C1", "10");
    EXPECT_EQ(number_at(workbook, "B1"), 33);
    workbook_recalc(workbook);
    EXPECT_EQ(number_at(workbook, "B1"), 33);
}

TEST(EvalOrder, LargePassesEvaluateInParallelWithTheSameResults) {
    // 25,000 independent formulas form one ready batch large enough for the
    // parallel path; a sum over them must wait for all.
    Workbook workbook = workbook_new_default();
    const std::uint32_t rows = 25000;
    const Formula shared = formula_from_expr(std::get<0>(formula_from_text("=B1*2")));
    for (std::uint32_t k = 0; k < rows; ++k) {
        sheet_set_cell(workbook.sheets[0], k, 1, CellEntry(Value::number(k)));
        auto record = std::make_shared<FormulaRecord>(FormulaRecord{shared->expr, static_cast<std::int32_t>(k), 0});
        sheet_set_cell(workbook.sheets[0], k, 0, CellEntry(FormulaContent{Value{}, record}));
    }
    put(workbook, "C1", "=SUM(A1:A25000)");
    workbook_recalc(workbook);
    EXPECT_EQ(number_at(workbook, "A25000"), 2.0 * (rows - 1));
    EXPECT_EQ(number_at(workbook, "C1"), double(rows) * (rows - 1));
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

// A volatile macro function PEEK("B1") that reads a cell through the
// workbook's evaluation source, as INDIRECT does: the reference is only known
// while evaluating.
struct PeekFunctions : MacroFunctions {
    bool has_function(std::string_view name) const override { return name == "PEEK"; }
    bool is_volatile(std::string_view) const override { return true; }
    std::optional<Value> call(const Workbook& workbook, std::string_view, std::span<const Value> args,
                              std::optional<CellPos>) const override {
        if (args.empty() || !args[0].is_text()) return Value::error(CellError::Value);
        auto ref = parse_cell_ref(args[0].as_text());
        if (!ref) return Value::error(CellError::Ref);
        return WorkbookEvalSource(workbook).cell_value(0, ref->first, ref->second);
    }
};

TEST(EvalOrder, VolatileReadsWaitForPendingCells) {
    Workbook workbook = workbook_new_default();
    set_macro_functions(workbook, std::make_shared<PeekFunctions>());
    put(workbook, "C1", "1");
    put(workbook, "B1", "=C1*2");
    // A1 comes first in storage order and has no static precedent on B1.
    put(workbook, "A1", "=PEEK(\"B1\")+0");
    EXPECT_EQ(number_at(workbook, "A1"), 2);
    put(workbook, "C1", "5");
    EXPECT_EQ(number_at(workbook, "B1"), 10);
    EXPECT_EQ(number_at(workbook, "A1"), 10);

    put(workbook, "D1", "=PEEK(\"D1\")+1");
    const Value self = value_at(workbook, "D1");
    EXPECT_TRUE(self.is_error() && self.as_error() == CellError::Circular) << self;
    EXPECT_FALSE(workbook.read_probe.enabled);
    EXPECT_TRUE(workbook.read_probe.pending.empty());
}

}  // namespace
}  // namespace zorv::sheet
