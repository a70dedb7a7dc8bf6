// The scalar mathematical functions: ABS, the ROUND family, INT, MOD, POWER,
// SQRT, EXP, the logarithms, PI, SIGN, CEILING, FLOOR, RAND and RANDBETWEEN
// (ids 21-39 and ECMA.CEILING, 469). Each reads numbers and gives one number.
#pragma once

#include <cstdint>

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

FnResult math_rounding_function(EvalContext& ctx, FunctionId id, ArgList args);

// One step of the xorshift64* generator behind RAND: advances `state` (which
// must not be 0) and gives a double in [0, 1).
double random_step(std::uint64_t& state);

// A double in [0, 1) from this thread's generator, seeded from the clock on
// the first draw of the thread.
double random_unit();

}  // namespace zorv::sheet
