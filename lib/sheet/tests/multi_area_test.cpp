// Multi-area arguments (3-D references and unions) and MATCH of a whole
// array of lookup values through the hash index.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sheet/functions/multi_area.h"
#include "sheet/value/eval_state.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::show;
using testing::TestSource;

using Case = testing::FormulaCase;

class MultiArea : public ::testing::Test {
protected:
    MultiArea() : src({"Sheet1", "Sheet2", "Sheet3", "Sheet4"}) {
        for (std::uint32_t s = 0; s < 4; ++s) src.set_number("A1", s + 1, s);
        src.set_text("B1", "a");
        src.set_text("B2", "B");
        src.set_text("B3", "c");
        src.set_number("C1", 2);
        src.set_number("C2", 1);
        src.set_number("C3", 1);
        src.set_text("D1", "x");
        src.set_text("E1", "banana");
    }
    void expect_cases(const std::vector<Case>& cases) { testing::expect_cases(src, cases); }
    TestSource src;
};

TEST_F(MultiArea, ThreeDimensionalReferences) {
    expect_cases({
        {"=SUM(Sheet1:Sheet3!A1)", "6"},
        {"=SUM(Sheet3:Sheet1!A1)", "6"},        // whichever name comes first
        {"=SUM(Sheet1:Sheet9!A1)", "#REF!"},
        {"=COUNT(Sheet2:Sheet4!A1,5)", "4"},
        {"=MAX(Sheet1:Sheet4!A1)", "4"},
        {"=AND(Sheet1:Sheet2!A1)", "TRUE"},
        {"=COUNTBLANK(Sheet1:Sheet4!A1:A2)", "4"},  // others get one gathered column
    });
}

TEST_F(MultiArea, Unions) {
    expect_cases({
        {"=SUM((A1,C1:C3))", "5"},
        {"=COUNT((A1,B1,C1))", "2"},
        {"=SUM((A1,Nowhere!A1))", "#REF!"},
        {"=COUNTBLANK((A1,A2))", "1"},   // not a 3-D function: one gathered 2x1 array
        {"=AREAS((A1,B1,C1))", "3"},
        {"=AREAS(Sheet1:Sheet4!A1)", "4"},
        {"=INDEX((A1:B2,D1:E2),1,1,3)", "#REF!"},
        {"=INDEX((A1:B2,D1:E2),1,1,0)", "#REF!"},
        {"=MATCH({\"b\",\"x\"},B1:B3,0)", "{2,#N/A}"},  // the index path from a formula
    });
}

TEST_F(MultiArea, MatchArrayIndex) {
    EvalScopeGuard scope(&src, 0, 0, 0, number_locale_dot(), false);
    EvalContext ctx = make_eval_context(src, 0, 0, 0, number_locale_dot());
    auto run = [&](std::string_view formula) {
        FormulaExpr expr = testing::parse_or_fail(formula);
        const auto& call = std::get<ExprCall>(expr.node);
        std::vector<const FormulaExpr*> args;
        for (const FormulaExpr& a : call.args) args.push_back(&a);
        std::optional<Value> v = match_array_index(ctx, args);
        return v ? show(*v) : std::string("<dispatch>");
    };
    EXPECT_EQ(run("=MATCH({\"b\",\"x\"},B1:B3,0)"), "{2,#N/A}");
    EXPECT_EQ(run("=MATCH({1;2},C1:C3,0)"), "{2;1}");
    EXPECT_EQ(run("=MATCH({\"b*\",\"?\"},B1:B3,0)"), "{2,1}");
    EXPECT_EQ(run("=MATCH({1,#DIV/0!},C1:C3,0)"), "{2,#DIV/0!}");
    EXPECT_EQ(run("=MATCH(D2:E2,C1:C4,0)"), "{4,4}");             // Empty: the first empty cell
    EXPECT_EQ(run("=MATCH({1,2},{2,1,1},0)"), "{2,1}");
    EXPECT_EQ(run("=MATCH(1,C1:C3,0)"), "<dispatch>");            // not an array of lookups
    EXPECT_EQ(run("=MATCH({1,2},C1:C3,1)"), "<dispatch>");        // not exact mode
    EXPECT_EQ(run("=MATCH({1,2},B1:C3,0)"), "<dispatch>");        // not one row or column
}

TEST(LookupKey, NumbersTextsAndBooleans) {
    EXPECT_EQ(lookup_key(Value::number(0.0)), lookup_key(Value::number(-0.0)));
    EXPECT_FALSE(lookup_key(Value::number(std::nan(""))).has_value());
    EXPECT_EQ(lookup_key(Value::text("ABC")), lookup_key(Value::text("abc")));
    EXPECT_NE(lookup_key(Value::text("1")), lookup_key(Value::number(1)));
    EXPECT_NE(lookup_key(Value::boolean(true)), lookup_key(Value::number(1)));
    EXPECT_FALSE(lookup_key(Value{}).has_value());
    EXPECT_FALSE(lookup_key(Value::error(CellError::Na)).has_value());
}

}  // namespace
}  // namespace zorv::sheet
