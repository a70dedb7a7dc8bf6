// Evaluation of the QUERY language's expressions over rows of a data matrix.
// Its rules are not those of worksheet formulas: most type mismatches give
// Empty instead of an error, text comparisons are case-sensitive, and the
// pattern operators use linear-time regular expressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

enum class QueryBinaryOp : std::uint8_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    Remainder = 4,
    Equal = 5,
    NotEqual = 6,
    Less = 7,
    LessOrEqual = 8,
    Greater = 9,
    GreaterOrEqual = 10,
    And = 11,
    Or = 12,
    Contains = 13,
    StartsWith = 14,
    EndsWith = 15,
    Matches = 16,
    Like = 17,
};

enum class QueryAggregateKind : std::uint8_t { Sum = 0, Avg = 1, Count = 2, Min = 3, Max = 4 };

struct QueryExpr;
using QueryExprPtr = std::shared_ptr<const QueryExpr>;

namespace query_expr {
struct Column {
    std::size_t index = 0;  // column of the data, from 0
};
struct Literal {
    Value value;
};
struct Negate {
    QueryExprPtr operand;
};
struct Not {
    QueryExprPtr operand;
};
struct Binary {
    QueryBinaryOp op = QueryBinaryOp::Add;
    QueryExprPtr left;
    QueryExprPtr right;
};
struct IsNull {
    QueryExprPtr operand;
    bool is_null = true;  // false: the is-not-null test
};
struct Aggregate {
    QueryAggregateKind kind = QueryAggregateKind::Sum;
    QueryExprPtr operand;
};
struct Call {
    std::string name;  // lowercase
    std::vector<QueryExprPtr> args;
};
}  // namespace query_expr

struct QueryExpr {
    std::variant<query_expr::Column, query_expr::Literal, query_expr::Negate, query_expr::Not,
                 query_expr::Binary, query_expr::IsNull, query_expr::Aggregate, query_expr::Call>
        node;
};

// The aggregate kind of "sum", "avg", "count", "min" or "max"; nothing else.
std::optional<QueryAggregateKind> query_aggregate_from_name(std::string_view name);

// The value of `expr` for a group of rows of `data` (row indices; one row
// when rows are taken one by one). A column reads the group's first row.
Value query_expr_eval(const QueryExpr& expr, const Matrix& data, std::span<const std::size_t> group);

// Checks the pattern of a "matches" (is_like false: a regular expression) or
// "like" ("%" and "_" wildcards) operator. Evaluation treats a bad pattern as
// matching nothing; the query's parser reports this error for the patterns
// written in the query.
Status query_pattern_check(std::string_view pattern, bool is_like);

}  // namespace zorv::sheet
