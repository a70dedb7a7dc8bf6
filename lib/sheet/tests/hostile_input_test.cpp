// Hostile formula text through the whole road (parse, evaluate, spill, store):
// out-of-range indices, huge sizes, runaway recursion and broken syntax end in
// an error value or a refused entry, never in a crash.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sheet/access/typed_input.h"
#include "sheet/formula/parser.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

constexpr std::string_view kHostile[] = {
    "=INDEX(A1:B2,3,1)",     "=INDEX(A1:B2,-1)",          "=INDEX({1,2},0,0)",       "=INDEX(A1:B2,1E300,1)",
    "=OFFSET(A1,-1,0)",      "=OFFSET(A1,1048576,0)",     "=OFFSET(A1,0,0,0,0)",     "=OFFSET(A1,0,0,2000000,1)",
    "=OFFSET(A1,0,16384)",   "=INDIRECT(\"ZZZZ1\")",      "=INDIRECT(\"A0\")",       "=INDIRECT(\"R0C0\",FALSE)",
    "=INDIRECT(\"\")",       "=CHOOSE(0,1)",              "=CHOOSE(1E300,1)",        "=CHOOSE(-1E300,1)",
    "=MID(\"abc\",-1,2)",    "=MID(\"abc\",1E300,2)",     "=LEFT(\"abc\",-1)",       "=RIGHT(\"abc\",1E300)",
    "=REPT(\"x\",1E10)",     "=TEXT(1,\"\")",             "=TEXT(1E308,\"0.0E+0\")", "=TEXT(-1,\"[h]:mm\")",
    "=DATE(1E300,1,1)",      "=DATE(-1E300,-1E300,1)",    "=SEQUENCE(1E6,1E6)",      "=SEQUENCE(0)",
    "=SEQUENCE(-1)",         "=A1048577",                 "=XFE1",                   "=SUM(A:A)",
    "=ROWS(1:1048576)",      "=LAMBDA(x,x(x))(LAMBDA(x,x(x)))",                      "=LET(f,LAMBDA(f,f(f)),f(f))",
    "=((((",                 "={1,2;3}",                  "=\"unterminated",         "=Sheet9!A1",
    "='",                    "=[",                        "=A1:",                    "=SUM(",
    "=1e999",                "=--------1",                "=MATCH(1,{})",            "=VLOOKUP(1,A1:B2,0)",
    "=VLOOKUP(1,A1:B2,1E300)", "=HLOOKUP(1,A1:B2,-5)",    "=TRANSPOSE(A1:XFD1048576)", "=A1:A3 B1:B3",
    "=SUMPRODUCT(A1:A3,B1:B2)", "=COUNTIF(A1:A3,\"<\")",   "=TEXTJOIN(\",\",TRUE,A:A)", "=VALUE(\"1E99999\")",
    "=DATEVALUE(\"99999999-99-99\")", "=TIMEVALUE(\"99:99:99\")", "=ROUND(1,1E300)",     "=FIXED(1,-1E300)",
    "=BASE(1,1)",            "=DECIMAL(\"zz\",99)",       "=CHAR(0)",                "=UNICHAR(1114112)",
    "=SUBSTITUTE(\"a\",\"\",\"b\")", "=FIND(\"\",\"\",0)", "=SEARCH(\"*\",\"\",2)",  "=CELL(\"address\",Z99)",
};

TEST(HostileInput, EvaluatorGivesAValue) {
    testing::TestSource src({"Sheet1", "Sheet2"});
    src.set_number("A1", 1);
    src.set_text("B2", "x");
    for (std::string_view formula : kHostile) {
        if (!parse_ok(formula_from_text(formula))) continue;  // broken syntax: the entry test covers it
        const std::string shown = testing::show(testing::eval_at(src, formula, 0, 5, 5));
        EXPECT_FALSE(shown.empty()) << formula;
    }
}

TEST(HostileInput, TypedEntriesStoreOrRefuse) {
    Workbook workbook = workbook_new_default();
    testing::put(workbook, "A1", "1");
    for (std::string_view formula : kHostile) {
        // Refused entries are fine; the workbook must stay usable afterwards.
        (void)enter_cell_input(workbook, 0, 9, 9, formula);
        (void)testing::value_at(workbook, "J10");
    }
    testing::put(workbook, "J10", "=A1+1");
    EXPECT_EQ(testing::number_at(workbook, "J10"), 2);
}

}  // namespace
}  // namespace zorv::sheet
