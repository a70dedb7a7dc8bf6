// Implicit intersection: the "@" the readers add to plain formulas from files,
// the writers' test for formulas that must become one-cell array formulas, and
// the argument modes both walks share.
#include "sheet/functions/implicit_intersection.h"

#include <gtest/gtest.h>

#include <string>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace zorv::sheet {
namespace {

FormulaExpr parse(const std::string& text) {
    ParseResult result = formula_from_text(text);
    EXPECT_TRUE(parse_ok(result)) << text << ": " << (parse_ok(result) ? "" : parse_error(result).msg);
    return parse_ok(result) ? parsed_expr(result) : expr_error(CellError::Ref);
}

std::string rewritten(const std::string& text) {
    return formula_display_text(expr_implicit_intersect(parse(text), ArgMode::SingleValue));
}

TEST(ImplicitIntersection, RewriteOfPlainFormulas) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        // Ranges and names where one value is wanted.
        {"=A1:A3*2", "=@A1:A3*2"},
        {"=A1:A3", "=@A1:A3"},
        // "@" would take the percent into its operand, so the call form.
        {"=-A1:A3%", "=-SINGLE(A1:A3)%"},
        {"=(A1:A3)&\"x\"", "=(@A1:A3)&\"x\""},
        {"=Sheet2!B1:B9+1", "=@Sheet2!B1:B9+1"},
        {"=A:A", "=@A:A"},
        {"=Rate*2", "=@Rate*2"},
        {"=@A1:A3*2", "=@A1:A3*2"},
        {"=A1+1", "=A1+1"},
        {"=1+{1,2}", "=1+{1,2}"},
        // Reference arguments and reference operators.
        {"=SUM(A1:A3)", "=SUM(A1:A3)"},
        {"=SUM(A1:A3*2)", "=SUM(@A1:A3*2)"},
        {"=A1:B2 A2:C2", "=@(A1:B2 A2:C2)"},
        {"=(A1:A2,B1:B2)", "=(A1:A2,B1:B2)"},
        {"=SUM(A1:B2 A2:C2)", "=SUM(A1:B2 A2:C2)"},
        {"=A1:INDEX(B1:B5,2)", "=@(A1:INDEX(B1:B5,2))"},
        // Array positions.
        {"=SUMPRODUCT(A1:A3*B1:B3)", "=SUMPRODUCT(A1:A3*B1:B3)"},
        {"=IF(A1:A3>0,1,0)", "=IF(@A1:A3>0,1,0)"},
        {"=SUMPRODUCT(IF(A1:A3>0,1,0))", "=SUMPRODUCT(IF(@A1:A3>0,1,0))"},
        {"=SUMPRODUCT(ABS(A1:A3))", "=SUMPRODUCT(ABS(A1:A3))"},
        {"=XLOOKUP(A1:A2,B1:B9,C1:C9)", "=XLOOKUP(@A1:A2,B1:B9,C1:C9)"},
        {"=XMATCH(A1,B1:B9)", "=XMATCH(A1,B1:B9)"},
        {"=MDETERM(A1:B2)", "=MDETERM(A1:B2)"},
        // Array-returning calls.
        {"=MMULT(A1:B2,C1:D2)", "=@MMULT(A1:B2,C1:D2)"},
        {"=TRANSPOSE(A1:A3)", "=@TRANSPOSE(A1:A3)"},
        {"=SUM(MMULT(A1:B2,C1:D2))", "=SUM(MMULT(A1:B2,C1:D2))"},
        {"=ROW(A1:A3)", "=@ROW(A1:A3)"},
        {"=COLUMN(A1:C1)", "=@COLUMN(A1:C1)"},
        {"=ROW(A1)", "=ROW(A1)"},
        {"=ROW()", "=ROW()"},
        {"=ROW(A1:A1)", "=ROW(A1:A1)"},
        {"=ROW($A1:A1)", "=@ROW($A1:A1)"},
        {"=OFFSET(A1,1,1)", "=OFFSET(A1,1,1)"},
        {"=OFFSET(A1,1,1,1,1)", "=OFFSET(A1,1,1,1,1)"},
        {"=OFFSET(A1,1,1,,)", "=OFFSET(A1,1,1,,)"},
        {"=OFFSET(A1,1,1,1)", "=OFFSET(A1,1,1,1)"},
        {"=OFFSET(A1,1,1,2)", "=@OFFSET(A1,1,1,2)"},
        {"=OFFSET(A1,1,1,1,3)", "=@OFFSET(A1,1,1,1,3)"},
        {"=OFFSET(A1,1,1,B1)", "=@OFFSET(A1,1,1,B1)"},
        // Tables.
        {"=Table1[Col]", "=@Table1[Col]"},
        {"=Table1[@Col]", "=Table1[@Col]"},
        // Left exactly as read.
        {"=LET(x,A1:A3,x)", "=LET(x,A1:A3,x)"},
        {"=LAMBDA(x,x+A1:A3)", "=LAMBDA(x,x+A1:A3)"},
        {"=NOTAFUNCTION(A1:A3)", "=NOTAFUNCTION(A1:A3)"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewritten(c.formula), c.expected) << c.formula;
}

TEST(ImplicitIntersection, RewriteIsStable) {
    // A formula read, written and read again must not gain a second "@".
    for (const char* text : {"=A1:A3*2", "=MMULT(A1:B2,C1:D2)", "=A1:B2 A2:C2", "=Table1[Col]",
                             "=A1:INDEX(B1:B5,2)+1",
                             "=IF(A1:A3>0,ROW(A1:A3),OFFSET(A1,0,0,2))"}) {
        FormulaExpr once = expr_implicit_intersect(parse(text), ArgMode::SingleValue);
        FormulaExpr twice = expr_implicit_intersect(once, ArgMode::SingleValue);
        EXPECT_EQ(formula_display_text(twice), formula_display_text(once)) << text;
        EXPECT_FALSE(expr_needs_array_eval(once, ArgMode::SingleValue)) << text;
        // The text shown for editing reads back as the same tree.
        EXPECT_EQ(parse(formula_display_text(once)), once) << text;
    }
}

TEST(ImplicitIntersection, RewriteInOtherModes) {
    EXPECT_EQ(formula_display_text(expr_implicit_intersect(parse("=A1:A3*2"), ArgMode::AsArray)),
              "=A1:A3*2");
    EXPECT_EQ(formula_display_text(expr_implicit_intersect(parse("=A1:A3"), ArgMode::AsReference)),
              "=A1:A3");
    // IF hands no array mode on, even inside an array position.
    EXPECT_EQ(formula_display_text(expr_implicit_intersect(parse("=IF(A1:A3,1)"), ArgMode::AsArray)),
              "=IF(@A1:A3,1)");
}

TEST(ImplicitIntersection, NeedsArrayEval) {
    struct Case {
        const char* formula;
        bool expected;
    };
    const Case cases[] = {
        {"=A1:A3*2", true},
        {"=@A1:A3*2", false},
        {"=A1:A3", true},
        {"=-A1:A3", true},
        {"=A1:A3%", true},
        {"=(A1:A3)", true},
        {"=A1*2", false},
        {"=SUM(A1:A3)", false},
        {"=SUM(A1:A3*2)", true},
        {"=SUMPRODUCT(A1:A3*B1:B3)", false},
        {"=IF(A1:A3>0,1,0)", true},
        {"=IF(A1>0,B1:B3,0)", true},
        {"=IF(A1>0,1,0)", false},
        {"=A1:B2 A2:C2", true},
        {"=SUM(A1:B2 A2:C2)", false},
        {"=(A1:A2,B1:B2)", false},
        {"=SUM((A1:A2,B1:B2))", false},
        {"=MMULT(A1:B2,C1:D2)", false},
        {"=ROW(A1:A3)", false},
        {"=OFFSET(A1,1,1,2)", false},
        {"=Rate*2", false},
        {"=Table1[Col]", true},
        {"=Table1[@Col]", false},
        {"=LET(x,A1:A3,x*2)", false},
        {"=NOTAFUNCTION(A1:A3)", false},
        {"=XLOOKUP(A1:A2,B1:B9,C1:C9)", true},
        {"=XLOOKUP(A1,B1:B9,C1:C9)", false},
        {"=1+{1,2}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expr_needs_array_eval(parse(c.formula), ArgMode::SingleValue), c.expected)
            << c.formula;
    EXPECT_FALSE(expr_needs_array_eval(parse("=A1:A3*2"), ArgMode::AsArray));
    EXPECT_FALSE(expr_needs_array_eval(parse("=A1:A3"), ArgMode::AsReference));
    EXPECT_TRUE(expr_needs_array_eval(parse("=IF(A1:A3,1)"), ArgMode::AsArray));
}

TEST(ImplicitIntersection, RangeIsMultiCell) {
    struct Case {
        const char* formula;
        bool expected;
    };
    const Case cases[] = {
        {"=A1:A3", true},   {"=A1:C1", true},   {"=A1:A1", false}, {"=$A1:A1", true},
        {"=A$1:A1", true},  {"=$A$1:$A$1", false}, {"=A:A", true}, {"=A1", false},
        {"=SUM(A1:A3)", false}, {"=Rate", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(range_is_multi_cell(&static_cast<const FormulaExpr&>(parse(c.formula))), c.expected)
            << c.formula;
    EXPECT_FALSE(range_is_multi_cell(nullptr));
}

TEST(ImplicitIntersection, ArgumentModes) {
    const FunctionId sum = function_id_from_name("SUM");
    const FunctionId sumproduct = function_id_from_name("SUMPRODUCT");
    const FunctionId xlookup = function_id_from_name("XLOOKUP");
    const FunctionId aggregate = function_id_from_name("AGGREGATE");
    const FunctionId abs = function_id_from_name("ABS");
    struct Case {
        ArgMode mode;
        FunctionId func;
        std::uint64_t index;
        ArgMode expected;
    };
    const Case cases[] = {
        {ArgMode::SingleValue, sum, 0, ArgMode::AsReference},
        {ArgMode::SingleValue, sum, 200, ArgMode::AsReference},
        {ArgMode::SingleValue, sumproduct, 3, ArgMode::AsArray},
        {ArgMode::SingleValue, xlookup, 0, ArgMode::SingleValue},
        {ArgMode::SingleValue, xlookup, 1, ArgMode::AsArray},
        {ArgMode::SingleValue, xlookup, 2, ArgMode::AsArray},
        {ArgMode::SingleValue, aggregate, 1, ArgMode::SingleValue},
        {ArgMode::SingleValue, aggregate, 7, ArgMode::AsArray},
        {ArgMode::SingleValue, abs, 0, ArgMode::SingleValue},
        {ArgMode::SingleValue, abs, 70, ArgMode::SingleValue},
        {ArgMode::SingleValue, fn::If, 0, ArgMode::SingleValue},
        {ArgMode::AsArray, abs, 0, ArgMode::AsArray},
        {ArgMode::AsArray, fn::If, 1, ArgMode::SingleValue},
        {ArgMode::AsReference, abs, 0, ArgMode::SingleValue},
        {ArgMode::SingleValue, kNoFunction, 0, ArgMode::SingleValue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arg_eval_mode(c.mode, c.func, c.index), c.expected)
            << "mode " << int(c.mode) << " func " << c.func << " arg " << c.index;
}

}  // namespace
}  // namespace zorv::sheet
