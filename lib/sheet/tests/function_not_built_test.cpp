// Formulas that need a function not built yet: the evaluator reports it
// apart from any error value, recalculation keeps the result the cell had
// (a file's cached value and spill) and computes dependents from it, and a
// formula typed here without such a result shows #CALC!. Also the formulas of
// older files that mean one value: an array result shows its first element.
#include <gtest/gtest.h>

#include <string_view>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/dispatch.h"
#include "sheet/recalc/recalc.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;
using testing::value_at;

FormulaExpr parse(std::string_view text) {
    auto parsed = formula_from_text(text);
    EXPECT_TRUE(parse_ok(parsed)) << text;
    return parse_ok(parsed) ? parsed_expr(parsed) : expr_number(0);
}

// A formula cell as a file reader stores it: the formula and the value the file cached.
void put_loaded(Workbook& workbook, std::string_view a1, std::string_view formula, Value cached,
                bool single_value = false) {
    auto record = std::make_shared<FormulaRecord>();
    record->expr = std::make_shared<const FormulaExpr>(parse(formula));
    record->single_value = single_value;
    const SheetCell cell = at(a1);
    sheet_set_cell(workbook.sheets[0], cell.row, cell.col, CellEntry(FormulaContent{std::move(cached), record}));
}

void put_spilled(Workbook& workbook, std::string_view a1, Value value) {
    const SheetCell cell = at(a1);
    sheet_set_cell(workbook.sheets[0], cell.row, cell.col, CellEntry(SpilledContent{std::move(value)}));
}

bool is_calc(const Value& value) { return value.is_error() && value.as_error() == CellError::Calc; }

TEST(FunctionNotBuilt, BuiltAndNotBuiltFunctions) {
    struct Case {
        std::string_view formula;
        bool calls_not_built;
    };
    const Case cases[] = {
        {"=SUM(1,2)+IF(TRUE,1,2)", false}, {"=1+BESSELJ(1.5,0)", true},   {"=-(VLOOKUP(1,A1:B2,2))", true},
        {"=SUM({1,2})&TEXT(1,\"0\")", true}, {"=LET(x,1,x+1)", false},     {"=FOO(1)", false},
        {"=IFERROR(1,(BESSELJ(1,0)))%", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expr_calls_function_not_built(parse(c.formula)), c.calls_not_built) << c.formula;
    }
}

TEST(FunctionNotBuilt, LoadedResultsStayAndFeedTheirDependents) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "1");
    put_loaded(workbook, "B1", "=BESSELJ(A1/3,2)", Value::number(0.33));
    put_loaded(workbook, "B2", "=IFERROR(BESSELJ(A1,0),5)", Value::text("kept"));
    put_loaded(workbook, "B3", "=B1*100", Value::number(1));  // a dependent's stale cache is recomputed
    workbook_recalc(workbook);
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 0.33);
    EXPECT_EQ(value_at(workbook, "B2").as_text(), "kept");  // IFERROR does not hide the missing function
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 33);

    // Edits elsewhere recalculate around it; typed formulas read the kept value.
    put(workbook, "C1", "=B1+1");
    put(workbook, "Z9", "1");
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 1.33);
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 0.33);

    // Typed here, with no result to keep: #CALC!, and IFERROR does not turn it into 5.
    put(workbook, "D1", "=BESSELJ(2.5,0)");
    put(workbook, "D2", "=IFERROR(BESSELJ(2.5,0),5)");
    EXPECT_TRUE(is_calc(value_at(workbook, "D1")));
    EXPECT_TRUE(is_calc(value_at(workbook, "D2")));
    workbook_recalc(workbook);
    EXPECT_TRUE(is_calc(value_at(workbook, "D1")));
}

TEST(FunctionNotBuilt, LoadedSpillStaysThroughFullRecalculation) {
    Workbook workbook = workbook_new_default();
    put(workbook, "D1", "3");
    put(workbook, "D2", "1");
    put(workbook, "D3", "2");
    put_loaded(workbook, "B1", "=BESSELJ(D1:D3,0)", Value::number(3));
    put_spilled(workbook, "B2", Value::number(1));
    put_spilled(workbook, "B3", Value::number(2));
    spill_map_insert(workbook, at("B1"), SpillEntry{CellRange{0, 1, 2, 1}, false});
    put_loaded(workbook, "C1", "=B3*10", Value{});
    workbook_recalc(workbook);
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 3);
    EXPECT_EQ(value_at(workbook, "B2").as_number(), 1);
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 20);
    ASSERT_TRUE(workbook.spill_map.contains(at("B1")));
    EXPECT_FALSE(workbook.spill_map.at(at("B1")).blocked);

    // The kept spill blocks another anchor as any live spill does.
    put(workbook, "A2", "={7,8}");
    EXPECT_TRUE(value_at(workbook, "A2").is_error());
    EXPECT_EQ(value_at(workbook, "B2").as_number(), 1);
    workbook_calculate_now(workbook);
    EXPECT_EQ(value_at(workbook, "B2").as_number(), 1);
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);
    EXPECT_TRUE(spill_tiles_consistent(workbook));
}

TEST(FunctionNotBuilt, OrdinaryFormulaOfAFileShowsTheFirstElement) {
    Workbook workbook = workbook_new_default();
    put_loaded(workbook, "A1", "={5,6,7}", Value::number(5), true);
    put_loaded(workbook, "A2", "={5,6,7}", Value::number(5), false);
    workbook_recalc(workbook);
    EXPECT_EQ(value_at(workbook, "A1").as_number(), 5);
    EXPECT_FALSE(workbook.spill_map.contains(at("A1")));
    EXPECT_TRUE(value_at(workbook, "B1").is_empty());
    // The same formula without the mark is a dynamic array and spills.
    EXPECT_EQ(value_at(workbook, "C2").as_number(), 7);
}

}  // namespace
}  // namespace zorv::sheet
