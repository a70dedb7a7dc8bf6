// Direct formulas (numbers, same-sheet references, parentheses, arithmetic)
// read in place at a cell's offsets: the same value and precedents as the
// moved tree through the full evaluator, and a hand-back to it for anything
// that is not a plain number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/evaluator.h"
#include "sheet/workbook/direct_formula.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;

FormulaExpr parsed(std::string_view text) {
    ParseResult result = formula_from_text(text);
    EXPECT_TRUE(parse_ok(result)) << text;
    return parse_ok(result) ? parsed_expr(result) : expr_number(0);
}

// A1 0.3, A2 0.1, A3 0.2, B1 "x", B2 empty, C1 5, C2 -2.
Workbook sample_workbook() {
    Workbook workbook = testing::dot_workbook();
    put(workbook, "A1", "0.3");
    put(workbook, "A2", "0.1");
    put(workbook, "A3", "0.2");
    put(workbook, "B1", "'x");
    put(workbook, "C1", "5");
    put(workbook, "C2", "-2");
    return workbook;
}

// Stores `text` at `cell` as a shared formula moved by the offsets.
void put_shared(Workbook& workbook, SheetCell cell, std::string_view text, std::int32_t rows, std::int32_t cols) {
    auto expr = std::make_shared<const FormulaExpr>(parsed(text));
    auto record = std::make_shared<FormulaRecord>(FormulaRecord{expr, rows, cols});
    sheet_set_cell(workbook.sheets[0], cell.row, cell.col, CellEntry(FormulaContent{Value{}, record}));
}

TEST(DirectFormula, KindsThatQualify) {
    struct Case {
        const char* text;
        bool direct;
    };
    for (Case c : {Case{"=A1+1", true}, Case{"=(C1*2-(A1+A2))/A3^2", true}, Case{"=$C$1-A$2", true},
                   Case{"=7", true}, Case{"=SUM(A1)", false}, Case{"=A1&1", false}, Case{"=A1>1", false},
                   Case{"=-A1", false}, Case{"=Sheet1!A1+1", false}, Case{"=A1:A2", false}, Case{"=A1%", false}}) {
        EXPECT_EQ(is_direct_formula(parsed(c.text)), c.direct) << c.text;
    }
}

// The number read in place equals the full evaluator's on the moved tree;
// what is no plain number is handed back.
TEST(DirectFormula, NumberMatchesTheMovedTree) {
    const Workbook workbook = sample_workbook();
    const WorkbookEvalSource source(workbook);
    struct Case {
        const char* text;
        std::int32_t rows, cols;
        const char* cell;  // where the moved formula stands
        bool number;       // a plain number comes out in place
    };
    for (Case c : {Case{"=A1+1", 0, 0, "D1", true}, Case{"=A1+1", 1, 0, "D2", true},
                   Case{"=(C1*2-(A1+A2))/A3^2", 0, 0, "D1", true}, Case{"=$C$1-A$1*C1", 1, 0, "D2", true},
                   Case{"=B2+1", 0, 0, "D1", true}, Case{"=A2*C2+A3", 0, 1, "E1", true},
                   Case{"=B1+1", 0, 0, "D1", false}, Case{"=C1/B2", 0, 0, "D1", false},
                   Case{"=C2^0.5", 0, 0, "D1", false}, Case{"=A1+1", -1, 0, "D1", false},
                   Case{"=A1+1", 0, -1, "D1", false}}) {
        const FormulaExpr shared = parsed(c.text);
        const SheetCell cell = at(c.cell);
        const std::optional<double> direct = direct_formula_number(source, 0, shared, c.rows, c.cols);
        FormulaExpr moved = shared;
        ref_shift(moved, c.rows, c.cols);
        EvalContext ctx = make_eval_context(source, 0, cell.row, cell.col, workbook.number_locale);
        const Value full = eval_formula_expr(ctx, moved);
        ASSERT_EQ(direct.has_value(), c.number) << c.text << " moved " << c.rows << "," << c.cols;
        if (c.number) {
            ASSERT_TRUE(full.is_number()) << c.text;
            EXPECT_EQ(*direct, full.as_number()) << c.text;
        } else {
            EXPECT_FALSE(full.is_number()) << c.text;
        }
    }
}

// Through eval_cell: errors, texts and references leaving the grid come out
// as the full evaluator gives them, and cancellation noise still reads 0.
TEST(DirectFormula, CellResultsKeepTheEvaluatorsRules) {
    Workbook workbook = sample_workbook();
    struct Case {
        const char* text;
        std::int32_t rows;
        const char* cell;
        Value expected;
    };
    const std::vector<Case> cases = {
        {"=A1+1", 1, "E2", Value::number(1.1)},
        {"=A1-A2-A3", 0, "E1", Value::number(0)},
        {"=B1+1", 0, "E1", Value::error(CellError::Value)},
        {"=C1/B2", 0, "E1", Value::error(CellError::Div0)},
        {"=A2+1", -2, "E1", Value::error(CellError::Ref)},
        {"=C1*C2", 0, "E1", Value::number(-10)},
    };
    for (const Case& c : cases) {
        const SheetCell cell = at(c.cell);
        put_shared(workbook, cell, c.text, c.rows, 0);
        const Value result = eval_cell(workbook, cell);
        EXPECT_TRUE(value_eq(result, c.expected)) << c.text << " moved " << c.rows;
    }
}

// Precedents read in place equal those of the moved tree; a reference
// leaving the grid hands back to the full collector.
TEST(DirectFormula, PrecedentsMatchTheMovedTree) {
    const Workbook workbook = sample_workbook();
    struct Case {
        const char* text;
        std::int32_t rows, cols;
        bool in_place;
    };
    for (Case c : {Case{"=A1+1", 5, 0, true}, Case{"=$C$1-A$2*(B3+B3)", 2, 3, true}, Case{"=7", 0, 0, true},
                   Case{"=A2+$C$1", -1, 0, true}, Case{"=A2+$C$1", -2, 0, false}}) {
        const FormulaExpr shared = parsed(c.text);
        std::vector<PrecedentRef> direct;
        EXPECT_EQ(direct_formula_precedents(shared, 0, c.rows, c.cols, direct), c.in_place) << c.text;
        if (!c.in_place) {
            EXPECT_TRUE(direct.empty());
            continue;
        }
        FormulaExpr moved = shared;
        ref_shift(moved, c.rows, c.cols);
        EXPECT_EQ(direct, formula_precedents_at(workbook, 0, 10, 10, moved)) << c.text;
    }
}

}  // namespace
}  // namespace zorv::sheet
