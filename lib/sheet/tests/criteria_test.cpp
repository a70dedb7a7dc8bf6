// Criteria: operators, typed-input reading of the criteria text, the
// wildcard matcher and its step limit, and the COUNTIF/SUMIF/AVERAGEIF step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/criteria.h"
#include "sheet/value/eval_state.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::TestSource;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view t) { return Value::text(t); }

struct MatchCase {
    Value criteria;
    Value candidate;
    bool expected;
};

TEST(Criteria, MatchTable) {
    const std::vector<MatchCase> cases = {
        {num(5), num(5), true},
        {txt("5"), num(5), true},
        {num(5), txt("5"), true},          // a text cell that reads as 5, with =
        {txt("<>5"), txt("5"), false},
        {txt("<6"), txt("5"), false},      // a text never compares with a number by <
        {txt(">=10"), num(10), true},
        {txt(">=10"), num(11), true},
        {txt(">=10"), num(9), false},
        {txt(">=10"), txt("11"), false},
        {txt("<>5"), num(4), true},
        {txt("<>5"), num(5), false},
        {txt("<>5"), Value{}, true},
        {txt("<>5"), txt("a"), true},
        {txt("="), Value{}, true},
        {txt("="), txt(""), true},
        {txt("="), num(0), false},
        {txt("<>"), num(0), true},
        {txt("<>"), Value{}, false},
        {txt(""), Value{}, true},
        {txt(""), txt("a"), false},
        {txt("a*"), txt("Apple"), true},
        {txt("a*"), txt("a"), true},
        {txt("a*"), txt("banana"), false},
        {txt("a?c"), txt("abc"), true},
        {txt("a?c"), txt("ac"), false},
        {txt("~*"), txt("*"), true},
        {txt("~*"), txt("a"), false},
        {txt("*"), txt(""), true},
        {txt("*"), num(1), false},
        {txt("<>a*"), num(1), true},
        {txt("<b"), txt("Apple"), true},
        {txt("<b"), txt("b"), false},
        {txt("<b"), txt("B"), false},
        {txt("<a*"), txt("a*"), false},     // no pattern for <: compares with the text a*
        {txt("<a*"), txt("a"), true},
        {txt("TRUE"), Value::boolean(true), true},
        {txt("TRUE"), txt("TRUE"), false},
        {txt("ÄB*"), txt("äbc"), true},     // Unicode lower case
        {Value::error(CellError::Na), Value::error(CellError::Na), false},
        {txt("10%"), num(0.1), true},
    };
    const NumberLocale locale = number_locale_dot();
    for (const MatchCase& c : cases) {
        Criteria parsed = criteria_parse(c.criteria, locale);
        EXPECT_EQ(criteria_match(parsed, c.candidate), c.expected)
            << value_debug(c.criteria) << " vs " << value_debug(c.candidate);
    }
}

TEST(Criteria, HostilePatternIsBounded) {
    // Many stars against a long text that never matches: the step limit ends
    // the match (no match) instead of running for ages.
    std::string pattern(40, '*');
    pattern += "b";
    for (int i = 0; i < 30; ++i) pattern += "*a";
    pattern += "c";
    std::string text(100000, 'a');
    Criteria c = criteria_parse(Value::text(pattern), number_locale_dot());
    ASSERT_TRUE(c.pattern.has_value());
    EXPECT_FALSE(criteria_match(c, Value::text(text)));
    EXPECT_TRUE(wildcard_match(U"*b*a~?c", "xbaaa?c"));
    EXPECT_FALSE(wildcard_match(U"*b*a~?c", "xbaaaxc"));
}

TEST(Criteria, AccumulateCountsSumsAndAverages) {
    TestSource src;
    src.set_number("B1", 2);
    src.set_text("B2", "t");
    src.set_number("B3", 4);
    const Criteria gt1 = criteria_parse(Value::text(">1"), number_locale_dot());
    // COUNTIF over 1, a text and 3 with >1 counts 1.
    CriteriaAccumulator count{&gt1, CriteriaMode::Count};
    criteria_accumulate(count, 0, 0, num(1));
    criteria_accumulate(count, 1, 0, txt("x"));
    criteria_accumulate(count, 2, 0, num(3));
    EXPECT_EQ(count.count, 1u);
    // AVERAGEIF whose matching cells in the sum range hold 2, a text and 4.
    const Criteria all = criteria_parse(Value::text("<>"), number_locale_dot());
    CriteriaAccumulator avg{&all, CriteriaMode::Average};
    avg.sum_source = &src;
    avg.sum_first_col = 1;
    for (std::uint32_t r = 0; r < 3; ++r) criteria_accumulate(avg, r, 0, num(1));
    EXPECT_EQ(avg.count, 2u);
    EXPECT_DOUBLE_EQ(avg.sum / static_cast<double>(avg.count), 3.0);
    // SUMIF counts a matching text but adds only numbers.
    CriteriaAccumulator sum{&all, CriteriaMode::Sum};
    criteria_accumulate(sum, 0, 0, num(5));
    criteria_accumulate(sum, 0, 0, txt("9"));
    EXPECT_EQ(sum.count, 2u);
    EXPECT_DOUBLE_EQ(sum.sum, 5.0);
}

}  // namespace
}  // namespace zorv::sheet
