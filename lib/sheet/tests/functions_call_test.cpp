// Function calls: LET and LAMBDA, lambda calls, array lifting, the dispatch
// chain, the argument masks and the argument helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/args.h"
#include "sheet/functions/call.h"
#include "sheet/functions/dispatch.h"
#include "sheet/value/eval_state.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::parse_or_fail;
using testing::show;
using testing::expect_cases;
using testing::TestSource;

using Case = testing::FormulaCase;

TEST(FunctionCall, LetBindsValuesAndReferences) {
    TestSource src;
    src.set_number("A1", 1);
    src.set_number("A3", 3);
    expect_cases(src, {
                          {"=LET(x,1,x+1)", "2"},
                          {"=LET(x,1,y,x+1,y*2)", "4"},
                          {"=LET(x,1)", "#VALUE!"},
                          {"=LET(1,2,3)", "#VALUE!"},
                          {"=LET(x,1,x,x+5,x)", "6"},              // a later pair shadows
                          {"=LET(r,A1:A3,COUNTBLANK(r))", "1"},    // r stands for the reference
                          {"=LET(r,A1:A3,SUM(r))", "4"},
                          {"=LET(x,,ISBLANK(x))", "TRUE"},         // an omitted value binds omitted
                          {"=LET(X,2,x*3)", "6"},                  // names ignore ASCII case
                      });
}

TEST(FunctionCall, LambdaValuesAndCalls) {
    TestSource src;
    expect_cases(src, {
                          {"=LET(f,LAMBDA(x,x*2),f(3))", "6"},
                          {"=LAMBDA(x,x,1)", "#VALUE!"},            // duplicate parameter
                          {"=LAMBDA(x,X,1)", "#VALUE!"},
                          {"=LAMBDA()", "#VALUE!"},
                          {"=LAMBDA(1,2)", "#VALUE!"},
                          {"=LET(f,LAMBDA(a,b,a+b),f(1,2,3))", "#VALUE!"},
                          {"=LET(f,LAMBDA(a,b,ISBLANK(b)),f(1))", "TRUE"},
                          {"=LET(a,5,f,LAMBDA(x,x+a),a,100,f(1))", "6"},  // captured when made
                          {"=LET(f,SUM,f(1,2,3))", "6"},           // a function name as a lambda
                          {"=LET(f,LAMBDA(x,x),y,7,f(y))", "7"},
                          {"=LET(y,7,f,LAMBDA(x,y),f(1))", "7"},
                      });
    EXPECT_TRUE(eval_at(src, "=LAMBDA(x,x+1)").is_lambda());
}

TEST(FunctionCall, ArrayLifting) {
    TestSource src;
    src.set_number("A1", 1);
    src.set_text("A2", "x");
    expect_cases(src, {
                          {"=NOT({TRUE,FALSE})", "{FALSE,TRUE}"},
                          {"=IF({TRUE,FALSE,TRUE},{1;2;3},0)", "{1,0,1;2,0,2;3,0,3}"},
                          {"=IF({TRUE;TRUE},{1;2;3})", "{1;2;#N/A}"},
                          {"=ISNUMBER(A1:A3)", "{TRUE;FALSE;FALSE}"},
                          {"=IF({1,0},\"a\",1/0)", "{\"a\",#DIV/0!}"},   // errors stay in their cell
                          {"=SUM({1,2},3)", "6"},                    // array positions are never lifted
                      });
}

TEST(FunctionCall, DispatchChainAndArgumentCounts) {
    TestSource src;
    expect_cases(src, {
                          {"=COUNTBLANK()", "#VALUE!"},
                          {"=COUNTBLANK(1,2)", "#VALUE!"},
                          {"=NOT()", "#VALUE!"},
                          {"=IF()", "#VALUE!"},
                          {"=IF(TRUE,1,1/0)", "1"},
                          {"=BESSELJ(1,0)", "#CALC!"},       // families not built yet fail clearly
                          {"=SINH(1)", "#CALC!"},
                          {"=TO_PURE_NUMBER(1)", "#CALC!"},
                      });
    // Ids that no group claims end as #NAME?.
    EvalScopeGuard scope(&src, 0, 0, 0, number_locale_dot(), false);
    EvalContext ctx = make_eval_context(src, 0, 0, 0, number_locale_dot());
    for (FunctionId id : {fn::Let, fn::Lambda}) {
        FnResult r = builtin_dispatch(ctx, id, {});
        ASSERT_TRUE(std::holds_alternative<CellError>(r));
        EXPECT_EQ(std::get<CellError>(r), CellError::Name);
    }
    // A result of an early group passes the later ones unchanged.
    FnResult early = Value::number(7);
    FnResult passed = dispatch_info_eng(dispatch_securities(std::move(early), ctx, 104, {}), ctx, 104, {});
    EXPECT_EQ(show(fn_result_value(std::move(passed))), "7");
}

TEST(FunctionCall, ArrayParameterMasks) {
    struct MaskCase {
        const char* name;
        std::vector<std::size_t> takes;
        std::vector<std::size_t> lifts;
    };
    const std::vector<MaskCase> cases = {
        {"SUM", {0, 1, 63, 64, 200}, {}},
        {"IF", {}, {0, 1, 2}},
        {"ABS", {}, {0}},
        {"SUMIF", {0, 2}, {1}},
        {"SUMIFS", {0, 1, 3, 5}, {2, 4}},
        {"COUNTIFS", {0, 2, 4}, {1, 3}},
        {"CHOOSE", {1, 2, 63}, {0, 64}},
        {"TEXTJOIN", {2, 3}, {0, 1}},
        {"MATCH", {1}, {0, 2}},
        {"XLOOKUP", {1, 2}, {0, 3}},
    };
    for (const MaskCase& c : cases) {
        FunctionId id = function_id_from_name(c.name);
        for (std::size_t i : c.takes) EXPECT_TRUE(arg_takes_array(id, i)) << c.name << " " << i;
        for (std::size_t i : c.lifts) EXPECT_FALSE(arg_takes_array(id, i)) << c.name << " " << i;
    }
    EXPECT_EQ(function_ref_arg_mask(function_id_from_name("COUNTIF")), 1u);
}

// The helpers read the arguments of a parsed call.
class ArgHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        src.set_number("A1", 1);
        src.set_text("A2", "x");
        src.set_text("B1", " 12% ");
    }
    // The argument nodes of the call in `formula`.
    std::vector<const FormulaExpr*> args_of(std::string_view formula) {
        expr = parse_or_fail(formula);
        std::vector<const FormulaExpr*> out;
        if (const auto* call = expr.get_if<ExprCall>())
            for (const FormulaExpr& a : call->args) out.push_back(&a);
        return out;
    }
    TestSource src;
    FormulaExpr expr;
    EvalScopeGuard scope{&src, 0, 0, 3, number_locale_dot(), false};
    EvalContext ctx = make_eval_context(src, 0, 0, 3, number_locale_dot());
};

TEST_F(ArgHelpers, NumbersBooleansAndTexts) {
    auto args = args_of("=F(C1, B1, \"true\", \"Falso\", \"VERDADERO\", \"\", \"yes\", 0.5, , A2:A3)");
    EXPECT_EQ(eval_number_arg(ctx, *args[0]).value(), 0);     // an empty cell reads as 0
    EXPECT_EQ(show(eval_text_arg(ctx, *args[0]).to_value()), "\"\"");
    EXPECT_DOUBLE_EQ(eval_number_arg(ctx, *args[1]).value(), 0.12);
    EXPECT_TRUE(eval_bool_arg(ctx, *args[2]).value());
    EXPECT_FALSE(eval_bool_arg(ctx, *args[3]).value());
    EXPECT_TRUE(eval_bool_arg(ctx, *args[4]).value());
    EXPECT_EQ(eval_bool_arg(ctx, *args[5]).error(), CellError::Value);
    EXPECT_EQ(eval_bool_arg(ctx, *args[6]).error(), CellError::Value);
    EXPECT_TRUE(eval_bool_arg(ctx, *args[7]).value());
    EXPECT_EQ(opt_number_arg(ctx, args, 8, 9).value(), 9);   // an empty place takes the default
    EXPECT_EQ(opt_number_arg(ctx, args, 20, 9).value(), 9);  // so does a missing argument
    EXPECT_EQ(eval_number_arg(ctx, *args[6]).error(), CellError::Value);
    ctx.array_arg_seen = false;
    EXPECT_TRUE(eval_scalar_arg(ctx, *args[9]).is_error());
    EXPECT_TRUE(ctx.array_arg_seen);
    EXPECT_EQ(single_text_arg(ctx, std::span(args).subspan(0, 2)).error(), CellError::Value);
}

TEST_F(ArgHelpers, TransitionEvaluationReadsTextAsZero) {
    src.transition[0] = true;
    EXPECT_EQ(show(eval_at(src, "=SUM(1,\"abc\")")), "1");
    src.transition[0] = false;
    EXPECT_EQ(show(eval_at(src, "=SUM(1,\"abc\")")), "#VALUE!");
}

TEST_F(ArgHelpers, ForEachArgValueAndRanges) {
    auto args = args_of("=F(A1:A3, {1,2}, 5, Nowhere!A1, 7, A1:B2)");
    std::vector<std::string> seen;
    auto collect = [&](const Value& v, bool direct) { seen.push_back(show(v) + (direct ? "d" : "r")); };
    for_each_arg_value(ctx, *args[0], collect);
    for_each_arg_value(ctx, *args[1], collect);
    for_each_arg_value(ctx, *args[2], collect);
    for_each_arg_value(ctx, *args[3], collect);
    EXPECT_EQ(seen, (std::vector<std::string>{"1r", "\"x\"r", "1r", "2r", "5d", "#REF!d"}));

    CellResult<RangeArg> seven = eval_range_arg(ctx, *args[4]);
    ASSERT_TRUE(seven.ok());
    EXPECT_FALSE(seven.value().is_range());
    EXPECT_EQ(seven.value().height(), 1u);
    CellResult<RangeArg> block = eval_range_arg(ctx, *args[5]);
    ASSERT_TRUE(block.ok());
    EXPECT_TRUE(block.value().is_range());
    EXPECT_EQ(block.value().height() * block.value().width(), 4u);
    EXPECT_EQ(show(range_arg_element(block.value(), 2)), "\"x\"");  // row 1, column 0
    EXPECT_EQ(eval_range_arg(ctx, *args[3]).error(), CellError::Ref);
    EXPECT_EQ(eval_ref_arg(ctx, *args[4]).error(), CellError::Value);
}

TEST_F(ArgHelpers, ArgNumbersFollowTheSumRules) {
    src.set(std::string_view("C1"), Value::boolean(true));
    src.set_text("C2", "2");
    src.set(std::string_view("D1"), Value::error(CellError::Na));
    src.set(std::string_view("D2"), Value::error(CellError::Div0));
    auto args = args_of("=F(A1:A2, C1:C3, \"2\", \"x\", TRUE, D1:D2)");
    std::vector<std::pair<std::size_t, std::string>> cases = {{0, "1"}, {1, ""}, {2, "2"}, {4, "1"}};
    for (auto& [i, expected] : cases) {
        CellResult<std::vector<double>> xs = arg_numbers(ctx, *args[i]);
        ASSERT_TRUE(xs.ok()) << i;
        std::string text;
        for (double x : xs.value()) text += show(Value::number(x));
        EXPECT_EQ(text, expected) << i;
    }
    EXPECT_EQ(arg_numbers(ctx, *args[3]).error(), CellError::Value);
    EXPECT_EQ(arg_numbers(ctx, *args[5]).error(), CellError::Na);
}

}  // namespace
}  // namespace zorv::sheet
