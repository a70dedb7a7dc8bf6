// Parser: tree shapes (precedence, references, calls, arrays, tables) checked
// through the debug text, and the exact messages and positions of its errors.
#include "sheet/formula/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::sheet {
namespace {

std::string tree(std::string_view text, char dec = '.') {
    auto result = formula_from_text(text, dec);
    if (!parse_ok(result)) return "error: " + parse_error_text(parse_error(result));
    return expr_debug(parsed_expr(result));
}

// Short forms of the debug text of addresses used below.
std::string cell(std::uint32_t row, std::uint32_t col, bool row_abs = false, bool col_abs = false) {
    return cell_addr_debug(CellAddr{row, col, row_abs, col_abs});
}
std::string ref(std::uint32_t row, std::uint32_t col, const char* sheet = nullptr) {
    return std::string("Ref { sheet: ") + (sheet ? "Some(\"" + std::string(sheet) + "\")" : "None") +
           ", addr: " + cell(row, col) + " }";
}

TEST(Parser, OperatorPrecedence) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"1+2*3", "Binary(Add, Number(1.0), Binary(Mul, Number(2.0), Number(3.0)))"},
        {"2^3^2", "Binary(Pow, Binary(Pow, Number(2.0), Number(3.0)), Number(2.0))"},
        {"1&2+3", "Binary(Concat, Number(1.0), Binary(Add, Number(2.0), Number(3.0)))"},
        {"1+1=2", "Binary(Eq, Binary(Add, Number(1.0), Number(1.0)), Number(2.0))"},
        {"-2^2", "Binary(Pow, Unary(Neg, Number(2.0)), Number(2.0))"},
        {"2^-1", "Binary(Pow, Number(2.0), Unary(Neg, Number(1.0)))"},
        {"5%%", "Percent(Percent(Number(5.0)))"},
        {"-5%", "Unary(Neg, Percent(Number(5.0)))"},
        {"-A1 B1", "Unary(Neg, Binary(Isect, " + ref(0, 0) + ", " + ref(0, 1) + "))"},
        {"A1 B1:C1", "Binary(Isect, " + ref(0, 0) + ", Range { sheet: None, a: " + cell(0, 1) +
                         ", b: " + cell(0, 2) + ", kind: Cells })"},
        {"A1:B1:C1", "Binary(Range, Range { sheet: None, a: " + cell(0, 0) + ", b: " + cell(0, 1) +
                         ", kind: Cells }, " + ref(0, 2) + ")"},
        {"@A1", "Unary(At, " + ref(0, 0) + ")"},
        {"=+1", "Unary(Plus, Number(1.0))"},
    };
    for (const Case& c : cases) EXPECT_EQ(tree(c.text), c.expected) << c.text;
}

TEST(Parser, References) {
    const std::string rows_0_2 = "Range { sheet: None, a: " + cell(0, 0, false, true) + ", b: " +
                                 cell(2, 16383, false, true) + ", kind: Rows }";
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"1:3", rows_0_2},
        {"$1:$3", "Range { sheet: None, a: " + cell(0, 0, true, true) + ", b: " +
                      cell(2, 16383, true, true) + ", kind: Rows }"},
        {"A:C", "Range { sheet: None, a: " + cell(0, 0, true, false) + ", b: " +
                    cell(1048575, 2, true, false) + ", kind: Cols }"},
        {"B2:A1", "Range { sheet: None, a: " + cell(1, 1) + ", b: " + cell(0, 0) + ", kind: Cells }"},
        {"1:3.5", "Binary(Range, Number(1.0), Number(3.5))"},
        {"Sheet1:Sheet3!A1", ref(0, 0, "Sheet1:Sheet3")},
        {"Jan:Dec!B2", ref(1, 1, "Jan:Dec")},
        {"'My Sheet'!B2:C3", "Range { sheet: Some(\"My Sheet\"), a: " + cell(1, 1) + ", b: " +
                                 cell(2, 2) + ", kind: Cells }"},
        {"Sheet1!A1:Sheet1!B2", "Range { sheet: Some(\"Sheet1\"), a: " + cell(0, 0) + ", b: " +
                                    cell(1, 1) + ", kind: Cells }"},
        {"Sheet1!1:3", "Range { sheet: Some(\"Sheet1\"), a: " + cell(0, 0, false, true) +
                           ", b: " + cell(2, 16383, false, true) + ", kind: Rows }"},
        {"Sheet1!Total", "Name(\"Sheet1!Total\")"},
        {"'My Sheet'!Total", "Name(\"'My Sheet'!Total\")"},
        {"Sheet1!#REF!", "Error(Ref)"},
        {"[1]Sheet1!A1", ref(0, 0, "[1]Sheet1")},
        {"$XFD$1048576", "Ref { sheet: None, addr: " + cell(1048575, 16383, true, true) + " }"},
        {"XFE1", "Name(\"XFE1\")"},
        {"A0", "Name(\"A0\")"},
        {"R1C1", "Name(\"R1C1\")"},
        {"A1#", "SpillRef { sheet: None, addr: " + cell(0, 0) + " }"},
        {"ANCHORARRAY(B2)", "SpillRef { sheet: None, addr: " + cell(1, 1) + " }"},
        {"SINGLE(A1:A3)", "Unary(At, Range { sheet: None, a: " + cell(0, 0) + ", b: " +
                              cell(2, 0) + ", kind: Cells })"},
        {"(A1,B1)", "Paren(Binary(Union, " + ref(0, 0) + ", " + ref(0, 1) + "))"},
        {"A1:INDEX(B:B,3)", "Binary(Range, " + ref(0, 0) + ", Call { name: \"INDEX\", func: "
                            "Some(Index), args: [Range { sheet: None, a: " + cell(0, 1, true) +
                            ", b: " + cell(1048575, 1, true) + ", kind: Cols }, Number(3.0)] })"},
    };
    for (const Case& c : cases) EXPECT_EQ(tree(c.text), c.expected) << c.text;
}

TEST(Parser, CallsLiteralsAndArrays) {
    struct Case {
        const char* text;
        char dec;
        std::string expected;
    };
    const Case cases[] = {
        {"true", '.', "Bool(true)"},
        {"Verdadero", '.', "Bool(true)"},
        {"TRUE()", '.', "Bool(true)"},
        {"TRUE(1)", '.', "Call { name: \"TRUE\", func: Some(True), args: [Number(1.0)] }"},
        {"sum(1;2)", '.', "Call { name: \"SUM\", func: Some(Sum), args: [Number(1.0), Number(2.0)] }"},
        {"suma(1)", '.', "Call { name: \"SUM\", func: Some(Sum), args: [Number(1.0)] }"},
        {"myfunc(1)", '.', "Call { name: \"MYFUNC\", func: None, args: [Number(1.0)] }"},
        {"año2(1)", '.', "Call { name: \"AÑO2\", func: None, args: [Number(1.0)] }"},
        {"A1 (B1)", '.', "Call { name: \"A1\", func: None, args: [" + ref(0, 1) + "] }"},
        {"SUM(1,)", '.', "Call { name: \"SUM\", func: Some(Sum), args: [Number(1.0), Missing] }"},
        {"F(,)", '.', "Call { name: \"F\", func: None, args: [Missing, Missing] }"},
        {"PI()", '.', "Call { name: \"PI\", func: Some(Pi), args: [] }"},
        {"BYROW(A1:C3,sum)", '.', "Call { name: \"BYROW\", func: Some(ByRow), args: [Range { "
                                  "sheet: None, a: " + cell(0, 0) + ", b: " + cell(2, 2) +
                                  ", kind: Cells }, Name(\"SUM\")] }"},
        {"MAP(A1,suma)", '.', "Call { name: \"MAP\", func: Some(Map), args: [" + ref(0, 0) +
                              ", Name(\"suma\")] }"},
        {"SUM(1,5;2)", ',', "Call { name: \"SUM\", func: Some(Sum), args: [Number(1.5), Number(2.0)] }"},
        {"{1,2;3,4}", '.', "Array([[Number(1.0), Number(2.0)], [Number(3.0), Number(4.0)]])"},
        {"{-1,\"a\",TRUE,#N/A}", '.',
         "Array([[Number(-1.0), Text(\"a\"), Bool(true), Error(Na)]])"},
        {"{}", '.', "Array([[Missing]])"},
        {"{1,,2}", '.', "Array([[Number(1.0), Missing, Number(2.0)]])"},
        {"{1,5}", ',', "Array([[Number(1.5)]])"},
        {"{1\\5}", ',', "Array([[Number(1.0), Number(5.0)]])"},
        {"\"say \"\"hi\"\"\"", '.', "Text(\"say \"hi\"\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(tree(c.text, c.dec), c.expected) << c.text;
}

TEST(Parser, StructuredReferences) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Table1[[#Headers],[Q1]:[Q4]]",
         "Structured(StructRef { table: Some(\"Table1\"), items: 4, cols: Some((\"Q1\", Some(\"Q4\"))) })"},
        {"[@Sales]", "Structured(StructRef { table: None, items: 16, cols: Some((\"Sales\", None)) })"},
        {"Table1[]", "Structured(StructRef { table: Some(\"Table1\"), items: 0, cols: None })"},
        {"Table1[#Totales]", "Structured(StructRef { table: Some(\"Table1\"), items: 8, cols: None })"},
        {"Table1[Sales]", "Structured(StructRef { table: Some(\"Table1\"), items: 0, cols: Some((\"Sales\", None)) })"},
        {"T[[Q'#1]]", "Structured(StructRef { table: Some(\"T\"), items: 0, cols: Some((\"Q#1\", None)) })"},
        {"T[[#Data],[#Totals]]", "Structured(StructRef { table: Some(\"T\"), items: 10, cols: None })"},
        {"A1 Table1[Col]", "Binary(Isect, " + ref(0, 0) + ", Structured(StructRef { table: "
                           "Some(\"Table1\"), items: 0, cols: Some((\"Col\", None)) }))"},
    };
    for (const Case& c : cases) EXPECT_EQ(tree(c.text), c.expected) << c.text;
}

// Every message of the parser and tokenizer, with the byte position reported.
TEST(Parser, ErrorMessagesAndPositions) {
    struct Case {
        std::string text;
        const char* msg;
        std::size_t pos;
    };
    const Case cases[] = {
        {"", "incomplete formula", 0},
        {"=", "incomplete formula", 1},
        {"=1+", "incomplete formula", 3},
        {"=1+)", "invalid expression", 4},
        {"=*1", "invalid expression", 2},
        {"=1 2", "unexpected text after the formula", 3},
        {"=Total#", "unexpected text after the formula", 6},
        {"=1:1 2:2", "unexpected text after the formula", 5},
        {"=SUM(1 2)", "expected ',' or ')' in function", 8},
        {"=(A1", "missing ')'", 4},
        {"=(1,2)", "missing ')'", 4},
        {"=(A1,2)", "missing ')'", 6},
        {"=Sheet1!+1", "expected a reference after the sheet name", 9},
        {"=Sheet1!Table1[Col]", "expected a reference after the sheet name", 19},
        {"=Sheet1!1:Sheet2!3", "invalid range", 18},
        {"=A1:Sheet2!B2", "the ends of a range are on different sheets", 13},
        {"=Sheet1!A:Sheet2!C", "the ends of a range are on different sheets", 18},
        {"=A1:B1:Sheet2!C1", "the ends of a range are on different sheets", 16},
        {"=LET(x1!0,)", "a LET or LAMBDA parameter cannot name a sheet", 11},
        {"={A1}", "array constants hold numbers, text, logical values or errors", 4},
        {"={-\"a\"}", "array constants hold numbers, text, logical values or errors", 6},
        {"={1 2}", "expected '}'", 5},
        {"={1,2;3}", "array rows have different lengths", 8},
        {"=Table1[[A],[B]]", "invalid table reference", 16},
        {"=T[@ x]", "invalid table reference", 7},
        {"=1E400", "invalid number", 1},
        {"=1+\"x", "unterminated string", 5},
        {"=#BAD!", "unknown error literal", 1},
        {"='x'y", "expected '!' after the sheet name", 4},
        {"=[x", "missing ']'", 1},
        {"=1~2", "unexpected character '~'", 2},
    };
    for (const Case& c : cases) {
        auto result = formula_from_text(c.text, '.');
        ASSERT_FALSE(parse_ok(result)) << c.text;
        EXPECT_EQ(parse_error(result), (ParseError{c.msg, c.pos})) << c.text;
    }
    EXPECT_EQ(parse_error_text(ParseError{"incomplete formula", 3}),
              "incomplete formula (position 3)");
}

TEST(Parser, LengthLimit) {
    std::string ok = "=\"" + std::string(kMaxFormulaBytes - 2, 'x') + "\"";
    EXPECT_EQ(tree(ok).rfind("error", 0), std::string::npos);
    auto result = formula_from_text(ok + " ", '.');
    ASSERT_FALSE(parse_ok(result));
    EXPECT_EQ(parse_error(result), (ParseError{"the formula is too long", kMaxFormulaBytes + 1}));
}

TEST(Parser, NestingLimits) {
    auto nested = [](int pairs) {
        return std::string(pairs, '(') + "1" + std::string(pairs, ')');
    };
    EXPECT_TRUE(parse_ok(formula_from_text(nested(199))));
    auto deep = formula_from_text(nested(200));
    ASSERT_FALSE(parse_ok(deep));
    EXPECT_EQ(parse_error(deep).msg, "the formula is nested too deeply");
    EXPECT_EQ(parse_error(deep).pos, 200u);  // the number inside the 200th pair

    auto sum_of_ones = [](int count) {
        std::string text = "=1";
        for (int i = 1; i < count; ++i) text += "+1";
        return text;
    };
    EXPECT_TRUE(parse_ok(formula_from_text(sum_of_ones(2048))));
    auto long_chain = formula_from_text(sum_of_ones(2049));
    ASSERT_FALSE(parse_ok(long_chain));
    EXPECT_EQ(parse_error(long_chain), (ParseError{"the formula is nested too deeply", 1}));
}

// Refused chains at the length limit are far deeper than any accepted tree;
// refusing them must not exhaust the stack.
TEST(Parser, HostileChainsAreRefusedSafely) {
    std::string sum = "=1";
    while (sum.size() + 2 <= kMaxFormulaBytes + 1) sum += "+1";
    EXPECT_EQ(parse_error(formula_from_text(sum)).msg, "the formula is nested too deeply");
    std::string broken = sum.substr(0, sum.size() - 2) + "+)";
    EXPECT_EQ(parse_error(formula_from_text(broken)).msg, "invalid expression");
    std::string percents = "=1" + std::string(kMaxFormulaBytes - 1, '%');
    EXPECT_EQ(parse_error(formula_from_text(percents)).msg, "the formula is nested too deeply");
    std::string minus = "=" + std::string(kMaxFormulaBytes - 1, '-') + "1";
    EXPECT_EQ(parse_error(formula_from_text(minus)).msg, "the formula is nested too deeply");
}

TEST(Parser, AddressReaders) {
    EXPECT_EQ(ref_cell_from_text("$C$3"), (CellAddr{2, 2, true, true}));
    EXPECT_EQ(ref_cell_from_text("c003"), (CellAddr{2, 2, false, false}));
    for (const char* bad : {"XFE1", "A0", "A1048577", "AAAA1", "R1C1", "A", "1", "$$A1", "A1 "})
        EXPECT_FALSE(ref_cell_from_text(bad)) << bad;
    EXPECT_EQ(ref_column_from_text("$$xfd"), (std::pair<std::uint32_t, bool>{16383, true}));
    EXPECT_FALSE(ref_column_from_text("XFE"));
    EXPECT_EQ(ref_row_from_text("1048576"), (std::pair<std::uint32_t, bool>{1048575, false}));
    EXPECT_FALSE(ref_row_from_text("0"));
    EXPECT_FALSE(ref_row_from_text("99999999999999999999"));
    EXPECT_EQ(struct_item_from_text(" #esta fila "), struct_item::ThisRow);
    EXPECT_EQ(struct_name_unescape("a'[b'''"), "a[b'");
}

TEST(Parser, InternedTextsAreShared) {
    auto a = formula_from_text("=\"shared\"&Sheet1!A1");
    auto b = formula_from_text("=\"shared\"");
    ASSERT_TRUE(parse_ok(a) && parse_ok(b));
    const auto* bin = parsed_expr(a).get_if<ExprBinary>();
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->left->get_if<ExprText>()->text.get(),
              parsed_expr(b).get_if<ExprText>()->text.get());
    std::string long_text(65, 'x');
    EXPECT_NE(intern_str(long_text).get(), intern_str(long_text).get());
    EXPECT_EQ(intern_str("Sheet1").get(), intern_str("Sheet1").get());
}

}  // namespace
}  // namespace zorv::sheet
