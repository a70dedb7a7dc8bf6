// QUERY expressions over rows: arithmetic and comparisons with their
// type rules, the pattern operators (RE2, whole-text, case-sensitive),
// aggregates over groups and the scalar functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sheet/functions/query_expr.h"

namespace zorv::sheet {
namespace {

using Op = QueryBinaryOp;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view t) { return Value::text(t); }
Value boolean(bool b) { return Value::boolean(b); }

QueryExprPtr lit(Value v) { return std::make_shared<QueryExpr>(QueryExpr{query_expr::Literal{std::move(v)}}); }
QueryExprPtr col(std::size_t i) { return std::make_shared<QueryExpr>(QueryExpr{query_expr::Column{i}}); }
QueryExprPtr bin(Op op, QueryExprPtr l, QueryExprPtr r) {
    return std::make_shared<QueryExpr>(QueryExpr{query_expr::Binary{op, std::move(l), std::move(r)}});
}
QueryExprPtr agg(QueryAggregateKind kind, QueryExprPtr operand) {
    return std::make_shared<QueryExpr>(QueryExpr{query_expr::Aggregate{kind, std::move(operand)}});
}
QueryExprPtr call(std::string name, std::vector<QueryExprPtr> args) {
    return std::make_shared<QueryExpr>(QueryExpr{query_expr::Call{std::move(name), std::move(args)}});
}

Value eval(const QueryExprPtr& expr) {
    const Matrix data;
    return query_expr_eval(*expr, data, {});
}

std::string show(const Value& v) { return value_debug(v); }

struct BinaryCase {
    Op op;
    Value left;
    Value right;
    Value expected;
};

TEST(QueryExpr, BinaryOperatorTable) {
    const std::vector<BinaryCase> cases = {
        {Op::Add, num(2), num(3), num(5)},
        {Op::Add, num(2), txt("3"), Value{}},          // no coercion
        {Op::Subtract, num(2), num(3), num(-1)},
        {Op::Multiply, num(2), num(3), num(6)},
        {Op::Divide, num(1), num(0), Value{}},          // not an error
        {Op::Divide, num(1), num(4), num(0.25)},
        {Op::Remainder, num(7), num(3), num(1)},
        {Op::Remainder, num(-7), num(3), num(-1)},      // sign of the dividend
        {Op::Remainder, num(7), num(0), Value{}},
        {Op::Equal, txt("abc"), txt("ABC"), boolean(false)},
        {Op::Equal, txt("abc"), txt("abc"), boolean(true)},
        {Op::Less, txt("abc"), txt("abd"), boolean(true)},
        {Op::Less, txt("ab"), txt("abc"), boolean(true)},
        {Op::Greater, txt("b"), txt("abc"), boolean(true)},
        {Op::Equal, num(1), txt("1"), boolean(false)},
        {Op::NotEqual, num(1), txt("1"), boolean(false)},  // mixed kinds: FALSE under every operator
        {Op::Less, num(1), txt("1"), boolean(false)},
        {Op::GreaterOrEqual, num(1), txt("1"), boolean(false)},
        {Op::Less, boolean(false), boolean(true), boolean(true)},
        {Op::LessOrEqual, num(2), num(2), boolean(true)},
        {Op::Equal, num(NAN), num(NAN), boolean(false)},
        {Op::NotEqual, num(NAN), num(1), boolean(false)},
        {Op::And, boolean(true), boolean(true), boolean(true)},
        {Op::And, boolean(true), num(1), boolean(false)},
        {Op::Or, boolean(true), num(1), boolean(true)},
        {Op::Or, boolean(false), boolean(true), boolean(true)},
        {Op::Or, num(1), boolean(false), boolean(false)},
        {Op::Or, num(1), txt("x"), boolean(false)},
        {Op::Contains, txt("banana"), txt("nan"), boolean(true)},
        {Op::Contains, txt("banana"), txt("NAN"), boolean(false)},
        {Op::StartsWith, txt("banana"), txt("ban"), boolean(true)},
        {Op::EndsWith, txt("banana"), txt("na"), boolean(true)},
        {Op::EndsWith, txt("banana"), txt("ban"), boolean(false)},
        {Op::Contains, num(12), txt("1"), boolean(false)},
    };
    for (const BinaryCase& c : cases) {
        const Value got = eval(bin(c.op, lit(c.left), lit(c.right)));
        EXPECT_EQ(show(got), show(c.expected))
            << "op " << static_cast<int>(c.op) << " " << show(c.left) << " " << show(c.right);
    }
}

struct PatternCase {
    Op op;
    std::string_view text;
    std::string_view pattern;
    bool expected;
};

TEST(QueryExpr, PatternOperatorsMatchWholeText) {
    const std::vector<PatternCase> cases = {
        {Op::Like, "abc", "a%c", true},
        {Op::Like, "ac", "a%c", true},
        {Op::Like, "abd", "a%c", false},
        {Op::Like, "abc", "a_c", true},
        {Op::Like, "ac", "a_c", false},
        {Op::Like, "a.c", "a.c", true},        // a dot is literal
        {Op::Like, "abc", "a.c", false},
        {Op::Like, "a\nc", "a_c", true},       // "_" is any character, line breaks too
        {Op::Like, "ABC", "a%", false},        // case-sensitive
        {Op::Like, "a(b)+", "a(b)+", true},    // regex syntax is literal in like
        {Op::Like, "ñandú", "_and_", true},    // one character, not one byte
        {Op::Matches, "abc", "a.c", true},
        {Op::Matches, "abcd", "a.c", false},   // the whole text must match
        {Op::Matches, "xabc", "a.c", false},
        {Op::Matches, "b", "a|b", true},       // alternatives are anchored as one group
        {Op::Matches, "ab", "a|b", false},
        {Op::Matches, "ABC", "abc", false},
        {Op::Matches, "abc", "a(", false},     // a bad pattern matches nothing
        {Op::Matches, "a)|(b", "a)|(b", false},
        {Op::Matches, "abc", "", false},
        {Op::Matches, "", "", true},
    };
    for (const PatternCase& c : cases) {
        const Value got = eval(bin(c.op, lit(txt(c.text)), lit(txt(c.pattern))));
        EXPECT_EQ(show(got), show(boolean(c.expected)))
            << (c.op == Op::Like ? "like " : "matches ") << c.text << " / " << c.pattern;
    }
    // Non-texts never match.
    EXPECT_EQ(show(eval(bin(Op::Matches, lit(num(1)), lit(txt("1"))))), show(boolean(false)));
}

TEST(QueryExpr, HostilePatternRunsInLinearTime) {
    // A backtracking engine needs about 2^40 steps for this pair; RE2 answers
    // at once, so the test finishes instead of hanging.
    const std::string text(40, 'a');
    const Value got = eval(bin(Op::Matches, lit(txt(text + "!")), lit(txt("(a+)+$"))));
    EXPECT_EQ(show(got), show(boolean(false)));
    const Value nested = eval(bin(Op::Matches, lit(txt(text + "b")), lit(txt("(a|aa)*c"))));
    EXPECT_EQ(show(nested), show(boolean(false)));
}

TEST(QueryExpr, PatternCheckGivesClearError) {
    EXPECT_TRUE(query_pattern_check("a.c", false).ok());
    EXPECT_TRUE(query_pattern_check("a%c_", true).ok());
    const Status bad = query_pattern_check("a(", false);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.message().find("invalid pattern \"a(\" for matches: "), std::string::npos) << bad.message();
    EXPECT_NE(bad.message().find("missing )"), std::string::npos) << bad.message();
    // Back-references are not regular: refused instead of run.
    EXPECT_FALSE(query_pattern_check("(a)\\1", false).ok());
}

TEST(QueryExpr, AggregatesOverGroups) {
    const Matrix data = Matrix::from_data(
        4, 2, {num(2), txt("z"), txt("x"), num(3), num(4), num(5), Value{}, Value{}});
    const std::vector<std::size_t> all = {0, 1, 2, 3};
    struct Case {
        QueryAggregateKind kind;
        std::size_t column;
        std::vector<std::size_t> rows;
        Value expected;
    };
    const std::vector<Case> cases = {
        {QueryAggregateKind::Avg, 0, all, num(3)},       // 2, x, 4: the text is ignored
        {QueryAggregateKind::Count, 0, all, num(3)},     // Empty is dropped, the text counted
        {QueryAggregateKind::Sum, 0, all, num(6)},
        {QueryAggregateKind::Max, 1, {1, 0, 2}, num(5)},  // 3, z, 5
        {QueryAggregateKind::Max, 1, {0, 1}, txt("z")},   // z first, then 3 passed over
        {QueryAggregateKind::Min, 1, {1, 2}, num(3)},
        {QueryAggregateKind::Avg, 1, {0, 3}, Value{}},    // no numbers
        {QueryAggregateKind::Min, 0, {3}, Value{}},
        {QueryAggregateKind::Count, 0, {}, num(0)},
    };
    for (const Case& c : cases) {
        const Value got = query_expr_eval(*agg(c.kind, col(c.column)), data, c.rows);
        EXPECT_EQ(show(got), show(c.expected)) << "kind " << static_cast<int>(c.kind);
    }
    const Value empty_sum = query_expr_eval(*agg(QueryAggregateKind::Sum, col(1)), data, std::vector<std::size_t>{0});
    ASSERT_TRUE(empty_sum.is_number());
    EXPECT_TRUE(std::signbit(empty_sum.as_number()));  // starts from negative zero
    // A column outside an aggregate reads the group's first row.
    EXPECT_EQ(show(query_expr_eval(*col(1), data, all)), show(txt("z")));
    EXPECT_EQ(show(query_expr_eval(*col(1), data, {})), show(Value{}));
}

TEST(QueryExpr, ScalarFunctions) {
    struct Case {
        std::string name;
        std::vector<Value> args;
        Value expected;
    };
    const std::vector<Case> cases = {
        {"year", {num(45000)}, num(2023)},
        {"month", {num(45000)}, num(3)},
        {"day", {num(45000.9)}, num(15)},
        {"year", {num(0)}, num(1899)},
        {"day", {num(0)}, num(30)},
        {"month", {num(60)}, num(2)},          // plain calendar: serial 60 is 1900-02-28
        {"day", {num(60)}, num(28)},
        {"abs", {num(-2.5)}, num(2.5)},
        {"round", {num(2.5)}, num(3)},
        {"round", {num(-2.5)}, num(-3)},
        {"todate", {num(45000.75)}, num(45000)},
        {"todate", {num(-0.5)}, num(-1)},
        {"upper", {txt("straße")}, txt("STRASSE")},
        {"lower", {txt("ÁB")}, txt("áb")},
        {"upper", {num(1)}, Value{}},
        {"abs", {txt("1")}, Value{}},
        {"abs", {}, Value{}},
        {"sqrt", {num(4)}, Value{}},
        {"year", {num(1e300)}, Value{}},
        {"abs", {num(-1), txt("extra")}, num(1)},
    };
    for (const Case& c : cases) {
        std::vector<QueryExprPtr> args;
        for (const Value& v : c.args) args.push_back(lit(v));
        EXPECT_EQ(show(eval(call(c.name, args))), show(c.expected)) << c.name;
    }
}

TEST(QueryExpr, UnaryAndNullTests) {
    auto negate = [](Value v) {
        return std::make_shared<QueryExpr>(QueryExpr{query_expr::Negate{lit(std::move(v))}});
    };
    auto logical_not = [](Value v) {
        return std::make_shared<QueryExpr>(QueryExpr{query_expr::Not{lit(std::move(v))}});
    };
    auto is_null = [](Value v, bool flag) {
        return std::make_shared<QueryExpr>(QueryExpr{query_expr::IsNull{lit(std::move(v)), flag}});
    };
    EXPECT_EQ(show(eval(negate(num(2)))), show(num(-2)));
    EXPECT_EQ(show(eval(negate(txt("2")))), show(Value{}));
    EXPECT_EQ(show(eval(logical_not(boolean(false)))), show(boolean(true)));
    EXPECT_EQ(show(eval(logical_not(num(0)))), show(Value{}));
    EXPECT_EQ(show(eval(is_null(Value{}, true))), show(boolean(true)));
    EXPECT_EQ(show(eval(is_null(txt(""), true))), show(boolean(false)));
    EXPECT_EQ(show(eval(is_null(Value{}, false))), show(boolean(false)));
    EXPECT_EQ(query_aggregate_from_name("avg"), QueryAggregateKind::Avg);
    EXPECT_EQ(query_aggregate_from_name("average"), std::nullopt);
}

}  // namespace
}  // namespace zorv::sheet
