// The guards that stop a runaway evaluation: recursion through lambdas and
// names, an endless lambda stopped by the step budget or the clock, a spent
// budget that stays spent for the rest of the evaluation, and the same
// formulas in a workbook, where the next evaluation starts afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/array_ops.h"
#include "sheet/functions/eval_limits.h"
#include "sheet/value/eval_state.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::show;
using testing::TestSource;

// A lambda handed to itself that never stops recursing.
constexpr const char* kSelfRecursion = "=LET(f, LAMBDA(g, n, g(g, n+1)), f(f, 1))";
// A lambda that doubles its calls at each level: 2^60 calls, never deep.
constexpr const char* kEndlessWide =
    "=LET(f, LAMBDA(g, n, IF(n=0, 1, g(g, n-1) + g(g, n-1))), f(f, 60))";
// The same, reading 1,000 cells at each call, so steps run out before calls.
constexpr const char* kEndlessReading =
    "=LET(f, LAMBDA(g, n, IF(n=0, SUM(A1:A1000*0), g(g, n-1) + g(g, n-1))), f(f, 60))";

TEST(EvalGuards, RunawayRecursionEndsInNum) {
    TestSource src;
    src.define_name("Loop", "LAMBDA(n, Loop(n+1))");
    src.define_name("MyFact", "LAMBDA(n, IF(n<=1, 1, n*MyFact(n-1)))");
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        // Nested lambda calls stop at their depth limit (or the stack
        // window, whichever comes first).
        {kSelfRecursion, "#NUM!"},
        {"=IFERROR(LET(f, LAMBDA(g, n, g(g, n+1)), f(f, 1)), \"stopped\")", "\"stopped\""},
        // Names nested beyond their limit give #NAME?; a bounded recursion
        // through a name still works.
        {"=Loop(1)", "#NAME?"},
        {"=MyFact(10)", "3628800"},
        {"=MyFact(200)", "#NAME?"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(eval_at(src, c.formula)), c.expected) << c.formula;
}

TEST(EvalGuards, EndlessLambdaStopsAtTheStepBudget) {
    TestSource src;
    for (int r = 1; r <= 1000; ++r) src.set_number("A" + std::to_string(r), r);
    // A bounded run of the same shape gives its value.
    EXPECT_EQ(show(eval_at(src, "=LET(f, LAMBDA(g, n, IF(n=0, SUM(A1:A3*0)+1, g(g, n-1) + g(g, n-1))), f(f, 4))")),
              "16");
    // A small budget is spent after a few dozen calls.
    PresetEvalLimits preset(200000, std::chrono::seconds(0));
    EXPECT_EQ(show(eval_at(src, kEndlessReading)), "#NUM!");
    EXPECT_EQ(eval_thread_state().budget, 0u);
}

TEST(EvalGuards, SpentBudgetStaysSpentForTheWholeEvaluation) {
    TestSource src;
    for (int r = 1; r <= 1000; ++r) src.set_number("A" + std::to_string(r), r);
    PresetEvalLimits preset(200000, std::chrono::seconds(0));
    // IFERROR cannot rescue it: the fallback is a node of the same evaluation.
    const std::string wrapped = std::string("=IFERROR(") + (kEndlessReading + 1) + ", 5)";
    EXPECT_EQ(show(eval_at(src, wrapped)), "#NUM!");
    // Element-wise operations refuse to start on a spent budget.
    {
        PresetEvalLimits spent(0, std::chrono::seconds(0));
        EvalScopeGuard scope(&src, 0, 0, 0, number_locale_dot(), false);
        const Value row = Value::array(Matrix::filled(1, 3, Value::number(1)));
        EXPECT_EQ(show(array_binary_op(row, Value::number(1), ValueOp::Add)), "#NUM!");
        EXPECT_EQ(show(array_view_get(ArrayView::range(&src, 0, 0, 0, 0, 0), 0, 0)), "#NUM!");
    }
    {
        // The operation's size is charged before it starts and its elements
        // after it, the second charge emptying a budget it does not fit.
        PresetEvalLimits small(5, std::chrono::seconds(0));
        EvalScopeGuard scope(&src, 0, 0, 0, number_locale_dot(), false);
        const Value row = Value::array(Matrix::filled(1, 3, Value::number(1)));
        EXPECT_EQ(show(array_binary_op(row, Value::number(1), ValueOp::Add)), "{2,2,2}");
        EXPECT_EQ(eval_thread_state().budget, 0u);
        EXPECT_EQ(show(array_binary_op(row, Value::number(1), ValueOp::Add)), "#NUM!");
    }
}

TEST(EvalGuards, EndlessLambdaStopsAtTheClock) {
    TestSource src;
    // The evaluation starts as if 29 s had passed, as the painting of
    // conditional formats does: the next seconds' check of the call counter
    // finds 30 s gone and ends it, whatever budget is left.
    PresetEvalLimits preset(kEvalStepBudget, std::chrono::seconds(29));
    EXPECT_EQ(show(eval_at(src, kEndlessWide)), "#NUM!");
    EXPECT_EQ(eval_thread_state().budget, 0u);
    const std::string wrapped = std::string("=IFERROR(") + (kEndlessWide + 1) + ", 5)";
    EXPECT_EQ(show(eval_at(src, wrapped)), "#NUM!");
}

TEST(EvalGuards, WorkbookCellsStopAndTheNextEvaluationStartsAfresh) {
    Workbook workbook = testing::dot_workbook();
    testing::put(workbook, "A1", "2");
    testing::put(workbook, "B1", kSelfRecursion);
    testing::put(workbook, "C1", "=LET(f, LAMBDA(g, n, IF(n=0, A1, g(g, n-1)*A1)), f(f, 9))");
    EXPECT_EQ(show(testing::value_at(workbook, "B1")), "#NUM!");
    EXPECT_EQ(testing::number_at(workbook, "C1"), 1024);
    // Recomputing after an edit: the runaway cell stops again, its neighbour
    // is computed with a fresh budget.
    testing::put(workbook, "A1", "3");
    EXPECT_EQ(show(testing::value_at(workbook, "B1")), "#NUM!");
    EXPECT_EQ(testing::number_at(workbook, "C1"), 59049);
}

}  // namespace
}  // namespace zorv::sheet
