// The name tables of the small stored enumerations. Each table is complete
// and in value order; a lookup compares the whole name exactly.
#include "sheet/value/stored_enum_names.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zorv::sheet {

namespace {

template <typename E, std::size_t N>
std::optional<E> find_name(const std::array<std::pair<std::string_view, E>, N>& table,
                           std::string_view name) {
    for (const auto& [text, value] : table) {
        if (text == name) return value;
    }
    return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, PlanRollup>, 5> kPlanRollups{{
    {"none", PlanRollup::None},
    {"sum", PlanRollup::Sum},
    {"avg", PlanRollup::Avg},
    {"max", PlanRollup::Max},
    {"min", PlanRollup::Min},
}};

constexpr std::array<std::pair<std::string_view, QueryColumnType>, 7> kQueryColumnTypes{{
    {"any", QueryColumnType::Any},
    {"text", QueryColumnType::Text},
    {"number", QueryColumnType::Number},
    {"integer", QueryColumnType::Integer},
    {"bool", QueryColumnType::Bool},
    {"date", QueryColumnType::Date},
    {"datetime", QueryColumnType::DateTime},
}};

constexpr std::array<std::pair<std::string_view, TimePeriod>, 10> kTimePeriods{{
    {"yesterday", TimePeriod::Yesterday},
    {"today", TimePeriod::Today},
    {"tomorrow", TimePeriod::Tomorrow},
    {"last7Days", TimePeriod::Last7Days},
    {"lastWeek", TimePeriod::LastWeek},
    {"thisWeek", TimePeriod::ThisWeek},
    {"nextWeek", TimePeriod::NextWeek},
    {"lastMonth", TimePeriod::LastMonth},
    {"thisMonth", TimePeriod::ThisMonth},
    {"nextMonth", TimePeriod::NextMonth},
}};

constexpr std::array<std::pair<std::string_view, QueryAggregation>, 8> kQueryAggregations{{
    {"count", QueryAggregation::Count},
    {"count_distinct", QueryAggregation::CountDistinct},
    {"sum", QueryAggregation::Sum},
    {"average", QueryAggregation::Average},
    {"min", QueryAggregation::Min},
    {"max", QueryAggregation::Max},
    {"first", QueryAggregation::First},
    {"last", QueryAggregation::Last},
}};

constexpr std::array<std::pair<std::string_view, JoinKind>, 5> kJoinKinds{{
    {"inner", JoinKind::Inner},
    {"left", JoinKind::Left},
    {"right", JoinKind::Right},
    {"full", JoinKind::Full},
    {"anti", JoinKind::Anti},
}};

}  // namespace

PlanRollup plan_rollup_from_name(std::string_view name) {
    return find_name(kPlanRollups, name).value_or(PlanRollup::Sum);
}

std::optional<QueryColumnType> query_column_type_from_name(std::string_view name) {
    return find_name(kQueryColumnTypes, name);
}

TimePeriod time_period_from_name(std::string_view name) {
    return find_name(kTimePeriods, name).value_or(TimePeriod::Today);
}

std::optional<QueryAggregation> query_aggregation_from_name(std::string_view name) {
    return find_name(kQueryAggregations, name);
}

std::optional<JoinKind> join_kind_from_name(std::string_view name) {
    return find_name(kJoinKinds, name);
}

}  // namespace zorv::sheet
