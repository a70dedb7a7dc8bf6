// SUM, AVERAGE, MIN, MAX, COUNT, COUNTA, COUNTBLANK, PRODUCT, MEDIAN, STDEV
// and VAR. Each argument is walked with for_each_arg_value; ranges are read
// in place and only the functions that need the numbers again keep a list.
#include "sheet/functions/aggregates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "sheet/functions/args.h"

namespace zorv::sheet {
namespace {

enum Id : FunctionId { Sum = 0, Average, Min, Max, Count, CountA, CountBlank, Product, Median, Stdev, Var };

// The SUM rules for one visited value: the number taken, nothing, or an error.
struct Taken {
    std::optional<double> number;
    std::optional<CellError> error;
};

Taken sum_rule(const Value& v, bool direct) {
    switch (v.tag()) {
    case ValueTag::Empty: return {};
    case ValueTag::Number: return {v.as_number(), std::nullopt};
    case ValueTag::Error: return {std::nullopt, v.as_error()};
    default:
        if (!direct) return {};
        CellResult<double> x = value_to_number(v);
        if (x) return {x.value(), std::nullopt};
        return {std::nullopt, x.error()};
    }
}

// Walks the arguments in order under the SUM rules; stops after the first
// argument in which an error was met and gives that error.
template <typename Take>
std::optional<CellError> fold_numbers(EvalContext& ctx, ArgList args, Take take) {
    for (const FormulaExpr* arg : args) {
        std::optional<CellError> error;
        for_each_arg_value(ctx, *arg, [&](const Value& v, bool direct) {
            if (error) return;
            Taken t = sum_rule(v, direct);
            if (t.error) error = t.error;
            else if (t.number) take(*t.number);
        });
        if (error) return error;
    }
    return std::nullopt;
}

FnResult finite_or_num(double x) {
    if (!std::isfinite(x)) return CellError::Num;
    return Value::number(x);
}

double list_sum(const std::vector<double>& xs) {
    double s = 0;
    for (double x : xs) s += x;
    return s;
}

// Sum of squared deviations from the mean, two passes in list order.
double squared_deviations(const std::vector<double>& xs) {
    const double mean = list_sum(xs) / static_cast<double>(xs.size());
    double s = 0;
    for (double x : xs) s += (x - mean) * (x - mean);
    return s;
}

FnResult count_values(EvalContext& ctx, ArgList args) {
    std::uint64_t n = 0;
    for (const FormulaExpr* arg : args) {
        for_each_arg_value(ctx, *arg, [&](const Value& v, bool direct) {
            if (v.is_number()) ++n;
            else if (direct && !v.is_empty() && !v.is_error() && value_to_number(v).ok()) ++n;
        });
    }
    return Value::number(static_cast<double>(n));
}

FnResult count_nonempty(EvalContext& ctx, ArgList args) {
    std::uint64_t n = 0;
    for (const FormulaExpr* arg : args) {
        if (arg->is<ExprMissing>()) continue;
        for_each_arg_value(ctx, *arg, [&](const Value& v, bool) {
            if (!v.is_empty()) ++n;
        });
    }
    return Value::number(static_cast<double>(n));
}

FnResult count_blank(EvalContext& ctx, ArgList args) {
    if (args.size() != 1) return CellError::Value;
    CellResult<RangeArg> area = eval_range_arg(ctx, *args[0]);
    if (!area) return area.error();
    const double cells = static_cast<double>(area.value().height()) * static_cast<double>(area.value().width());
    std::uint64_t filled = 0;
    for_each_arg_value(ctx, *args[0], [&](const Value& v, bool) {
        if (v.is_empty()) return;
        if (v.is_text() && v.as_text().empty()) return;
        ++filled;
    });
    return Value::number(std::max(0.0, cells - static_cast<double>(filled)));
}

}  // namespace

void sort_numbers(std::vector<double>& numbers) {
    std::sort(numbers.begin(), numbers.end(), [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
}

CellResult<double> sum_args(EvalContext& ctx, ArgList args) {
    double sum = 0;
    if (std::optional<CellError> e = fold_numbers(ctx, args, [&](double x) { sum += x; })) return *e;
    return sum;
}

CellResult<double> product_args(EvalContext& ctx, ArgList args) {
    double product = 1;
    if (std::optional<CellError> e = fold_numbers(ctx, args, [&](double x) { product *= x; })) return *e;
    return product;
}

CellResult<std::vector<double>> collect_numbers(EvalContext& ctx, ArgList args, std::vector<double> into) {
    if (std::optional<CellError> e = fold_numbers(ctx, args, [&](double x) { into.push_back(x); })) return *e;
    return into;
}

FnResult aggregate_function(EvalContext& ctx, FunctionId id, ArgList args) {
    switch (id) {
    case Sum: {
        CellResult<double> s = sum_args(ctx, args);
        if (!s) return s.error();
        return finite_or_num(s.value());
    }
    case Product: {
        CellResult<double> p = product_args(ctx, args);
        if (!p) return p.error();
        return finite_or_num(p.value());
    }
    case Count: return count_values(ctx, args);
    case CountA: return count_nonempty(ctx, args);
    case CountBlank: return count_blank(ctx, args);
    default: break;
    }

    CellResult<std::vector<double>> collected = collect_numbers(ctx, args);
    if (!collected) return collected.error();
    std::vector<double> xs = std::move(collected).value();
    // A NaN or an infinity can come in only through texts such as "nan" or
    // "inf"; no result of these functions may be one.
    switch (id) {
    case Average:
        if (xs.empty()) return CellError::Div0;
        return finite_or_num(list_sum(xs) / static_cast<double>(xs.size()));
    case Min: {
        if (xs.empty()) return Value::number(0);
        double m = std::numeric_limits<double>::infinity();
        for (double x : xs)
            if (x < m) m = x;
        return finite_or_num(m);
    }
    case Max: {
        if (xs.empty()) return Value::number(0);
        double m = -std::numeric_limits<double>::infinity();
        for (double x : xs)
            if (x > m) m = x;
        return finite_or_num(m);
    }
    case Median: {
        if (xs.empty()) return CellError::Num;
        sort_numbers(xs);
        const std::size_t n = xs.size();
        double m = n % 2 == 1 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) * 0.5;
        return finite_or_num(m);
    }
    case Stdev:
    case Var: {
        if (xs.size() < 2) return CellError::Div0;
        double var = squared_deviations(xs) / static_cast<double>(xs.size() - 1);
        return finite_or_num(id == Var ? var : std::sqrt(var));
    }
    default: return CellError::Name;
    }
}

}  // namespace zorv::sheet
