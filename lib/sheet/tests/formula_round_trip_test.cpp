// Formula text round trip: every formula the parser accepts prints, in each
// form that is read back, to a text that reads as the same tree. A table of
// inputs that once changed meaning across a save and reopen, and a seeded
// generator of formulas built from tokens that reach the same corners.
#include "sheet/formula/round_trip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/tests/support/locales.h"

namespace zorv::sheet {
namespace {

TEST(FormulaRoundTrip, TrickyInputsReadBackAsTheSameTree) {
    const char* const inputs[] = {
        // Sheet names that read as something else when bare.
        "'A:A'!A:A=4", "'[[]'!A1", "'A'!A1", "'R1C1'!B2", "'RC'!A1", "'TRUE'!A1",
        "'_xlfn.x'!A1", "'[0]S'!A1", "'[1]'!A1", "'[a][b]c'!A1", "'.x'!A1", "'x$'!A1",
        "'2019'!A1", "''!A1", "'O''Brien'!A1", "'a:b:c'!A1", "'A1:S'!x", "'TRUE:S'!A1",
        "'[1]S1:S2'!A1", "[1]Sheet1!A1", "[Book.xlsx]Data!A:A", "[0]Sheet1!A1",
        "Sheet1:Sheet3!A1", "'Sheet 1:Sheet3'!A1", "Jan:Dec!B2:C3", "'A:B'!C", "'1:3'!A1",
        "'Résumé'!A1", "Résumé!A1", "'x²'!A1",
        // 3-D spans after a colon.
        "e1:A:A!1", "e1:Sheet2:Sheet3!A1", "E1:'A:A'!1", "A1:B1:S!C1",
        // Names after sheets, LET and LAMBDA parameters.
        "Sheet1!Total", "'My Sheet'!Total", "'A:A'!1", "LET(x,1,x+1)", "LAMBDA(a,b,a*b)(1,2)",
        "LET(x,1,LAMBDA(y,x+y))+x", "LET($A,1,$A)", "LET(_xlfn.2,1,2)",
        // File prefixes before numbers, dots and other prefixes.
        "_xlfn.2+1", "_xlpm..", "_xlfn._xlfn.X", "_xlpm._xlfn.y", "_xlfn.", "_xlfn._xlfn.",
        "_xleta.SUM", "_xlfn._xlws.FILTER(A1:A9,B1:B9)", "_XLFN.2(1)", "_xlfn.$A$1",
        // Array constants in both conventions.
        "{TRUE,}", "{TRUE,FALSE;1,2}", "{1,2;3,4}", "{}", "{,}", "{-1,\"x\",#N/A}",
        "{-0}", "{1.5,2}",
        // Functions turned into operators, and their precedence.
        "SINGLE(A1)%", "SINGLE(A1) B1", "A1 SINGLE(B1)", "A1:SINGLE(B1) C1", "SINGLE(A1):B1",
        "-SINGLE(A1)%", "@A1:A3", "@A1%", "ANCHORARRAY(A1) B1", "A1# B1", "TRUE() A1",
        "A1:TRUE()", "VERDADERO()", "FALSO()", "TRUE(1)",
        // Functions passed by name.
        "BYROW(A1:B3,sum)", "BYROW(A1:B3,SUMA)", "LET(suma,1,BYROW(A1,suma))", "BYROW(A1,f)",
        // Intersections and unions.
        "A1 B1", "(A1,B1)", "(A1,B1) C1", "1:3 A1", "A1:3 B1", "A1:1.5 B1", "A1 '[1]S'!B2",
        "A1 '[1]S'!x", "(A1 B1,C1)", "Table1[Col] A1",
        // Numbers.
        "0.1", "1E-7", "1234567890123456789", "1E21", "5E-324", "1.7976931348623157E308",
        "2^3^2", "-2^2", "5%%", "1:3.5", "0:3", "1:$3", "$1:3", "$1:$3", "A:C", "$A:$C",
        // Structured references.
        "Table1[Col]", "Table1[[#Headers],[A]:[C]]", "[@Sales]", "Table1[[Q'#1]]", "T[]",
        "T[[#All],[#Data]]", "T[#This Row]", "T[@]", "T[[ x]]", "T[[a,b]]", "T[[@x]]",
        "T[@[a]:[b]]", "T[@x y]", "T[[#Todo]]", "T[[']']]", "T[[a'']]", "T[[]]",
        // Literals and errors.
        "\"a\"\"b\"", "\"\"", "#N/A", "Sheet1!#REF!", "IF(A1,,1)", "SUM(1,)", "F(,)",
        "myfunc(1)", "A1(B1)", "LOG10(100)", "a\\b", "\\x+1", "é1", "$R+1", "R1C1+1",
        "LET(r,1,r)", "R[1]", "T[R]", "[1]RC!A1",
        "Sheet1!A1:B1:C1", "A1 Sheet1!#REF!", "SUM(A1 #REF!)", "$B$2:RC2x", "e1:R1C1_xlws.2",
        "A1:RCe12x.",
    };
    for (const char* input : inputs) {
        for (char dec : {'.', ','}) {
            auto mismatch = formula_round_trip_check(input, dec);
            EXPECT_FALSE(mismatch.has_value()) << input << " (" << dec << "): " << *mismatch;
        }
    }
}

// What once changed meaning now either reads back or is refused.
TEST(FormulaRoundTrip, ReportedInputsKeepTheirMeaning) {
    struct Case {
        const char* input;
        const char* file_form;  // empty: refused
    };
    const Case cases[] = {
        {"='A:A'!A:A=4", "'A:A'!A:A=4"},
        {"='[[]'!A", "'[[]'!A"},
        {"='[[]'!A1", "'[[]'!A1"},
        {"=e1:A:A!1", "E1:'A:A'!1"},
        {"=_xlfn.2+1", "_xlfn.2+1"},
        {"=_xlpm..", "_xlpm.."},
        {"=LET(x1!0,)", ""},
        {"=A1:Sheet2!B2", ""},
        {"=A:Sheet2!C", ""},
        {"=Sheet1!A1:Sheet2!B2", ""},
        {"=Sheet1!A1:Sheet1!B2", "Sheet1!A1:B2"},
        {"=Sheet1!A1:SHEET1!B2", "Sheet1!A1:B2"},
        {"=Sheet1:Sheet3!A1", "Sheet1:Sheet3!A1"},
    };
    for (const Case& c : cases) {
        ParseResult parsed = formula_from_text(c.input);
        if (*c.file_form == '\0') {
            EXPECT_FALSE(parse_ok(parsed)) << c.input;
            continue;
        }
        ASSERT_TRUE(parse_ok(parsed)) << c.input << ": " << parse_error_text(parse_error(parsed));
        EXPECT_EQ(formula_file_text(parsed_expr(parsed)), c.file_form) << c.input;
    }
}

TEST(FormulaRoundTrip, ErrorsOfRefusedInputs) {
    struct Case {
        const char* input;
        const char* msg;
        std::size_t pos;
    };
    const Case cases[] = {
        {"=A1:Sheet2!B2", "the ends of a range are on different sheets", 13},
        {"=LET(x1!0,)", "a LET or LAMBDA parameter cannot name a sheet", 11},
    };
    for (const Case& c : cases) {
        ParseResult parsed = formula_from_text(c.input);
        ASSERT_FALSE(parse_ok(parsed)) << c.input;
        EXPECT_EQ(parse_error(parsed).msg, c.msg) << c.input;
        EXPECT_EQ(parse_error(parsed).pos, c.pos) << c.input;
    }
}

// A formula whose printed form would be too long to read back is refused
// when read, not written to a file that cannot be reopened.
TEST(FormulaRoundTrip, PrintsLongerThanTheLimitAreRefused) {
    std::string sum = "1E300";
    while (sum.size() < 1200) sum += "+1E300";
    ParseResult parsed = formula_from_text(sum);
    ASSERT_FALSE(parse_ok(parsed));
    EXPECT_EQ(parse_error(parsed).msg, "the formula is too long");
    std::string small = "1";
    while (small.size() < 3000) small += "+1";
    EXPECT_TRUE(parse_ok(formula_from_text(small)));
    EXPECT_FALSE(formula_round_trip_check(small, '.').has_value());
}

// A small deterministic generator: formulas assembled from tokens chosen to
// hit sheet names, spans, prefixes, arrays, calls turned into operators and
// the precedence of "@", "%", ranges and intersections.
class FormulaGenerator {
public:
    explicit FormulaGenerator(std::uint64_t seed) : state_(seed) {}

    std::string formula() { return expr(0); }

private:
    std::uint64_t state_;

    std::uint32_t next() {
        // xorshift64*: the same sequence on every platform.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 2685821657736338717ULL) >> 32);
    }
    std::size_t pick(std::size_t n) { return next() % n; }
    template <std::size_t N>
    const char* one_of(const char* const (&options)[N]) {
        return options[pick(N)];
    }

    std::string sheet() {
        static const char* const kSheets[] = {"Sheet1!", "'A:A'!", "'[[]'!", "'My Sheet'!",
            "'A1'!", "'R1C1'!", "'TRUE'!", "'_xlfn.x'!", "[1]Sheet1!", "'[0]S'!", "'O''Brien'!",
            "Jan:Dec!", "'A:B'!", "'2019'!", "''!", "'[1]'!", "'R'!", "'a:b:c'!", "'.x'!",
            "_xlfn.S!", "'[1]S'!", "[0]Sheet1!", "A:", "e1:A:A!", "Résumé!", "'$x'!"};
        return one_of(kSheets);
    }

    std::string word() {
        static const char* const kWords[] = {"A1", "$B$2", "A", "C", "XFD", "x", "x1", "_xlfn.2",
            "_xlpm..", "_xlfn.x", "_xlpm._xlfn.y", "Total", "TRUE", "FALSO", "e1", "$1", "\\x",
            "é", "B$3", "$C", "ZZ", "_xleta.SUM", "a.b", "1", "3"};
        return one_of(kWords);
    }

    std::string primary(int depth) {
        switch (pick(14)) {
        case 0: {
            static const char* const kNumbers[] = {"1", "0.5", "1.5", "1E-7", "12345678901234567",
                                                   "1E21", "0", "2", "3.25", "2,5", ",5"};
            return one_of(kNumbers);
        }
        case 1: {
            static const char* const kTexts[] = {"\"a\"\"b\"", "\"\"", "\"x,y\"", "\"'\""};
            return one_of(kTexts);
        }
        case 2: {
            static const char* const kLiterals[] = {"TRUE", "FALSE", "#N/A", "#REF!", "#DIV/0!",
                                                    "VERDADERO"};
            return one_of(kLiterals);
        }
        case 3: return word();
        case 4: return sheet() + word();
        case 5: return word() + ":" + word();
        case 6: return sheet() + word() + ":" + (pick(3) == 0 ? sheet() : "") + word();
        case 7: return word() + "#";
        case 8: {
            static const char* const kArrays[] = {"{1,2;3,4}", "{TRUE,}", "{}", "{-1,\"x\",#N/A}",
                "{TRUE\\FALSE}", "{,}", "{FALSE;TRUE}", "{1.5,2}", "{1,5\\2}", "{TRUE\\}"};
            return one_of(kArrays);
        }
        case 9: {
            static const char* const kTables[] = {"Table1[Col]", "Table1[[#Headers],[A]:[B]]",
                "[@x]", "T[['#x]]", "T[]", "T[@]", "T[[ a]]", "T[[#All],[#Data]]", "T[@[a]:[b]]"};
            return one_of(kTables);
        }
        case 10: return "(" + expr(depth + 1) + ")";
        case 11: {
            std::string left = expr(depth + 1);
            return "(" + left + "," + expr(depth + 1) + ")";
        }
        default: return call(depth);
        }
    }

    std::string call(int depth) {
        static const char* const kCalls[] = {"SUM", "IF", "SINGLE", "ANCHORARRAY", "TRUE",
            "VERDADERO", "foo", "_xlfn.IFNA", "LOG10", "INDEX", "BYROW", "LET", "LAMBDA",
            "_xlfn.SINGLE", "SUMA"};
        std::string name = one_of(kCalls);
        if (name == "LET") {
            static const char* const kParams[] = {"x", "y", "$A", "_xlfn.2", "Sheet1!x", "r"};
            std::string p = one_of(kParams);
            return "LET(" + p + "," + expr(depth + 1) + "," + p + "&" + expr(depth + 1) + ")";
        }
        if (name == "LAMBDA") {
            return "LAMBDA(a," + expr(depth + 1) + ")";
        }
        if (name == "BYROW") {
            static const char* const kFns[] = {"sum", "SUMA", "f", "SUM"};
            return "BYROW(" + expr(depth + 1) + "," + one_of(kFns) + ")";
        }
        std::string out = name + "(";
        std::size_t args = pick(3);
        for (std::size_t i = 0; i < args; ++i) {
            if (i) out += pick(2) ? "," : ";";
            if (pick(6) != 0) out += expr(depth + 1);
        }
        return out + ")";
    }

    std::string expr(int depth) {
        if (depth > 3) return primary(depth + 10);
        switch (pick(9)) {
        case 0: {
            static const char* const kPrefix[] = {"-", "+", "@"};
            return one_of(kPrefix) + expr(depth + 1);
        }
        case 1: return expr(depth + 1) + "%";
        case 2:
        case 3: {
            static const char* const kOps[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<",
                                               "<=", ">", ">=", ":", " ", " "};
            return expr(depth + 1) + one_of(kOps) + expr(depth + 1);
        }
        default: return primary(depth);
        }
    }
};

TEST(FormulaRoundTrip, GeneratedFormulasReadBackAsTheSameTree) {
    FormulaGenerator generator(0x5eed2026);
    int parsed = 0;
    int failures = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = generator.formula();
        for (char dec : {testing::dot().decimal_separator, testing::comma().decimal_separator}) {
            if (parse_ok(formula_from_text(text, dec))) ++parsed;
            if (auto mismatch = formula_round_trip_check(text, dec)) {
                if (++failures <= 20) ADD_FAILURE() << text << " (" << dec << "): " << *mismatch;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    // The generator must mostly produce formulas the parser accepts, or the
    // check would prove little.
    EXPECT_GT(parsed, 3000);
}

}  // namespace
}  // namespace zorv::sheet
