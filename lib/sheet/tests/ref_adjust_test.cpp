// References following inserted and deleted rows, columns and cell blocks:
// moves, growth, shrinking and #REF! for what was deleted.
#include "sheet/formula/ref_adjust.h"

#include <gtest/gtest.h>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace zorv::sheet {
namespace {

std::string adjusted(std::string_view text, const BandShift& shift, std::string_view holder = "Data") {
    ParseResult parsed = formula_from_text(text);
    EXPECT_TRUE(parse_ok(parsed)) << text;
    FormulaExpr expr = parsed_expr(parsed);
    expr_adjust_band(expr, "Data", holder, shift);
    return formula_display_text(expr);
}

BandShift rows(uint32_t at, int64_t count) { return BandShift{ShiftAxis::Rows, at, count}; }
BandShift cols(uint32_t at, int64_t count) { return BandShift{ShiftAxis::Cols, at, count}; }

TEST(RefAdjust, WholeRowsAndColumns) {
    struct Case {
        const char* formula;
        BandShift shift;
        const char* expected;
    };
    const Case cases[] = {
        // Deleting rows 3 to 4.
        {"=SUM(A1:A10)", rows(2, -2), "=SUM(A1:A8)"},
        {"=SUM(A3:A4)", rows(2, -2), "=SUM(#REF!)"},
        {"=SUM(A4:A10)", rows(2, -2), "=SUM(A3:A8)"},
        {"=SUM(A1:A3)", rows(2, -2), "=SUM(A1:A2)"},
        {"=A5", rows(2, -2), "=A3"},
        {"=A3", rows(2, -2), "=#REF!"},
        {"=$A$5+A2", rows(2, -2), "=$A$3+A2"},
        // Inserting 2 rows before rows 1, 10 and 11.
        {"=SUM(A1:A10)", rows(0, 2), "=SUM(A3:A12)"},
        {"=SUM(A1:A10)", rows(9, 2), "=SUM(A1:A12)"},
        {"=SUM(A1:A10)", rows(10, 2), "=SUM(A1:A10)"},
        {"=A5#", rows(0, 2), "=A7#"},
        // Whole columns and whole rows.
        {"=SUM(A:C)", cols(1, 1), "=SUM(A:D)"},
        {"=SUM(1:3)", cols(1, 1), "=SUM(1:3)"},
        {"=SUM(A:C)", rows(0, 5), "=SUM(A:C)"},
        {"=SUM(B:B)", cols(1, -1), "=SUM(#REF!)"},
        // Other sheets: named in any case, or the holder's own.
        {"=DATA!A5", rows(0, 1), "=DATA!A6"},
        {"=Other!A5", rows(0, 1), "=Other!A5"},
        // Pushed past the grid: a cell becomes #REF!, a range is cut at the edge.
        {"=A1048576", rows(0, 1), "=#REF!"},
        {"=SUM(A2:A1048576)", rows(0, 1), "=SUM(A3:A1048576)"},
    };
    for (const Case& c : cases) EXPECT_EQ(adjusted(c.formula, c.shift), c.expected) << c.formula;
    // Without a sheet name a reference belongs to the holder's sheet.
    EXPECT_EQ(adjusted("=A5", rows(0, 1), "Other"), "=A5");
}

TEST(RefAdjust, CellBlockFollowsOnlyWithinItsSpan) {
    // Cells C2:D3 inserted with shift down: columns C..D from row 2 move by 2.
    const BandShift insert{ShiftAxis::Rows, 1, 2, 2, 3};
    // Cells C2:D3 deleted with shift up.
    const BandShift remove{ShiftAxis::Rows, 1, -2, 2, 3};
    struct Case {
        const char* formula;
        const BandShift* shift;
        const char* expected;
    };
    const Case cases[] = {
        {"=C5", &insert, "=C7"},
        {"=SUM(C1:D10)", &insert, "=SUM(C1:D12)"},
        {"=B5", &insert, "=B5"},                  // left of the block
        {"=SUM(B5:C6)", &insert, "=SUM(B5:C6)"},  // reaches out of the block's columns
        {"=SUM(1:3)", &insert, "=SUM(1:3)"},      // whole rows are wider than the block
        {"=C2", &remove, "=#REF!"},
        {"=C5", &remove, "=C3"},
        {"=SUM(C1:C10)", &remove, "=SUM(C1:C8)"},
        {"=E5", &remove, "=E5"},
    };
    for (const Case& c : cases) EXPECT_EQ(adjusted(c.formula, *c.shift), c.expected) << c.formula;
}

TEST(RefAdjust, UnchangedReferenceReportsNoChange) {
    ParseResult parsed = formula_from_text("=A1+B2");
    FormulaExpr expr = parsed_expr(parsed);
    EXPECT_FALSE(expr_adjust_band(expr, "Data", "Data", rows(5, 3)));
    EXPECT_TRUE(expr_adjust_band(expr, "Data", "Data", rows(0, 3)));
}

}  // namespace
}  // namespace zorv::sheet
