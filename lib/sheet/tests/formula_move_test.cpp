// Formulas copied and filled to other cells: the relative parts of their
// references move, and a reference pushed off the grid reads #REF! with the
// bounded move or comes back at the far edge with the wrapping one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

std::string copied(std::string_view text, std::int64_t rows, std::int64_t cols) {
    return formula_display_text(formula_cell_expr(formula_rebase(formula_from_expr(parse_or_fail(text)), rows, cols)));
}

std::string wrapped(std::string_view text, std::int64_t rows, std::int64_t cols) {
    return formula_display_text(expr_rebase_relative(parse_or_fail(text), rows, cols));
}

// One table for both moves: the copy of a cell (bounded) and the wrapping move
// the file readers use for formulas stored relative to another cell.
TEST(FormulaMove, CopiesAndFillsAcrossTheGrid) {
    struct Case {
        const char* text;
        std::int64_t rows, cols;
        const char* copy;
        const char* wrap;
    };
    const Case cases[] = {
        // fill down and right
        {"=A1+$B$2", 1, 1, "=B2+$B$2", "=B2+$B$2"},
        {"=SUM(A1:A3)*$C1", 4, 0, "=SUM(A5:A7)*$C5", "=SUM(A5:A7)*$C5"},
        {"=A$1+$A1", 3, 3, "=D$1+$A4", "=D$1+$A4"},
        {"=Sheet2!B2+'My sheet'!C3", 1, 0, "=Sheet2!B3+'My sheet'!C4", "=Sheet2!B3+'My sheet'!C4"},
        // the top and left edges
        {"=A1", -1, 0, "=#REF!", "=A1048576"},
        {"=B2", 0, -2, "=#REF!", "=XFD2"},
        {"=$A$1+A2", -1, 0, "=$A$1+A1", "=$A$1+A1"},
        {"=$A$1+A1", -1, 0, "=$A$1+#REF!", "=$A$1+A1048576"},
        // the bottom and right edges
        {"=XFD1", 0, 1, "=#REF!", "=A1"},
        {"=A1048576", 1, 0, "=#REF!", "=A1"},
        {"=A1048575:B1048576", 1, 0, "=#REF!", "=A1048576:B1"},
        // only the failing reference becomes #REF!, the rest of the formula stays
        {"=IF(A1>0,B2,C3)", -1, 0, "=IF(#REF!>0,B1,C2)", "=IF(A1048576>0,B1,C2)"},
        // whole columns move only across, whole rows only down
        {"=SUM(A:A)", 5, 0, "=SUM(A:A)", "=SUM(A:A)"},
        {"=SUM(A:A)", 0, 1, "=SUM(B:B)", "=SUM(B:B)"},
        {"=SUM(1:1)", 0, 2, "=SUM(1:1)", "=SUM(1:1)"},
        {"=SUM(1:1)", -1, 0, "=SUM(#REF!)", "=SUM(1048576:1048576)"},
        {"=SUM(XFD:XFD)", 0, 1, "=SUM(#REF!)", "=SUM(A:A)"},
        // spill references move like cells
        {"=A1#", 2, 0, "=A3#", "=A3#"},
        // offsets far beyond the grid
        {"=A1", 1048576LL * 3 + 2, 0, "=#REF!", "=A3"},
        {"=A1", 0, -16384LL * 2 - 1, "=#REF!", "=XFD1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copied(c.text, c.rows, c.cols), c.copy) << c.text << " by " << c.rows << "," << c.cols;
        EXPECT_EQ(wrapped(c.text, c.rows, c.cols), c.wrap) << c.text << " by " << c.rows << "," << c.cols;
    }
}

// Filling a formula down a column keeps one tree: each copy of a copy shares
// the expression of the first cell, with the offset grown by one row.
TEST(FormulaMove, FillDownSharesOneTree) {
    Formula first = formula_from_expr(parse_or_fail("=A1*$B$1"));
    Formula current = first;
    for (int row = 1; row < 1000; ++row) {
        current = formula_rebase(current, 1, 0);
        ASSERT_EQ(current->expr, first->expr) << row;
        ASSERT_EQ(current->row_offset, row);
    }
    EXPECT_EQ(formula_display_text(formula_cell_expr(current)), "=A1000*$B$1");
}

// An instance over =A1+$B$1 with offsets (2, 0) reads =A3+$B$1. Moved three
// rows up its A3 leaves the grid; the base tree moved by the summed offset
// -1 reads the same, so the result still shares the tree.
TEST(FormulaMove, RebaseSharesWhenTheSummedMoveReadsTheSame) {
    Formula base = formula_from_expr(parse_or_fail("=A1+$B$1"));
    Formula instance = std::make_shared<const FormulaRecord>(FormulaRecord{base->expr, 2, 0});
    EXPECT_EQ(formula_display_text(formula_cell_expr(instance)), "=A3+$B$1");

    Formula up = formula_rebase(instance, -3, 0);
    EXPECT_EQ(up->expr, base->expr);
    EXPECT_EQ(up->row_offset, -1);
    EXPECT_EQ(up->col_offset, 0);
    EXPECT_EQ(formula_display_text(formula_cell_expr(up)), "=#REF!+$B$1");

    // Once a reference is #REF!, moving back down does not restore it: the
    // summed move would (A1 again), so the result holds a tree of its own.
    Formula back = formula_rebase(up, 1, 0);
    EXPECT_NE(back->expr, base->expr);
    EXPECT_EQ(back->row_offset, 0);
    EXPECT_EQ(formula_display_text(formula_cell_expr(back)), "=#REF!+$B$1");

    // Distances beyond 32 bits never share.
    Formula far = formula_rebase(base, 1LL << 40, 0);
    EXPECT_NE(far->expr, base->expr);
    EXPECT_EQ(formula_display_text(formula_cell_expr(far)), "=#REF!+$B$1");
}

// The instance tree is the shared tree itself until offsets move it.
TEST(FormulaMove, InstanceTreeCopiesOnlyWhenMoved) {
    Formula base = formula_from_expr(parse_or_fail("=A1+$B$1"));
    const FormulaInstance same = formula_effective_expr(base);
    EXPECT_TRUE(same.is_shared_tree());
    EXPECT_EQ(&same.expr(), base->expr.get());
    Formula below = formula_rebase(base, 2, 0);
    const FormulaInstance moved = formula_effective_expr(below);
    EXPECT_FALSE(moved.is_shared_tree());
    EXPECT_EQ(formula_display_text(moved.expr()), "=A3+$B$1");
}

TEST(FormulaMove, RebaseKeepsTheSingleValueReading) {
    auto record = std::make_shared<FormulaRecord>();
    record->expr = std::make_shared<const FormulaExpr>(parse_or_fail("=A1:A3"));
    record->single_value = true;
    const Formula from_file = record;
    EXPECT_TRUE(formula_rebase(from_file, 1, 0)->single_value);    // shared
    EXPECT_TRUE(formula_rebase(from_file, -1, 0)->single_value);   // a tree of its own
}

}  // namespace
}  // namespace zorv::sheet
