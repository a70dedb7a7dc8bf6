// Printer: the five text forms, numbers, sheet quoting, function prefixes,
// LET/LAMBDA parameters, structured references, and text -> tree -> text
// round trips in the display and file forms.
#include "sheet/formula/printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "sheet/formula/parser.h"
#include "sheet/formula/r1c1.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

CellAddr at(std::uint32_t row, std::uint32_t col, bool abs = false) {
    return CellAddr{row, col, abs, abs};
}

TEST(Printer, Numbers) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.1, "0.1"}, {1e-7, "0.0000001"}, {123456789, "123456789"},
        {2.5e15, "2500000000000000"}, {1e21, "1000000000000000000000"}, {-0.0, "0"},
        {-3.25, "-3.25"}, {1234567890123456789.0, "1234567890123456800"},
        {999999999999999.0, "999999999999999"}, {-1e15, "-1000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_number_text(c.value), c.expected) << c.value;
    EXPECT_EQ(formula_number_text(1.5, ','), "1,5");
}

TEST(Printer, DisplayAndPlainForms) {
    const FormulaExpr sum = expr_call(fn::Sum, {expr_number(1.5), expr_number(2)});
    EXPECT_EQ(formula_display_text(sum, ',', ','), "=SUM(1,5;2)");
    EXPECT_EQ(formula_display_text(parse_or_fail("SUM(A1:B2)")), "=SUM(A1:B2)");
    EXPECT_EQ(formula_display_text(parse_or_fail("{1,2;3,4}"), ',', ';'), "={1\\2;3\\4}");
    EXPECT_EQ(formula_plain_text(expr_text("a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(formula_plain_text(parse_or_fail("IF(A1,,1)")), "IF(A1,,1)");
    // Parentheses come only from Paren nodes.
    FormulaExpr sum12 = expr_binary(BinaryOp::Add, expr_number(1), expr_number(2));
    EXPECT_EQ(formula_plain_text(expr_binary(BinaryOp::Mul, sum12, expr_number(3))), "1+2*3");
    EXPECT_EQ(formula_plain_text(expr_binary(BinaryOp::Mul, expr_paren(sum12), expr_number(3))),
              "(1+2)*3");
    EXPECT_EQ(formula_plain_text(expr_lit(Value::text("x"))), "\"x\"");
    EXPECT_EQ(formula_plain_text(expr_lit(Value::empty())), "#VALUE!");
    EXPECT_EQ(formula_plain_text(expr_lit(Value::error(CellError::Na))), "#N/A");
}

TEST(Printer, SheetNames) {
    struct Case {
        const char* sheet;
        const char* expected;
    };
    const Case cases[] = {
        {"Sheet1", "Sheet1!A1"}, {"My Sheet", "'My Sheet'!A1"}, {"2019", "'2019'!A1"},
        {"A1", "'A1'!A1"}, {"O'Brien", "'O''Brien'!A1"}, {"Sheet1:Sheet3", "Sheet1:Sheet3!A1"},
        {"Sheet 1:Sheet3", "'Sheet 1:Sheet3'!A1"}, {"[1]Sheet1", "[1]Sheet1!A1"},
        {"Résumé", "Résumé!A1"}, {"", "''!A1"}, {"[Book.xlsx]My Sheet", "'[Book.xlsx]My Sheet'!A1"},
        // Names the reader would take for something else when bare.
        {"A", "'A'!A1"}, {"XFD", "'XFD'!A1"}, {"R1C1", "'R1C1'!A1"}, {"RC", "'RC'!A1"},
        {"true", "'true'!A1"}, {"_xlfn.x", "'_xlfn.x'!A1"}, {".x", "'.x'!A1"},
        {"A:A", "'A:A'!A1"}, {"Sheet1:C", "'Sheet1:C'!A1"}, {"[0]S", "'[0]S'!A1"},
        {"[[]", "'[[]'!A1"}, {"[a][b]c", "'[a][b]c'!A1"}, {"[1]", "[1]!A1"},
        {"XFE", "XFE!A1"}, {"Data_2", "Data_2!A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formula_plain_text(expr_ref(at(0, 0), make_shared_text(c.sheet))), c.expected)
            << c.sheet;
}

// Trees that the plain operator text would not read back as: the call form
// stays where "@" or a bare logical value would read differently.
TEST(Printer, CallFormsWhereOperatorsWouldReadOtherwise) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"SINGLE(A1)%", "SINGLE(A1)%"}, {"SINGLE(A1):B1", "SINGLE(A1):B1"},
        {"A1 SINGLE(B1)", "A1 SINGLE(B1)"}, {"SINGLE(A1+1)", "SINGLE(A1+1)"},
        {"SINGLE(A1:A3)", "@A1:A3"}, {"SINGLE(A1)+1", "@A1+1"}, {"TRUE() (A1)", "TRUE() (A1)"},
        {"TRUE() A1", "TRUE() A1"}, {"TRUE()+1", "TRUE+1"}, {"A1 '[1]S'!B2", "A1 '[1]S'!B2"},
        {"BYROW(A1,SUMA)", "BYROW(A1,SUMA)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formula_plain_text(parse_or_fail(c.formula)), c.expected) << c.formula;
    // Only the function's own name is written as a function value in files.
    EXPECT_EQ(formula_file_text(parse_or_fail("BYROW(A1,SUMA)")), "_xlfn.BYROW(A1,SUMA)");
}

TEST(Printer, FileForm) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"IFNA(A1,0)", "_xlfn.IFNA(A1,0)"},
        {"FILTER(A1:A9,B1:B9)", "_xlfn._xlws.FILTER(A1:A9,B1:B9)"},
        {"SUM(1)+QUERY(A1,\"x\")", "SUM(1)+QUERY(A1,\"x\")"},
        {"LET(x,1,x+1)", "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)"},
        {"LAMBDA(a,b,a*b)", "_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a*_xlpm.b)"},
        {"LET(x,1,LAMBDA(y,x+y))+x", "_xlfn.LET(_xlpm.x,1,_xlfn.LAMBDA(_xlpm.y,_xlpm.x+_xlpm.y))+x"},
        {"BYROW(A1:B3,SUM)", "_xlfn.BYROW(A1:B3,_xleta.SUM)"},
        {"BYROW(A1:B3,f)", "_xlfn.BYROW(A1:B3,f)"},
        {"@A1:A3", "_xlfn.SINGLE(A1:A3)"},
        {"A1#", "_xlfn.ANCHORARRAY(A1)"},
        {"Table1[@Col]", "Table1[[#This Row],[Col]]"},
        {"myfunc(1)", "MYFUNC(1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_file_text(parse_or_fail(c.formula)), c.expected) << c.formula;
    EXPECT_EQ(formula_plain_text(parse_or_fail("LET(x,1,x+1)")), "LET(x,1,x+1)");
}

TEST(Printer, OpenDocumentForm) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"SUM(A1:B2)", "of:=SUM([.A1:.B2])"},
        {"Sheet1!$A$1", "of:=[$Sheet1.$A$1]"},
        {"'My Sheet'!A1", "of:=[$'My Sheet'.A1]"},
        {"TRUE", "of:=TRUE()"},
        {"IFS(A1,1)", "of:=COM.MICROSOFT.IFS([.A1];1)"},
        {"F.DIST(1,2,3,TRUE)", "of:=FDIST(1;2;3;TRUE())"},
        {"(A1,B1)", "of:=([.A1]~[.B1])"},
        {"A1 B1", "of:=[.A1]![.B1]"},
        {"{1,2;3,4}", "of:={1;2|3;4}"},
        {"Sheet1:Sheet3!A1:B2", "of:=[$Sheet1.A1:$Sheet3.B2]"},
        {"[Book.xlsx]Data!A:A", "of:=['Book.xlsx'#$Data.A:.A]"},
        {"MAP(A1,LAMBDA(v,v))", "of:=_xlfn.MAP([.A1];_xlfn.LAMBDA(_xlpm.v;_xlpm.v))"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_odf_text(parse_or_fail(c.formula)), c.expected) << c.formula;
}

TEST(Printer, R1C1Form) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"A1", "=R[-4]C[-2]"}, {"$A$1", "=R1C1"}, {"C5", "=RC"}, {"5:7", "=R:R[2]"},
        {"5:5", "=R"}, {"SUM(A1:C5)", "=SUM(R[-4]C[-2]:RC)"}, {"C:$D", "=C:C4"},
        {"C5#", "=RC#"},
        // Beside the range operator a whole row keeps both ends.
        {"5:5:7:7", "=R:R:R[2]:R[2]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formula_r1c1_text(parse_or_fail(c.formula), 4, 2), c.expected) << c.formula;
}

TEST(Printer, StructuredReferences) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"Table1[Col]", "=Table1[Col]"},
        {"Table1[@Col]", "=Table1[@Col]"},
        {"Table1[[#Headers],[A]:[C]]", "=Table1[[#Headers],[A]:[C]]"},
        {"Table1[[Q'#1]]", "=Table1[[Q'#1]]"},
        {"Table1[[#This Row]]", "=Table1[@]"},
        {"Table1[[#Data],[#Totals]]", "=Table1[[#Data],[#Totals]]"},
        {"Table1[[My Col]]", "=Table1[My Col]"},
        {"Table1[#All]", "=Table1[#All]"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_display_text(parse_or_fail(c.formula)), c.expected) << c.formula;

    FormulaPrinter printer;
    printer.out = "=";
    printer.current_table = make_shared_text("TABLE1");
    formula_to_text(printer, parse_or_fail("Table1[@Col]+Table1[Col]"));
    EXPECT_EQ(printer.out, "=[@Col]+Table1[Col]");
}

// Text -> tree -> text gives the text back, and the text reads as the same tree.
TEST(Printer, RoundTrips) {
    const char* formulas[] = {
        "=SUM(A1:B2,$C$3)*-2^2%", "=IF(A1>=1,\"yes\",\"no\"\"\")&TEXT(B1,\"0.00\")",
        "='My Sheet'!A1+Sheet2!$B$2:C3", "=SUM(Sheet1:Sheet3!A1)", "=A:C", "=$1:$3",
        "=A1 B1:C1", "=(A1,B1)", "={1,2;3,-4.5}", "={\"a\",TRUE,#N/A}", "=A1#",
        "=LET(x,1,LAMBDA(y,x+y))", "=BYROW(A1:C3,SUM)", "=Table1[[#Headers],[A]:[C]]",
        "=[@Sales]*2", "=MYFUNC(1,,3)", "=@A1:A3", "=0.1+0.0000001+123456789012", "=#REF!+1",
        "=Sheet1!Total", "=A1:INDEX(B:B,3)", "=[1]Sheet1!A1", "=XLOOKUP(1,A:A,B:B)",
        "=-(1+2)", "=+A1", "=1<>2", "=\"\"", "=R1C1+1",
    };
    for (const char* text : formulas) {
        FormulaExpr tree = parse_or_fail(text);
        std::string display = formula_display_text(tree);
        EXPECT_EQ(display, text);
        EXPECT_EQ(parse_or_fail(display), tree) << text;
        std::string file = formula_file_text(tree);
        EXPECT_EQ(parse_or_fail(file), tree) << file;
    }
    // The decimal comma round-trips through its own locale.
    auto comma = formula_from_text("=SUM(1,5;{1\\2;3\\4})", ',');
    ASSERT_TRUE(parse_ok(comma));
    EXPECT_EQ(formula_display_text(parsed_expr(comma), ',', ','), "=SUM(1,5;{1\\2;3\\4})");
}

TEST(Printer, NonFiniteBuiltNumbers) {
    EXPECT_EQ(formula_plain_text(expr_number(INFINITY)), "#NUM!");
    EXPECT_EQ(formula_plain_text(expr_number(NAN)), "#NUM!");
}

}  // namespace
}  // namespace zorv::sheet

// R1C1 input text rewritten to A1 text (the reverse of the R1C1 printing form).
namespace zorv::sheet {
namespace {

TEST(R1C1Text, ConvertsReferencesOnly) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"=SUM(R[-1]C:R[1]C)", "=SUM(C4:C6)"}, {"=RC[-2]*2", "=A5*2"}, {"=R1C1", "=$A$1"},
        {"=rc", "=C5"}, {"=R[0]C1", "=$A5"}, {"=ROUND(R1C1,2)", "=ROUND($A$1,2)"},
        {"=\"R1C1\"&'R1C1 data'!R2C2", "=\"R1C1\"&'R1C1 data'!$B$2"}, {"=R2", "=$2:$2"},
        {"=C[1]", "=D:D"}, {"=R1:R3", "=$1:$3"}, {"=R1C1:R2C3", "=$A$1:$C$2"},
        {"=RC1(2)", "=RC1(2)"}, {"=CR1C1+Sheet1!RC", "=CR1C1+Sheet1!C5"},
        {"=R0C1", std::nullopt}, {"=R[-5]C", std::nullopt}, {"=C16385", std::nullopt},
        {"=R1048577C1", std::nullopt}, {"=R99999999999999999999999C1", "=R99999999999999999999999C1"},
        // Bracketed parts that are not offsets, and words with "$", stay.
        {"=Table1[R]+[@C1]", "=Table1[R]+[@C1]"}, {"=[1]RC!RC", "=[1]RC!C5"}, {"=$R+R$", "=$R+R$"},
        {"=T[[a']]]+R[1]C", "=T[[a']]]+C6"}, {"=R2C2:RC2x", "=$B$2:RC2x"},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_r1c1_to_a1(c.text, 4, 2), c.expected) << c.text;
}

}  // namespace
}  // namespace zorv::sheet
