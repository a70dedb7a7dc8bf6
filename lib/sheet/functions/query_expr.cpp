// QUERY expressions: operators that give Empty or FALSE on mismatched types,
// aggregates over a group's rows, the few scalar functions, and the pattern
// operators. Patterns come from workbooks, so they compile with RE2, whose
// matching time is linear in the text: no pattern can backtrack for ages.
#include "sheet/functions/query_expr.h"

#include <re2/re2.h>

#include <cmath>
#include <optional>
#include <utility>

#include "sheet/value/date_core.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {

namespace {

using namespace query_expr;

// Serial days beyond this give Empty from year, month and day: no calendar
// date lies there, and the day arithmetic must not overflow.
constexpr double kMaxSerialDays = 1e12;

bool is_number(const Value& v) { return v.is_number(); }

// The order of the comparison operators: values of the same kind among
// Number, Text and Bool; nothing when the kinds differ or a NaN is involved.
std::optional<int> query_compare(const Value& a, const Value& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.as_number(), y = b.as_number();
        if (std::isnan(x) || std::isnan(y)) return std::nullopt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.is_bool() && b.is_bool()) return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
    if (a.is_text() && b.is_text()) {
        const int c = std::string_view(a.as_text()).compare(b.as_text());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return std::nullopt;
}

// The regular expression of a "like" pattern: "%" any run, "_" one character,
// everything else literal.
std::string like_to_regex(std::string_view pattern) {
    std::string out;
    std::size_t run_start = 0;
    auto flush = [&](std::size_t end) {
        if (end > run_start) out += RE2::QuoteMeta(pattern.substr(run_start, end - run_start));
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' && pattern[i] != '_') continue;
        flush(i);
        out += pattern[i] == '%' ? "(?s:.*)" : "(?s:.)";
        run_start = i + 1;
    }
    flush(pattern.size());
    return out;
}

RE2::Options pattern_options() {
    RE2::Options options;
    options.set_log_errors(false);
    options.set_case_sensitive(true);
    return options;
}

// The last pattern this thread compiled, kept while the next is the same text.
struct PatternCache {
    std::string regex;
    std::unique_ptr<RE2> compiled;
};

const RE2& cached_pattern(const std::string& regex) {
    thread_local PatternCache cache;
    if (!cache.compiled || cache.regex != regex) {
        cache.compiled = std::make_unique<RE2>(regex, pattern_options());
        cache.regex = regex;
    }
    return *cache.compiled;
}

// Whole-text match: FullMatch anchors the compiled pattern at both ends as one
// group, so alternatives such as "a|b" must each cover the whole text.
bool pattern_full_match(const std::string& regex, std::string_view text) {
    const RE2& re = cached_pattern(regex);
    if (!re.ok()) return false;
    return RE2::FullMatch(text, re);
}

Value arithmetic(QueryBinaryOp op, const Value& left, const Value& right) {
    if (!is_number(left) || !is_number(right)) return Value{};
    const double x = left.as_number(), y = right.as_number();
    double r = 0;
    switch (op) {
        case QueryBinaryOp::Add: r = x + y; break;
        case QueryBinaryOp::Subtract: r = x - y; break;
        case QueryBinaryOp::Multiply: r = x * y; break;
        case QueryBinaryOp::Divide: r = x / y; break;
        default: r = std::fmod(x, y); break;
    }
    return std::isfinite(r) ? Value::number(r) : Value{};
}

Value comparison(QueryBinaryOp op, const Value& left, const Value& right) {
    const std::optional<int> c = query_compare(left, right);
    if (!c) return Value::boolean(false);
    switch (op) {
        case QueryBinaryOp::Equal: return Value::boolean(*c == 0);
        case QueryBinaryOp::NotEqual: return Value::boolean(*c != 0);
        case QueryBinaryOp::Less: return Value::boolean(*c < 0);
        case QueryBinaryOp::LessOrEqual: return Value::boolean(*c <= 0);
        case QueryBinaryOp::Greater: return Value::boolean(*c > 0);
        default: return Value::boolean(*c >= 0);
    }
}

Value text_test(QueryBinaryOp op, const Value& left, const Value& right) {
    if (!left.is_text() || !right.is_text()) return Value::boolean(false);
    const std::string_view text = left.as_text();
    const std::string_view pattern = right.as_text();
    switch (op) {
        case QueryBinaryOp::Contains: return Value::boolean(text.find(pattern) != std::string_view::npos);
        case QueryBinaryOp::StartsWith: return Value::boolean(text.starts_with(pattern));
        case QueryBinaryOp::EndsWith: return Value::boolean(text.ends_with(pattern));
        case QueryBinaryOp::Matches: return Value::boolean(pattern_full_match(std::string(pattern), text));
        default: return Value::boolean(pattern_full_match(like_to_regex(pattern), text));
    }
}

Value eval_binary(const Binary& binary, const Matrix& data, std::span<const std::size_t> group) {
    const Value left = query_expr_eval(*binary.left, data, group);
    const Value right = query_expr_eval(*binary.right, data, group);
    switch (binary.op) {
        case QueryBinaryOp::Add:
        case QueryBinaryOp::Subtract:
        case QueryBinaryOp::Multiply:
        case QueryBinaryOp::Divide:
        case QueryBinaryOp::Remainder: return arithmetic(binary.op, left, right);
        case QueryBinaryOp::Equal:
        case QueryBinaryOp::NotEqual:
        case QueryBinaryOp::Less:
        case QueryBinaryOp::LessOrEqual:
        case QueryBinaryOp::Greater:
        case QueryBinaryOp::GreaterOrEqual: return comparison(binary.op, left, right);
        case QueryBinaryOp::And:
            return Value::boolean(left.is_bool() && left.as_bool() && right.is_bool() && right.as_bool());
        case QueryBinaryOp::Or:
            if (left.is_bool() && left.as_bool()) return Value::boolean(true);
            return right.is_bool() ? right : Value::boolean(false);
        default: return text_test(binary.op, left, right);
    }
}

Value eval_aggregate(const Aggregate& aggregate, const Matrix& data, std::span<const std::size_t> group) {
    std::vector<Value> results;
    results.reserve(group.size());
    for (const std::size_t& row : group) {
        Value v = query_expr_eval(*aggregate.operand, data, std::span<const std::size_t>(&row, 1));
        if (!v.is_empty()) results.push_back(std::move(v));
    }
    switch (aggregate.kind) {
        case QueryAggregateKind::Sum:
        case QueryAggregateKind::Avg: {
            double sum = -0.0;
            std::size_t count = 0;
            for (const Value& v : results) {
                if (!v.is_number()) continue;
                sum += v.as_number();
                ++count;
            }
            if (aggregate.kind == QueryAggregateKind::Sum) return Value::number(sum);
            return count == 0 ? Value{} : Value::number(sum / static_cast<double>(count));
        }
        case QueryAggregateKind::Count: return Value::number(static_cast<double>(results.size()));
        default: {
            if (results.empty()) return Value{};
            const bool want_less = aggregate.kind == QueryAggregateKind::Min;
            std::size_t best = 0;
            for (std::size_t i = 1; i < results.size(); ++i) {
                const std::optional<int> c = query_compare(results[i], results[best]);
                if (c && (want_less ? *c < 0 : *c > 0)) best = i;
            }
            return results[best];
        }
    }
}

Value eval_call(const Call& call, const Matrix& data, std::span<const std::size_t> group) {
    std::vector<Value> args;
    args.reserve(call.args.size());
    for (const QueryExprPtr& arg : call.args) args.push_back(query_expr_eval(*arg, data, group));
    if (args.empty()) return Value{};
    const Value& first = args.front();
    const std::string_view name = call.name;
    if (name == "upper" || name == "lower") {
        if (!first.is_text()) return Value{};
        return Value::text(name == "upper" ? unicode_to_upper(first.as_text()) : to_lower_unicode(first.as_text()));
    }
    if (!first.is_number()) return Value{};
    const double x = first.as_number();
    if (name == "abs") return Value::number(std::fabs(x));
    if (name == "round") return Value::number(std::round(x));
    if (name == "todate") return Value::number(std::floor(x));
    if (name == "year" || name == "month" || name == "day") {
        if (!std::isfinite(x) || std::fabs(x) > kMaxSerialDays) return Value{};
        const YearMonthDay date = civil_from_days_1899(static_cast<std::int64_t>(std::floor(x)));
        if (name == "year") return Value::number(static_cast<double>(date.year));
        return Value::number(name == "month" ? date.month : date.day);
    }
    return Value{};
}

}  // namespace

std::optional<QueryAggregateKind> query_aggregate_from_name(std::string_view name) {
    if (name == "sum") return QueryAggregateKind::Sum;
    if (name == "avg") return QueryAggregateKind::Avg;
    if (name == "count") return QueryAggregateKind::Count;
    if (name == "min") return QueryAggregateKind::Min;
    if (name == "max") return QueryAggregateKind::Max;
    return std::nullopt;
}

Value query_expr_eval(const QueryExpr& expr, const Matrix& data, std::span<const std::size_t> group) {
    return std::visit(
        [&](const auto& node) -> Value {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, Column>) {
                if (group.empty()) return Value{};
                const std::size_t row = group.front();
                if (row >= data.rows || node.index >= data.cols) return Value{};
                return data.at(row, node.index);
            } else if constexpr (std::is_same_v<T, Literal>) {
                return node.value;
            } else if constexpr (std::is_same_v<T, Negate>) {
                const Value v = query_expr_eval(*node.operand, data, group);
                return v.is_number() ? Value::number(-v.as_number()) : Value{};
            } else if constexpr (std::is_same_v<T, Not>) {
                const Value v = query_expr_eval(*node.operand, data, group);
                return v.is_bool() ? Value::boolean(!v.as_bool()) : Value{};
            } else if constexpr (std::is_same_v<T, Binary>) {
                return eval_binary(node, data, group);
            } else if constexpr (std::is_same_v<T, IsNull>) {
                const bool empty = query_expr_eval(*node.operand, data, group).is_empty();
                return Value::boolean(node.is_null ? empty : !empty);
            } else if constexpr (std::is_same_v<T, Aggregate>) {
                return eval_aggregate(node, data, group);
            } else {
                return eval_call(node, data, group);
            }
        },
        expr.node);
}

Status query_pattern_check(std::string_view pattern, bool is_like) {
    const std::string regex = is_like ? like_to_regex(pattern) : std::string(pattern);
    const RE2 re(regex, pattern_options());
    if (re.ok()) return {};
    return make_error("invalid pattern \"" + std::string(pattern) + "\" for " +
                      (is_like ? "like" : "matches") + ": " + re.error());
}

}  // namespace zorv::sheet
