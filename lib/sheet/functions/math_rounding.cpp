// ABS, ROUND, ROUNDUP, ROUNDDOWN, INT, TRUNC, MOD, POWER, SQRT, EXP, LN, LOG,
// LOG10, PI, SIGN, CEILING, FLOOR, RAND, RANDBETWEEN and ECMA.CEILING. The
// rounding functions carry a small tolerance so that decimals that are not
// exact in binary (1.005, 2.675) round as a person expects.
#include "sheet/functions/math_rounding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "sheet/functions/args.h"

namespace zorv::sheet {
namespace {

enum Id : FunctionId {
    Abs = 21, Round, RoundUp, RoundDown, Int, Trunc, Mod, Power, Sqrt, Exp, Ln, Log, Log10, Pi, Sign,
    Ceiling, Floor, Rand, RandBetween,
    EcmaCeiling = 469,
};

enum class RoundMode { HalfAway, Up, Down };

FnResult finite_or_num(double x) {
    if (!std::isfinite(x)) return CellError::Num;
    return Value::number(x);
}

bool count_in(ArgList args, std::size_t low, std::size_t high) { return args.size() >= low && args.size() <= high; }

// A digit count: truncated toward zero and clamped to the 32-bit range.
int digit_count(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(d);
}

double round_digits(double x, bool has_digits, int digits, RoundMode mode) {
    const double factor = has_digits ? std::pow(10.0, digits) : 1.0;
    const double y = x * factor;
    if (std::isnan(y)) return y;
    // More decimals than a double holds: the number is already rounded
    // (ROUND(1, 400) is 1, not an overflow).
    if (std::isfinite(x) && !std::isfinite(y)) return x;
    // A position beyond the largest double: every number rounds to 0, and
    // rounding away from zero overflows.
    if (factor == 0) {
        if (mode == RoundMode::Up && x != 0) return std::numeric_limits<double>::infinity();
        return 0;
    }
    double t = std::trunc(y);
    const double frac = std::fabs(y - t);
    bool step = false;
    if (mode == RoundMode::HalfAway) step = frac >= 0.499999999;
    else if (mode == RoundMode::Up) step = frac > 1e-9;
    if (step) t += y < 0 ? -1.0 : 1.0;
    return t / factor;
}

FnResult eval_round(EvalContext& ctx, ArgList args, RoundMode mode) {
    if (!count_in(args, 1, 2)) return CellError::Value;
    CellResult<double> x = eval_number_arg(ctx, *args[0]);
    if (!x) return x.error();
    const bool has_digits = args.size() == 2 && !args[1]->is<ExprMissing>();
    CellResult<double> d = opt_number_arg(ctx, args, 1, 0);
    if (!d) return d.error();
    return finite_or_num(round_digits(x.value(), has_digits, digit_count(d.value()), mode));
}

// One number argument through `f`, which may give an error.
template <typename F>
FnResult unary(EvalContext& ctx, ArgList args, F f) {
    if (args.size() != 1) return CellError::Value;
    CellResult<double> x = eval_number_arg(ctx, *args[0]);
    if (!x) return x.error();
    return f(x.value());
}

// CEILING, FLOOR and ECMA.CEILING. A positive number with a negative
// significance has no multiple in the direction asked for: #NUM!, as
// spreadsheets have long done (a negative number takes either sign).
FnResult eval_multiple(EvalContext& ctx, ArgList args, bool up) {
    if (!count_in(args, 1, 2)) return CellError::Value;
    CellResult<double> x = eval_number_arg(ctx, *args[0]);
    if (!x) return x.error();
    CellResult<double> s = opt_number_arg(ctx, args, 1, 1);
    if (!s) return s.error();
    const double sig = s.value();
    if (sig == 0) return Value::number(0);
    if (x.value() > 0 && sig < 0) return CellError::Num;
    const double q = x.value() / sig;
    return finite_or_num(sig * (up ? std::ceil(q) : std::floor(q)));
}

FnResult eval_mod(EvalContext& ctx, ArgList args) {
    if (args.size() != 2) return CellError::Value;
    CellResult<double> n = eval_number_arg(ctx, *args[0]);
    if (!n) return n.error();
    CellResult<double> d = eval_number_arg(ctx, *args[1]);
    if (!d) return d.error();
    if (d.value() == 0) return CellError::Div0;
    return finite_or_num(n.value() - d.value() * std::floor(n.value() / d.value()));
}

FnResult eval_power(EvalContext& ctx, ArgList args) {
    if (args.size() != 2) return CellError::Value;
    CellResult<double> x = eval_number_arg(ctx, *args[0]);
    if (!x) return x.error();
    CellResult<double> y = eval_number_arg(ctx, *args[1]);
    if (!y) return y.error();
    return finite_or_num(std::pow(x.value(), y.value()));
}

FnResult eval_log(EvalContext& ctx, ArgList args) {
    if (!count_in(args, 1, 2)) return CellError::Value;
    CellResult<double> x = eval_number_arg(ctx, *args[0]);
    if (!x) return x.error();
    CellResult<double> base = opt_number_arg(ctx, args, 1, 10);
    if (!base) return base.error();
    if (base.value() == 1 || x.value() <= 0 || base.value() <= 0) return CellError::Num;
    return finite_or_num(std::log(x.value()) / std::log(base.value()));
}

FnResult eval_randbetween(EvalContext& ctx, ArgList args) {
    if (args.size() != 2) return CellError::Value;
    CellResult<double> low = eval_number_arg(ctx, *args[0]);
    if (!low) return low.error();
    CellResult<double> high = eval_number_arg(ctx, *args[1]);
    if (!high) return high.error();
    const double lo = std::ceil(low.value());
    const double hi = std::floor(high.value());
    if (!(lo <= hi)) return CellError::Num;
    const double r = random_unit();
    return Value::number(std::min(lo + std::floor(r * (hi - lo + 1)), hi));
}

thread_local std::uint64_t t_random_state = 0;

std::uint64_t clock_seed() {
    using namespace std::chrono;
    const auto since_epoch = system_clock::now().time_since_epoch();
    const auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(since_epoch).count();
    if (ticks < 0) return 0x9E3779B97F4A7C15ULL;
    return static_cast<std::uint64_t>(ticks) * 100u + 1u;
}

}  // namespace

double random_step(std::uint64_t& state) {
    std::uint64_t s = state;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    state = s;
    return static_cast<double>((s * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

double random_unit() {
    if (t_random_state == 0) t_random_state = clock_seed();
    if (t_random_state == 0) t_random_state = 0x9E3779B97F4A7C15ULL;  // a seed of 0 would stay 0 forever
    return random_step(t_random_state);
}

FnResult math_rounding_function(EvalContext& ctx, FunctionId id, ArgList args) {
    switch (id) {
    case Abs:
        return unary(ctx, args, [](double x) -> FnResult { return finite_or_num(std::fabs(x)); });
    case Round: return eval_round(ctx, args, RoundMode::HalfAway);
    case RoundUp: return eval_round(ctx, args, RoundMode::Up);
    case RoundDown:
    case Trunc: return eval_round(ctx, args, RoundMode::Down);
    case Int: return unary(ctx, args, [](double x) { return finite_or_num(std::floor(x)); });
    case Mod: return eval_mod(ctx, args);
    case Power: return eval_power(ctx, args);
    case Sqrt:
        return unary(ctx, args, [](double x) -> FnResult {
            if (x < 0) return CellError::Num;
            return finite_or_num(std::sqrt(x));
        });
    case Exp: return unary(ctx, args, [](double x) { return finite_or_num(std::exp(x)); });
    case Ln:
        return unary(ctx, args, [](double x) -> FnResult {
            if (x <= 0) return CellError::Num;
            return finite_or_num(std::log(x));
        });
    case Log: return eval_log(ctx, args);
    case Log10:
        return unary(ctx, args, [](double x) -> FnResult {
            if (x <= 0) return CellError::Num;
            return finite_or_num(std::log10(x));
        });
    case Pi: return Value::number(std::numbers::pi);
    case Sign:
        return unary(ctx, args, [](double x) -> FnResult { return Value::number(x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0); });
    case Ceiling:
    case EcmaCeiling: return eval_multiple(ctx, args, true);
    case Floor: return eval_multiple(ctx, args, false);
    case Rand: return Value::number(random_unit());
    case RandBetween: return eval_randbetween(ctx, args);
    default: return NotHandled{};
    }
}

}  // namespace zorv::sheet
