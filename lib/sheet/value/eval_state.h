// Per-thread evaluation state and the guards that stop a runaway evaluation:
// a step budget, a 30-second wall clock and a stack-depth window. All of it is
// thread-local; nothing here locks. Every guard reports through "#NUM!".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

class EvalSource;

// Steps an outermost evaluation may take.
inline constexpr std::uint64_t kEvalStepBudget = 1073741824;  // 2^30
// Single steps are charged to the budget in batches of this many.
inline constexpr std::uint64_t kEvalStepBatch = 4096;
// Bulk charges at least this large read the clock.
inline constexpr std::uint64_t kEvalClockCheckMinSteps = 1024;
// An evaluation running this long (whole seconds) has spent its budget.
inline constexpr std::chrono::seconds kEvalTimeLimit{30};
// How far (either way) the stack may move from the outermost scope's mark
// before a formula node gives "#NUM!". Sanitizer builds have frames several
// times larger, so the window widens there to keep the same nesting depth
// reachable; the thread stacks that evaluate are at least 8 MiB.
#if defined(ZORV_SANITIZE)
inline constexpr std::size_t kEvalStackWindowBytes = 4 * 1048576;
#else
inline constexpr std::size_t kEvalStackWindowBytes = 1048576;
#endif

using EvalClock = std::chrono::steady_clock;

struct EvalThreadState {
    std::uint32_t depth = 0;           // open evaluation scopes; 0 = not evaluating
    std::uintptr_t stack_mark = 0;     // stack_marker() when depth went 0 -> 1
    std::uint64_t budget = 0;          // steps still allowed
    std::uint64_t step_counter = 0;    // single steps since the last batch charge, 0..4095
    bool limits_preset = false;        // outermost scope keeps budget/start_time as set
    std::optional<EvalClock::time_point> start_time;
    std::optional<NumberLocale> locale;  // stays after the scope closes
    bool transition = false;           // the sheet's transition formula evaluation
};

// This thread's record (created empty on first use).
EvalThreadState& eval_thread_state();

// An address inside the caller's stack frame.
std::uintptr_t stack_marker();

// One LET or lambda-call frame: names bound to values inside a scope.
struct LocalFrame {
    std::vector<std::pair<SharedText, Value>> bindings;
};

// What the opener of an evaluation scope keeps until it closes it.
struct EvalScope {
    const EvalSource* source = nullptr;  // the workbook as the evaluator reads it
    std::uint32_t sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    NumberLocale locale;
    std::vector<LocalFrame> frames;
    bool saved_transition = false;
};

// Opens a scope: saves and sets the transition flag, copies the locale into
// the thread state, increments depth; the outermost scope records the stack
// mark and (unless limits are preset) resets the budget and start time.
EvalScope eval_scope_enter(const EvalSource* source, std::uint32_t sheet, std::uint32_t row,
                           std::uint32_t col, const NumberLocale& locale, bool transition);
// Closes a scope: restores the transition flag, decrements depth, drops the
// scope's frames. Budget, start time and locale stay as they are.
void eval_scope_leave(EvalScope& scope);

// Owns an open scope and closes it when destroyed.
class EvalScopeGuard {
public:
    EvalScopeGuard(const EvalSource* source, std::uint32_t sheet, std::uint32_t row,
                   std::uint32_t col, const NumberLocale& locale, bool transition)
        : scope_(eval_scope_enter(source, sheet, row, col, locale, transition)) {}
    ~EvalScopeGuard() { eval_scope_leave(scope_); }
    EvalScopeGuard(const EvalScopeGuard&) = delete;
    EvalScopeGuard& operator=(const EvalScopeGuard&) = delete;

    EvalScope& scope() { return scope_; }

private:
    EvalScope scope_;
};

// For callers that need tighter limits (painting conditional formats): while
// alive, the next outermost scope keeps `budget` and a start time back-dated
// by `already_elapsed`. Restores the previous preset flag when destroyed.
class PresetEvalLimits {
public:
    PresetEvalLimits(std::uint64_t budget, std::chrono::seconds already_elapsed);
    ~PresetEvalLimits();
    PresetEvalLimits(const PresetEvalLimits&) = delete;
    PresetEvalLimits& operator=(const PresetEvalLimits&) = delete;

private:
    bool previous_preset_;
};

// Charges one step; false (meaning "#NUM!") when the budget or time is spent.
// Outside evaluation (depth 0) nothing is charged and it is always true.
bool eval_step_check();
// Charges n steps at once (reads the clock when n >= 1024); false when spent.
bool eval_step_check_bulk(std::uint64_t n);
// Charges n steps without failing: a budget that does not cover n becomes 0.
void eval_step_charge_saturating(std::uint64_t n);

// The evaluator's test before each formula node: true when the node must give
// "#NUM!" (stack moved beyond kEvalStackWindowBytes from the mark, or the
// budget is spent).
bool eval_node_guard_tripped();

// True while at least one evaluation scope is open on this thread.
bool eval_is_active();

}  // namespace zorv::sheet
