// The stored names of the small enumerations: every table entry reads back,
// names compare exactly, and each reader's answer for an unknown name.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "sheet/value/stored_enum_names.h"

namespace zorv::sheet {
namespace {

TEST(StoredEnumNames, PlanRollupFallsBackToSum) {
    struct Case {
        std::string_view name;
        PlanRollup expected;
    };
    const std::vector<Case> cases = {
        {"none", PlanRollup::None}, {"sum", PlanRollup::Sum},   {"avg", PlanRollup::Avg},
        {"max", PlanRollup::Max},   {"min", PlanRollup::Min},   {"Sum", PlanRollup::Sum},
        {"SUM", PlanRollup::Sum},   {"average", PlanRollup::Sum}, {"None", PlanRollup::Sum},
        {"", PlanRollup::Sum},      {"min ", PlanRollup::Sum},
    };
    for (const Case& c : cases) EXPECT_EQ(plan_rollup_from_name(c.name), c.expected) << c.name;
}

TEST(StoredEnumNames, TimePeriodFallsBackToToday) {
    struct Case {
        std::string_view name;
        TimePeriod expected;
    };
    const std::vector<Case> cases = {
        {"yesterday", TimePeriod::Yesterday}, {"today", TimePeriod::Today},
        {"tomorrow", TimePeriod::Tomorrow},   {"last7Days", TimePeriod::Last7Days},
        {"lastWeek", TimePeriod::LastWeek},   {"thisWeek", TimePeriod::ThisWeek},
        {"nextWeek", TimePeriod::NextWeek},   {"lastMonth", TimePeriod::LastMonth},
        {"thisMonth", TimePeriod::ThisMonth}, {"nextMonth", TimePeriod::NextMonth},
        {"last30Days", TimePeriod::Today},    {"", TimePeriod::Today},
        {"Yesterday", TimePeriod::Today},     {"last7days", TimePeriod::Today},
    };
    for (const Case& c : cases) EXPECT_EQ(time_period_from_name(c.name), c.expected) << c.name;
}

TEST(StoredEnumNames, QueryColumnTypes) {
    struct Case {
        std::string_view name;
        std::optional<QueryColumnType> expected;
    };
    const std::vector<Case> cases = {
        {"any", QueryColumnType::Any},         {"text", QueryColumnType::Text},
        {"number", QueryColumnType::Number},   {"integer", QueryColumnType::Integer},
        {"bool", QueryColumnType::Bool},       {"date", QueryColumnType::Date},
        {"datetime", QueryColumnType::DateTime}, {"int", std::nullopt},
        {"Text", std::nullopt},                {"", std::nullopt},
        {"dateTime", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(query_column_type_from_name(c.name), c.expected) << c.name;
    EXPECT_EQ(static_cast<int>(*query_column_type_from_name("integer")), 3);
}

TEST(StoredEnumNames, QueryAggregations) {
    struct Case {
        std::string_view name;
        std::optional<QueryAggregation> expected;
    };
    const std::vector<Case> cases = {
        {"count", QueryAggregation::Count},   {"count_distinct", QueryAggregation::CountDistinct},
        {"sum", QueryAggregation::Sum},       {"average", QueryAggregation::Average},
        {"min", QueryAggregation::Min},       {"max", QueryAggregation::Max},
        {"first", QueryAggregation::First},   {"last", QueryAggregation::Last},
        {"countDistinct", std::nullopt},      {"avg", std::nullopt},
        {"COUNT", std::nullopt},              {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(query_aggregation_from_name(c.name), c.expected) << c.name;
    EXPECT_EQ(static_cast<int>(*query_aggregation_from_name("count_distinct")), 1);
}

TEST(StoredEnumNames, JoinKinds) {
    struct Case {
        std::string_view name;
        std::optional<JoinKind> expected;
    };
    const std::vector<Case> cases = {
        {"inner", JoinKind::Inner}, {"left", JoinKind::Left},  {"right", JoinKind::Right},
        {"full", JoinKind::Full},   {"anti", JoinKind::Anti},  {"outer", std::nullopt},
        {"Full", std::nullopt},     {"", std::nullopt},        {"fullx", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(join_kind_from_name(c.name), c.expected) << c.name;
    EXPECT_EQ(static_cast<int>(*join_kind_from_name("full")), 3);
}

}  // namespace
}  // namespace zorv::sheet
