// The per-thread evaluation guards: scopes, the step budget in batches, the
// 30-second limit, preset limits, the stack window and the cell-position sets.
#include "sheet/value/eval_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "sheet/functions/array_ops.h"
#include "sheet/value/cell_pos.h"

namespace zorv::sheet {
namespace {

template <typename F>
void on_fresh_thread(F f) {
    std::thread t(f);
    t.join();
}

TEST(EvalScope, OpensAndClosesPerThread) {
    on_fresh_thread([] {
        EvalThreadState& st = eval_thread_state();
        EXPECT_EQ(st.depth, 0u);
        EXPECT_FALSE(st.locale);
        EXPECT_TRUE(eval_step_check());  // nothing charged outside evaluation
        {
            EvalScopeGuard outer(nullptr, 2, 3, 4, number_locale_comma(), true);
            EXPECT_EQ(st.depth, 1u);
            EXPECT_EQ(st.budget, kEvalStepBudget);
            EXPECT_TRUE(st.transition);
            EXPECT_TRUE(st.start_time);
            {
                EvalScopeGuard inner(nullptr, 0, 0, 0, number_locale_dot(), false);
                EXPECT_EQ(st.depth, 2u);
                EXPECT_FALSE(st.transition);
            }
            EXPECT_TRUE(st.transition);  // restored by the inner scope
            EXPECT_EQ(outer.scope().sheet, 2u);
        }
        EXPECT_EQ(st.depth, 0u);
        EXPECT_FALSE(st.transition);
        ASSERT_TRUE(st.locale);
        EXPECT_EQ(*st.locale, number_locale_dot());  // the last copied locale stays
        // Another thread's state is untouched by this one.
        std::thread([] { EXPECT_EQ(eval_thread_state().depth, 0u); }).join();
    });
}

TEST(EvalSteps, SingleStepsChargeInBatches) {
    on_fresh_thread([] {
        EvalThreadState& st = eval_thread_state();
        PresetEvalLimits preset(10000, std::chrono::seconds(0));
        EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        EXPECT_EQ(st.budget, 10000u);
        st.step_counter = 0;
        for (int i = 0; i < 4095; ++i) ASSERT_TRUE(eval_step_check());
        EXPECT_EQ(st.budget, 10000u);
        EXPECT_TRUE(eval_step_check());  // the 4,096th step charges a batch
        EXPECT_EQ(st.budget, 10000u - 4096u);
        for (int i = 0; i < 4096; ++i) ASSERT_TRUE(eval_step_check());
        EXPECT_EQ(st.budget, 10000u - 8192u);
        bool failed = false;
        for (int i = 0; i < 4096 && !failed; ++i) failed = !eval_step_check();
        EXPECT_TRUE(failed);
        EXPECT_EQ(st.budget, 0u);
        // Spent stays spent for every later node, step and array operation.
        EXPECT_FALSE(eval_step_check());
        EXPECT_TRUE(eval_node_guard_tripped());
        Value row = Value::array(Matrix::filled(1, 3, Value::number(1)));
        EXPECT_EQ(array_binary_op(row, Value::number(1), ValueOp::Add), Value::error(CellError::Num));
        EXPECT_EQ(array_view_get(ArrayView::range(nullptr, 0, 0, 0, 1, 1), 0, 0), Value::error(CellError::Num));
    });
}

TEST(EvalSteps, BulkChargesAndSaturation) {
    on_fresh_thread([] {
        EvalThreadState& st = eval_thread_state();
        PresetEvalLimits preset(5000, std::chrono::seconds(0));
        EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        EXPECT_TRUE(eval_step_check_bulk(3000));
        EXPECT_EQ(st.budget, 2000u);
        EXPECT_FALSE(eval_step_check_bulk(2001));
        EXPECT_EQ(st.budget, 0u);
        st.budget = 10;
        eval_step_charge_saturating(11);
        EXPECT_EQ(st.budget, 0u);
    });
}

TEST(EvalSteps, ThirtySecondsSpendTheBudget) {
    on_fresh_thread([] {
        EvalThreadState& st = eval_thread_state();
        // Back-dated by 29 s, as the painting of conditional formats does.
        PresetEvalLimits preset(67108864, std::chrono::seconds(29));
        EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        EXPECT_TRUE(eval_step_check_bulk(1024));  // 29 s: still within the limit
        st.start_time = EvalClock::now() - std::chrono::seconds(30);
        EXPECT_TRUE(eval_step_check_bulk(1023));  // small charges never read the clock
        EXPECT_FALSE(eval_step_check_bulk(1024));
        EXPECT_EQ(st.budget, 0u);
    });
}

TEST(EvalSteps, PresetFlagIsRestoredAndOutermostScopeResets) {
    on_fresh_thread([] {
        EvalThreadState& st = eval_thread_state();
        {
            PresetEvalLimits preset(7, std::chrono::seconds(0));
            EXPECT_TRUE(st.limits_preset);
        }
        EXPECT_FALSE(st.limits_preset);
        st.budget = 0;
        EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        EXPECT_EQ(st.budget, kEvalStepBudget);
        EXPECT_FALSE(eval_node_guard_tripped());
    });
}

// Recurses until the guard trips; the depth bound keeps a broken guard from
// overflowing the stack.
__attribute__((noinline)) int recurse_until_guard(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (eval_node_guard_tripped()) return depth;
    if (depth > 200000) return -1;
    int reached = recurse_until_guard(depth + 1);
    // Reading the frame after the call keeps it alive, so optimised builds
    // cannot turn the recursion into a loop.
    return reached + (frame[0] & 0);
}

TEST(EvalStack, DeepRecursionTripsTheWindow) {
    on_fresh_thread([] {
        EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        int depth = recurse_until_guard(0);
        EXPECT_GT(depth, 100);
        EXPECT_NE(depth, -1);
    });
}

TEST(CellPos, HashSortAndDirtyCells) {
    // The rotate-xor-multiply hash over sheet, row, col.
    constexpr std::uint64_t k = 0x517cc1b727220a95ULL;
    std::uint64_t h = (0 ^ 1ULL) * k;
    h = (((h << 5) | (h >> 59)) ^ 2ULL) * k;
    h = (((h << 5) | (h >> 59)) ^ 3ULL) * k;
    EXPECT_EQ(cell_pos_hash(CellPos{1, 2, 3}), h);

    std::vector<CellPos> positions = {{0, 5, 2}, {0, 1, 3}, {0, 9, 1}};
    sort_cell_positions(positions);
    EXPECT_EQ(positions, (std::vector<CellPos>{{0, 9, 1}, {0, 5, 2}, {0, 1, 3}}));

    // A1 constant; B1 = A1; C1 = B1 + D1; D1 = C1 (a cycle); E1 volatile; F1 = E1.
    auto at = [](std::uint32_t col) { return CellPos{0, 0, col}; };
    auto is_formula = [&](const CellPos& p) { return p.sheet == 0 && p.col >= 1 && p.col <= 5; };
    auto deps = [&](const CellPos& p, std::vector<CellPos>& out) {
        if (p == at(0)) out.push_back(at(1));
        if (p == at(1)) out.push_back(at(2));
        if (p == at(2)) out.push_back(at(3));
        if (p == at(3)) out.push_back(at(2));
        if (p == at(4)) out.push_back(at(5));
    };
    CellPosSet volatile_cells = {at(4)};
    std::vector<CellPos> changed = {at(0), CellPos{7, 0, 0}};
    auto dirty = dirty_formula_cells(changed, volatile_cells, is_formula, deps);
    sort_cell_positions(dirty);
    EXPECT_EQ(dirty, (std::vector<CellPos>{at(1), at(2), at(3), at(4), at(5)}));
    // A constant nobody reads recomputes only the volatile cells and their dependents.
    std::vector<CellPos> lonely = {CellPos{0, 9, 9}};
    auto only_volatile = dirty_formula_cells(lonely, volatile_cells, is_formula, deps);
    sort_cell_positions(only_volatile);
    EXPECT_EQ(only_volatile, (std::vector<CellPos>{at(4), at(5)}));
}

}  // namespace
}  // namespace zorv::sheet
