// The formula evaluator over an in-memory source: literals, references,
// operators, names, array constants, the reference operators and the
// runaway guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::show;
using testing::expect_cases;
using testing::TestSource;

using Case = testing::FormulaCase;

TEST(Evaluator, LiteralsOperatorsAndEmptyCells) {
    TestSource src;
    src.set_text("B1", "abc");
    expect_cases(src, {
                          {"=A1", "0"},                     // an empty cell alone reads as 0
                          {"=A1&\"\"", "\"\""},             // operands read the stored Empty
                          {"=A1=0", "TRUE"},
                          {"=A1=\"\"", "TRUE"},
                          {"=+\"x\"", "\"x\""},             // unary plus converts nothing
                          {"=-\"x\"", "#VALUE!"},
                          {"=-B1", "#VALUE!"},
                          {"=50%", "0.5"},
                          {"={1,2}%", "{0.01,0.02}"},
                          {"=1/0", "#DIV/0!"},
                          {"=2^10", "1024"},
                          {"={1,2;3,4}", "{1,2;3,4}"},
                          {"={5}", "5"},
                          {"={1,2}+10", "{11,12}"},
                          {"=-{1,-2}", "{-1,2}"},
                          {"=-0", "0"},
                          {"=\"a\"&1", "\"a1\""},
                      });
}

TEST(Evaluator, ReferencesAndReferenceOperators) {
    TestSource src({"Sheet1", "Data"});
    src.set_number("A1", 1);
    src.set_number("A2", 2);
    src.set_number("B2", 5);
    src.set_number("A100", 9);
    src.set_number("C3", 7, 1);
    expect_cases(src, {
                          {"=Sheet9!A1", "#REF!"},
                          {"=Data!C3", "7"},
                          {"=data!C3", "7"},
                          {"=A1:B2 C3:D4", "#NULL!"},
                          {"=A1:B2 B2:C3", "5"},
                          {"=(A1,B1)", "#VALUE!"},
                          {"=A1:A2", "{1;2}"},
                          {"=Data!A1:A2 A1:A2", "#VALUE!"},  // different sheets
                      });
    // A whole column is clipped to the used rows.
    Value col = eval_at(src, "=A:A");
    ASSERT_TRUE(col.is_array());
    EXPECT_EQ(col.as_array()->rows, 100u);
    EXPECT_EQ(col.as_array()->cols, 1u);
}

TEST(Evaluator, ImplicitIntersectionUsesTheFormulaRowOrColumn) {
    TestSource src;
    src.set_number("A1", 1);
    src.set_number("A2", 2);
    src.set_number("A3", 3);
    EXPECT_EQ(show(eval_at(src, "=@A1:A3", 0, 1, 3)), "2");   // formula in D2
    EXPECT_EQ(show(eval_at(src, "=@A1:A3", 0, 9, 3)), "#VALUE!");
    EXPECT_EQ(show(eval_at(src, "=@A1:B3", 0, 1, 3)), "#VALUE!");
}

TEST(Evaluator, LargeRangesAsValues) {
    TestSource src;
    src.set_number("A1", 1);
    src.set_number("BXY2001", 1);
    // 2,000 x 2,001 cells exceed the 4,000,000 cells one array may hold,
    // while functions still read such a range in place.
    EXPECT_EQ(show(eval_at(src, "=A1:BXY2000")), "#NUM!");
    EXPECT_EQ(show(eval_at(src, "=SUM(1,A1:BXY2001)")), "3");
    // Ranges of more than 1,000,000 cells are clipped to the used area first.
    TestSource small;
    small.set_number("B2", 4);
    Value clipped = eval_at(small, "=A1:ZZ100000");
    ASSERT_TRUE(clipped.is_array());
    EXPECT_EQ(show(clipped), "{<empty>,<empty>;<empty>,4}");
}

TEST(Evaluator, FunctionNamesAsValuesAndUnknownCalls) {
    TestSource src;
    EXPECT_TRUE(eval_at(src, "=SUM").is_lambda());
    for (const char* f : {"=LET", "=LAMBDA", "=NoSuchThing"})
        EXPECT_EQ(show(eval_at(src, f)), "#NAME?") << f;
    EXPECT_EQ(show(eval_at(src, "=Foo(1)")), "#NAME?");
    src.set_macro("Foo", [](std::span<const Value> args) { return Value::number(static_cast<double>(args.size()) * 10); });
    EXPECT_EQ(show(eval_at(src, "=Foo(1,2)")), "20");
}

TEST(Evaluator, DefinedNames) {
    TestSource src;
    src.set_number("B5", 42);
    src.set_number("A1", 3);
    src.define_name("Rel", "A1");
    src.define_name("Self", "Self+1");
    src.define_name("Three", "1+2");
    src.define_name("Block", "$A$1:$A$2");
    EXPECT_EQ(show(eval_at(src, "=Rel", 0, 4, 1)), "42");  // in B5 the relative A1 means B5
    EXPECT_EQ(show(eval_at(src, "=Rel", 0, 0, 0)), "3");
    EXPECT_EQ(show(eval_at(src, "=Self")), "#NAME?");        // stops once 64 names are nested
    EXPECT_EQ(show(eval_at(src, "=Three*2")), "6");
    EXPECT_EQ(show(eval_at(src, "=SUM(Block)")), "3");
    // A defined name does not see the LET names of the formula using it.
    src.define_name("UsesX", "x");
    EXPECT_EQ(show(eval_at(src, "=LET(x,1,UsesX)")), "#NAME?");
}

TEST(Evaluator, ExternalReferencesAndSpills) {
    TestSource src;
    src.set_external("1", "Sheet1", CellRange::cell(0, 0), Value::number(12));
    src.set_external("1", "Sheet1", CellRange::cell(1, 0), Value{});
    EXPECT_EQ(show(eval_at(src, "=[1]Sheet1!A1")), "12");
    EXPECT_EQ(show(eval_at(src, "=[1]Sheet1!A2")), "0");
    src.set_number("C1", 1);
    src.set_number("C2", 2);
    src.set_spill(0, 0, 2, CellRange{0, 2, 1, 2});
    EXPECT_EQ(show(eval_at(src, "=C1#")), "{1;2}");
    EXPECT_EQ(show(eval_at(src, "=D1#")), "#REF!");
}

TEST(Evaluator, RunawayRecursionStops) {
    TestSource src;
    // Through a defined name the nesting limit of names ends it.
    src.define_name("Loop", "LAMBDA(n, Loop(n+1))");
    EXPECT_EQ(show(eval_at(src, "=Loop(1)")), "#NAME?");
    // A lambda handed to itself recurses until the lambda depth or the
    // stack guard trips.
    EXPECT_EQ(show(eval_at(src, "=LET(f, LAMBDA(g, n, g(g, n+1)), f(f, 1))")), "#NUM!");
}

TEST(Evaluator, DeepTreesEndWithoutCrash) {
    // Deeper than the parser allows, as trees built by code may be: the stack
    // guard ends the evaluation with #NUM! (or it completes), never a crash.
    TestSource src;
    FormulaExpr expr = expr_number(1);
    for (int i = 0; i < 5000; ++i) expr = expr_unary(UnaryOp::Neg, expr_paren(std::move(expr)));
    EvalScopeGuard scope(&src, 0, 0, 0, number_locale_dot(), false);
    EvalContext ctx = make_eval_context(src, 0, 0, 0, number_locale_dot());
    std::string result = show(eval_formula_expr(ctx, expr));
    EXPECT_TRUE(result == "1" || result == "#NUM!") << result;
    // Calls nested thousands deep are stopped by the guard the same way.
    FormulaExpr calls = expr_number(1);
    for (int i = 0; i < 5000; ++i) calls = expr_call(fn::Sum, [&] {
        std::vector<FormulaExpr> args;
        args.push_back(std::move(calls));
        return args;
    }());
    result = show(eval_formula_expr(ctx, calls));
    EXPECT_TRUE(result == "1" || result == "#NUM!") << result;
}

TEST(Evaluator, LongOperatorChainsGiveTheirValue) {
    // The parser accepts 2,048 terms joined by an operator; such a chain leans
    // left as deep as it is long, and must still be evaluated.
    TestSource src;
    src.set_number("A1", 1);
    auto chain = [](const std::string& term, const std::string& op, int count) {
        std::string text = "=" + term;
        for (int i = 1; i < count; ++i) text += op + term;
        return text;
    };
    std::string ab;
    for (int i = 0; i < 2048; ++i) ab += "ab";
    const std::string thousand = chain("1", "+", 1000).substr(1);
    const std::pair<std::string, std::string> cases[] = {
        {chain("1", "+", 2048), "2048"},
        {chain("A1", "+", 2048), "2048"},
        {chain("1", "-", 2048), "-2046"},
        {chain("2", "*", 11), "2048"},
        {chain("(1+1)", "*", 10), "1024"},
        {chain("\"ab\"", "&", 2048), "\"" + ab + "\""},
        {chain("{1,2}", "+", 1000), "{1000,2000}"},
        {chain("1", "=", 3), "FALSE"},  // (1=1)=1: TRUE=1 is FALSE
        {"=" + thousand + "+1/0+" + thousand, "#DIV/0!"},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(show(eval_at(src, formula)), expected) << formula.substr(0, 20);
}

TEST(Evaluator, ExhaustedBudgetGivesNum) {
    TestSource src;
    src.set_number("A1", 1);
    PresetEvalLimits preset(0, std::chrono::seconds(0));
    EXPECT_EQ(show(eval_at(src, "=1+1")), "#NUM!");
}

TEST(Evaluator, TimeLimitStopsLongEvaluation) {
    TestSource src;
    for (int r = 1; r <= 10; ++r) src.set_number("A" + std::to_string(r), r);
    // A start time 31 s in the past: the next large charge empties the budget.
    PresetEvalLimits preset(kEvalStepBudget, std::chrono::seconds(31));
    EXPECT_EQ(show(eval_at(src, "=SUM(A1:A10)")), "55");  // small charges never read the clock
    EXPECT_EQ(show(eval_at(src, "=SUM(A1:A5000*0)")), "#NUM!");
}

}  // namespace
}  // namespace zorv::sheet
