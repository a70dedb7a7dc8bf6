// Reference walks and moves: the order the walkers report references in, the
// bounded and wrapping moves, the relative-reference test, and the shared
// Formula record with its offsets.
#include "sheet/formula/formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

std::vector<std::string> visited(std::string_view text, bool tables) {
    const FormulaExpr expr = parse_or_fail(text);
    std::vector<std::string> seen;
    auto record = [&](const FormulaExpr& node) { seen.push_back(formula_plain_text(node)); };
    if (tables) expr_visit_refs_tables(expr, ExprRefReader(record));
    else expr_visit_refs(expr, ExprRefReader(record));
    return seen;
}

TEST(FormulaRefs, WalkersReportReferencesInOrder) {
    using List = std::vector<std::string>;
    EXPECT_EQ(visited("SUM(A1:B2,C3)+D4#", false), (List{"A1:B2", "C3", "D4#"}));
    EXPECT_EQ(visited("Table1[Col]+A1", false), (List{"A1"}));
    EXPECT_EQ(visited("Table1[Col]+A1", true), (List{"Table1[Col]", "A1"}));
    EXPECT_EQ(visited("MYFUNC(-B1%,(C1))", false), (List{"B1", "C1"}));
    EXPECT_EQ(visited("(A1,B1)", false), (List{"A1", "B1"}));
    EXPECT_EQ(visited("{1,2}+Total", false), (List{}));
}

// A long chain is walked without deep recursion on the right-hand side.
TEST(FormulaRefs, WalkerHandlesDeepTrees) {
    std::string text = "=A1";
    for (int i = 0; i < 2000; ++i) text += "+A1";
    FormulaExpr expr = parse_or_fail(text);
    int count = 0;
    expr_visit_refs(expr, ExprRefVisitor([&](FormulaExpr&) { ++count; }));
    EXPECT_EQ(count, 2001);
}

std::string moved(std::string_view text, std::int64_t rows, std::int64_t cols, bool wrapping) {
    FormulaExpr expr = parse_or_fail(text);
    if (wrapping) {
        expr = expr_rebase_relative(std::move(expr), rows, cols);
    } else {
        ref_shift(expr, rows, cols);
    }
    return formula_display_text(expr);
}

TEST(FormulaRefs, BoundedAndWrappingMoves) {
    struct Case {
        const char* text;
        std::int64_t rows, cols;
        const char* bounded;
        const char* wrapping;
    };
    const Case cases[] = {
        {"=A1+$B$2", 1, 1, "=B2+$B$2", "=B2+$B$2"},
        {"=A1", -1, 0, "=#REF!", "=A1048576"},
        {"=XFD1", 0, 1, "=#REF!", "=A1"},
        {"=SUM(A:A)", 5, 0, "=SUM(A:A)", "=SUM(A:A)"},
        {"=SUM(A:A)", 0, 1, "=SUM(B:B)", "=SUM(B:B)"},
        {"=SUM(1:1)", 0, 2, "=SUM(1:1)", "=SUM(1:1)"},
        {"=SUM(A1:B2)*C1", 0, -1, "=SUM(#REF!)*B1", "=SUM(XFD1:A2)*B1"},
        {"=Sheet2!A$1#", 3, 2, "=Sheet2!C$1#", "=Sheet2!C$1#"},
        {"=A1", 1048576LL * 3 + 2, 16384LL * 5, "=#REF!", "=A3"},
        {"=$A1:A$1", -5, -5, "=#REF!", "=$A1048572:XEZ$1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moved(c.text, c.rows, c.cols, false), c.bounded) << c.text;
        EXPECT_EQ(moved(c.text, c.rows, c.cols, true), c.wrapping) << c.text;
    }
}

TEST(FormulaRefs, RelativeReferenceTest) {
    struct Case {
        const char* text;
        bool relative;
    };
    const Case cases[] = {
        {"=$A$1", false}, {"=SUM($A:$A)", false}, {"=SUM($A1:$A5)", true}, {"=SUM(A:$B)", true},
        {"=SUM($1:$3)", false}, {"=$B$2#", false}, {"=Table1[Col]", false}, {"=A$1", true},
    };
    for (const Case& c : cases) EXPECT_EQ(expr_has_relative_ref(parse_or_fail(c.text)), c.relative) << c.text;
}

TEST(FormulaRefs, SharedFormulaOffsets) {
    Formula base = formula_from_expr(parse_or_fail("=A1+$B$1"));
    EXPECT_EQ(base->row_offset, 0);
    EXPECT_EQ(formula_display_text(formula_cell_expr(base)), "=A1+$B$1");

    auto below = formula_share_offset(base, 1, 0, parse_or_fail("=A2+$B$1"));
    ASSERT_TRUE(below.has_value());
    EXPECT_EQ((*below)->expr, base->expr);  // one shared tree
    EXPECT_EQ((*below)->row_offset, 1);
    auto two_below = formula_share_offset(*below, 1, 0, parse_or_fail("=A3+$B$1"));
    ASSERT_TRUE(two_below.has_value());
    EXPECT_EQ(formula_display_text(formula_cell_expr(*two_below)), "=A3+$B$1");

    EXPECT_FALSE(formula_share_offset(base, 1, 0, parse_or_fail("=A3+$B$1")).has_value());
    Formula far = std::make_shared<const FormulaRecord>(FormulaRecord{base->expr, INT32_MAX, 0});
    EXPECT_FALSE(formula_share_offset(far, 1, 0, parse_or_fail("=A1+$B$1")).has_value());
}

}  // namespace
}  // namespace zorv::sheet
