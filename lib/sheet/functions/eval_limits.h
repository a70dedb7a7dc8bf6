// The evaluator's own per-thread counters beside the step budget: how many
// defined names and lambda calls have been evaluated, and what wildcard
// matching may still spend. Both restart with each outermost evaluation.
#pragma once

#include <cstdint>

namespace zorv::sheet {

// Most name and lambda evaluations one outermost evaluation may make.
inline constexpr std::uint32_t kMaxNameCalls = 5000000;
// Wildcard steps one outermost evaluation may spend on criteria.
inline constexpr std::uint64_t kPatternBudget = 268435456;
// Defined names nested deeper than this give #NAME?.
inline constexpr std::uint32_t kMaxNameDepth = 64;
// Lambda calls nested deeper than this (names included) give #NUM!.
inline constexpr std::uint32_t kMaxLambdaDepth = 200;

// Counts one name or lambda evaluation; false when the counter is exhausted
// (more than kMaxNameCalls, or 30 s gone at a 64th count, which also empties
// the step budget).
bool eval_count_call();

// Wildcard steps left for this evaluation (unbounded outside evaluation).
std::uint64_t pattern_budget_left();
// Takes `steps` from the pattern budget (stopping at 0).
void pattern_budget_spend(std::uint64_t steps);

// True when 30 s or more have passed since the outermost evaluation began.
bool eval_time_expired();

}  // namespace zorv::sheet
