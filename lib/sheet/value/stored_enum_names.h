// Five one-byte enumerations that files store by name: plan rollups, query
// column types, conditional-format date periods, query aggregations and
// joins. Names compare byte for byte; each reader has its own answer for a
// name it does not know (a fallback value or nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv::sheet {

// How a custom column of a project plan summarises its tasks ("rollup").
enum class PlanRollup : std::uint8_t { None = 0, Sum = 1, Avg = 2, Max = 3, Min = 4 };

// The type of a column in a data-import query step ("type").
enum class QueryColumnType : std::uint8_t {
    Any = 0,
    Text = 1,
    Number = 2,
    Integer = 3,
    Bool = 4,
    Date = 5,
    DateTime = 6,
};

// The date period of a conditional-format rule ("timePeriod").
enum class TimePeriod : std::uint8_t {
    Yesterday = 0,
    Today = 1,
    Tomorrow = 2,
    Last7Days = 3,
    LastWeek = 4,
    ThisWeek = 5,
    NextWeek = 6,
    LastMonth = 7,
    ThisMonth = 8,
    NextMonth = 9,
};

// The aggregation of one output column of a query's group step ("func").
enum class QueryAggregation : std::uint8_t {
    Count = 0,
    CountDistinct = 1,
    Sum = 2,
    Average = 3,
    Min = 4,
    Max = 5,
    First = 6,
    Last = 7,
};

// The join of a query's merge step ("join").
enum class JoinKind : std::uint8_t { Inner = 0, Left = 1, Right = 2, Full = 3, Anti = 4 };

// An unknown name gives Sum.
PlanRollup plan_rollup_from_name(std::string_view name);
// An unknown name gives nothing.
std::optional<QueryColumnType> query_column_type_from_name(std::string_view name);
// An unknown name gives Today.
TimePeriod time_period_from_name(std::string_view name);
// An unknown name gives nothing.
std::optional<QueryAggregation> query_aggregation_from_name(std::string_view name);
// An unknown name gives nothing.
std::optional<JoinKind> join_kind_from_name(std::string_view name);

}  // namespace zorv::sheet
