// The per-thread evaluation record and its guards. Single steps are counted
// locally and charged in batches so the clock is read at most once per 4,096.
#include "sheet/value/eval_state.h"

namespace zorv::sheet {

namespace {

thread_local EvalThreadState t_state;

// The bulk rule: a charge of 1,024 or more first tests the 30-second limit.
bool charge(EvalThreadState& st, std::uint64_t n, bool may_fail) {
    if (n >= kEvalClockCheckMinSteps && st.start_time) {
        auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(EvalClock::now() - *st.start_time);
        if (elapsed >= kEvalTimeLimit) st.budget = 0;
    }
    if (st.budget < n) {
        st.budget = 0;
        return !may_fail;
    }
    st.budget -= n;
    return true;
}

}  // namespace

EvalThreadState& eval_thread_state() { return t_state; }

__attribute__((noinline)) std::uintptr_t stack_marker() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

EvalScope eval_scope_enter(const EvalSource* source, std::uint32_t sheet, std::uint32_t row,
                           std::uint32_t col, const NumberLocale& locale, bool transition) {
    EvalThreadState& st = t_state;
    EvalScope scope;
    scope.source = source;
    scope.sheet = sheet;
    scope.row = row;
    scope.col = col;
    scope.locale = locale;
    scope.saved_transition = st.transition;
    st.transition = transition;
    st.locale = locale;
    if (st.depth == 0) {
        st.stack_mark = stack_marker();
        if (!st.limits_preset) {
            st.budget = kEvalStepBudget;
            st.start_time = EvalClock::now();
        }
    }
    ++st.depth;
    return scope;
}

void eval_scope_leave(EvalScope& scope) {
    EvalThreadState& st = t_state;
    st.transition = scope.saved_transition;
    if (st.depth > 0) --st.depth;
    scope.frames.clear();
    scope.frames.shrink_to_fit();
}

PresetEvalLimits::PresetEvalLimits(std::uint64_t budget, std::chrono::seconds already_elapsed)
    : previous_preset_(t_state.limits_preset) {
    t_state.limits_preset = true;
    t_state.budget = budget;
    t_state.start_time = EvalClock::now() - already_elapsed;
}

PresetEvalLimits::~PresetEvalLimits() { t_state.limits_preset = previous_preset_; }

bool eval_step_check() {
    EvalThreadState& st = t_state;
    if (st.depth == 0) return true;
    if (st.budget == 0) return false;
    if (++st.step_counter < kEvalStepBatch) return true;
    st.step_counter = 0;
    return charge(st, kEvalStepBatch, true);
}

bool eval_step_check_bulk(std::uint64_t n) {
    EvalThreadState& st = t_state;
    if (st.depth == 0) return true;
    return charge(st, n, true);
}

void eval_step_charge_saturating(std::uint64_t n) {
    EvalThreadState& st = t_state;
    if (st.depth == 0) return;
    charge(st, n, false);
}

bool eval_node_guard_tripped() {
    const EvalThreadState& st = t_state;
    if (st.depth == 0) return false;
    if (st.budget == 0) return true;
    std::uintptr_t here = stack_marker();
    std::uintptr_t distance = here > st.stack_mark ? here - st.stack_mark : st.stack_mark - here;
    return distance > kEvalStackWindowBytes;
}

bool eval_is_active() { return t_state.depth > 0; }

}  // namespace zorv::sheet
