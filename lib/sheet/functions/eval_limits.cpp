// Per-thread call counter and pattern budget. They restart whenever a new
// outermost evaluation is seen, recognised by a start time that differs from
// the one the counters were last reset for.
#include "sheet/functions/eval_limits.h"

#include <limits>
#include <optional>

#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

constexpr std::uint32_t kExhausted = std::numeric_limits<std::uint32_t>::max();

struct Counters {
    std::optional<EvalClock::time_point> seen_start;
    std::uint32_t calls = 0;
    std::uint64_t pattern_budget = kPatternBudget;
};

Counters& counters() {
    thread_local Counters state;
    const EvalThreadState& thread = eval_thread_state();
    if (thread.depth > 0 && thread.start_time != state.seen_start) {
        state.seen_start = thread.start_time;
        state.calls = 0;
        state.pattern_budget = kPatternBudget;
    }
    return state;
}

}  // namespace

bool eval_time_expired() {
    const EvalThreadState& thread = eval_thread_state();
    if (thread.depth == 0 || !thread.start_time) return false;
    return EvalClock::now() - *thread.start_time >= kEvalTimeLimit;
}

bool eval_count_call() {
    Counters& state = counters();
    if (state.calls == kExhausted) return false;
    ++state.calls;
    if (state.calls % 64 == 0 && eval_time_expired()) {
        state.calls = kExhausted;
        // An expired clock ends the whole outermost evaluation, not only the
        // calls: every later node must give #NUM! as well.
        eval_thread_state().budget = 0;
    }
    return state.calls != kExhausted && state.calls <= kMaxNameCalls;
}

std::uint64_t pattern_budget_left() {
    if (eval_thread_state().depth == 0) return std::numeric_limits<std::uint64_t>::max();
    return counters().pattern_budget;
}

void pattern_budget_spend(std::uint64_t steps) {
    if (eval_thread_state().depth == 0) return;
    Counters& state = counters();
    state.pattern_budget = steps >= state.pattern_budget ? 0 : state.pattern_budget - steps;
}

}  // namespace zorv::sheet
