// Dynamic-array spill: writing, blocking ("#SPILL!"), shrinking and clearing
// spill areas, legacy array formulas, and the rule that a blocked entry never
// clears cells that belong to another anchor's live spill.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sheet/access/typed_input.h"
#include "sheet/addr/addr.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/recalc.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;
using testing::value_at;

bool is_error(const Value& value, CellError error) { return value.is_error() && value.as_error() == error; }

Value column_of(std::initializer_list<double> numbers) {
    std::vector<Value> data;
    for (double x : numbers) data.push_back(Value::number(x));
    const std::size_t rows = data.size();
    return Value::array(Matrix::from_data(rows, 1, std::move(data)));
}

// A workbook whose A1 holds a formula (its value is handed to spill_result directly).
Workbook with_anchor() {
    Workbook workbook = workbook_new_default();
    sheet_set_cell(workbook.sheets[0], 0, 0,
                   CellEntry(FormulaContent{Value{}, formula_from_expr(expr_number(0))}));
    return workbook;
}

TEST(Spill, WritesBlocksAndReportsChangedCells) {
    Workbook workbook = with_anchor();
    std::vector<SheetCell> changed;
    Value top = spill_result(workbook, at("A1"), column_of({1, 2, 3}), changed);
    EXPECT_EQ(top.as_number(), 1);
    EXPECT_EQ(changed, (std::vector<SheetCell>{at("A2"), at("A3")}));
    ASSERT_TRUE(workbook.spill_map.contains(at("A1")));
    EXPECT_EQ(workbook.spill_map.at(at("A1")).area, (CellRange{0, 0, 2, 0}));
    EXPECT_FALSE(workbook.spill_map.at(at("A1")).blocked);
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 3);

    // The same values again change nothing.
    changed.clear();
    spill_result(workbook, at("A1"), column_of({1, 2, 3}), changed);
    EXPECT_TRUE(changed.empty());

    // Shrinking clears only what the new area leaves.
    spill_result(workbook, at("A1"), column_of({1, 2}), changed);
    EXPECT_EQ(changed, (std::vector<SheetCell>{at("A3")}));
    EXPECT_TRUE(value_at(workbook, "A3").is_empty());

    // A constant in the way blocks and is left alone.
    changed.clear();
    sheet_set_cell(workbook.sheets[0], 2, 0, CellEntry(Value::text("x")));
    EXPECT_TRUE(is_error(spill_result(workbook, at("A1"), column_of({1, 2, 3}), changed), CellError::Spill));
    EXPECT_EQ(changed, (std::vector<SheetCell>{at("A2")}));  // the old spill area is given up
    EXPECT_EQ(value_at(workbook, "A3").as_text(), "x");
    EXPECT_TRUE(workbook.spill_map.at(at("A1")).blocked);
}

TEST(Spill, ElementsAndRefusals) {
    struct Case {
        std::string name;
        Value result;
        bool expect_entry;
        std::function<void(const Workbook&, const Value&)> check;
    };
    std::vector<Value> with_empty{Value::number(4), Value{}};
    const Matrix wide = Matrix::filled(1, kSheetCols + 1, Value::number(1));
    auto lambda = std::make_shared<Lambda>();
    const std::vector<Case> cases = {
        {"empty element shows 0", Value::array(Matrix::from_data(2, 1, with_empty)), true,
         [](const Workbook& wb, const Value& top) {
             EXPECT_EQ(top.as_number(), 4);
             EXPECT_EQ(sheet_value_ref(wb.sheets[0], 1, 0).as_number(), 0);
         }},
        {"beyond the last column", Value::array(wide), false,
         [](const Workbook&, const Value& top) { EXPECT_TRUE(is_error(top, CellError::Spill)); }},
        {"empty array", Value::array(Matrix{}), false,
         [](const Workbook&, const Value& top) { EXPECT_TRUE(is_error(top, CellError::Spill)); }},
        {"lambda", Value::lambda(lambda), false,
         [](const Workbook&, const Value& top) { EXPECT_TRUE(is_error(top, CellError::Calc)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook workbook = with_anchor();
        std::vector<SheetCell> changed;
        const Value top = spill_result(workbook, at("A1"), c.result, changed);
        EXPECT_EQ(workbook.spill_map.contains(at("A1")), c.expect_entry);
        c.check(workbook, top);
    }
}

TEST(Spill, LegacyArrayFormulaFillsItsRange) {
    Workbook workbook = with_anchor();
    CellExtra extra;
    extra.array_extent = ArrayExtent{3, 2};
    cell_entry_set_extra(*sheet_get_cell_mut(workbook.sheets[0], 0, 0), std::move(extra));
    std::vector<SheetCell> changed;
    const Value row = Value::array(Matrix::from_data(1, 2, {Value::number(1), Value::number(2)}));
    spill_result(workbook, at("A1"), row, changed);
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 1);
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);

    const Value square = Value::array(
        Matrix::from_data(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)}));
    spill_result(workbook, at("A1"), square, changed);
    EXPECT_EQ(value_at(workbook, "B2").as_number(), 4);
    EXPECT_TRUE(is_error(value_at(workbook, "A3"), CellError::Na));
    EXPECT_TRUE(is_error(value_at(workbook, "B3"), CellError::Na));
}

TEST(Spill, TypingIntoTheAreaBlocksAndClearingItSpillsAgain) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "={1;2;3}");
    put(workbook, "B1", "=A3*10");
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 3);
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 30);

    put(workbook, "A2", "7");
    EXPECT_TRUE(is_error(value_at(workbook, "A1"), CellError::Spill));
    EXPECT_EQ(value_at(workbook, "A2").as_number(), 7);
    EXPECT_TRUE(value_at(workbook, "A3").is_empty());
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 0);

    put(workbook, "A2", "");
    EXPECT_EQ(value_at(workbook, "A1").as_number(), 1);
    EXPECT_EQ(value_at(workbook, "A2").as_number(), 2);
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 30);
    EXPECT_FALSE(formulas_need_recalculating(workbook));
}

TEST(Spill, OverwritingTheAnchorEmptiesItsAreaAndKeepsStyles) {
    Workbook workbook = workbook_new_default();
    // A formatted empty cell inside the area takes the spilled value and keeps its style.
    sheet_set_cell(workbook.sheets[0], 2, 0, CellEntry(NoContent{}, 3));
    put(workbook, "A1", "={1;2;3}");
    put(workbook, "C1", "=A2+A3");
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 3);
    EXPECT_EQ(sheet_get_cell(workbook.sheets[0], 2, 0)->style, 3u);
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 5);

    put(workbook, "A1", "5");
    EXPECT_FALSE(workbook.spill_map.contains(at("A1")));
    EXPECT_TRUE(value_at(workbook, "A2").is_empty());
    ASSERT_NE(sheet_get_cell(workbook.sheets[0], 2, 0), nullptr);
    EXPECT_EQ(sheet_get_cell(workbook.sheets[0], 2, 0)->style, 3u);
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 0);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 3);
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 5);
}

TEST(Spill, OverlappingAnchorsAndLeftovers) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "={1,2,3}");
    put(workbook, "B2", "=5");
    put(workbook, "A2", "={1,2}");
    // A2's area A2:B2 holds the formula B2: blocked.
    EXPECT_TRUE(is_error(value_at(workbook, "A2"), CellError::Spill));

    // A spilled cell left over from an anchor that no longer spills does not block.
    sheet_set_cell(workbook.sheets[0], 5, 1, CellEntry(SpilledContent{Value::number(9)}));
    put(workbook, "B5", "={1;2}");
    EXPECT_EQ(value_at(workbook, "B6").as_number(), 2);
}

TEST(Spill, BlockedEntryNeverClearsAnotherLiveSpill) {
    Workbook workbook = workbook_new_default();
    put(workbook, "C1", "1");
    put(workbook, "B2", "={1;2;3}");
    // A3 would spill into B3, which belongs to B2's live spill.
    put(workbook, "A3", "=C1+{0,1}");
    ASSERT_TRUE(is_error(value_at(workbook, "A3"), CellError::Spill));
    ASSERT_EQ(value_at(workbook, "B3").as_number(), 2);

    // Re-evaluating the blocked anchor, still blocked, then as a plain value.
    put(workbook, "C1", "2");
    EXPECT_TRUE(is_error(value_at(workbook, "A3"), CellError::Spill));
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);
    put(workbook, "A3", "=C1*4");
    EXPECT_EQ(value_at(workbook, "A3").as_number(), 8);
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);
    EXPECT_EQ(value_at(workbook, "B4").as_number(), 3);
    // Overwriting the blocked anchor with a constant clears nothing either.
    put(workbook, "A3", "={1,2}");
    put(workbook, "A3", "x");
    EXPECT_EQ(value_at(workbook, "B3").as_number(), 2);
}

TEST(Spill, FullRecalculationResetsAndRespills) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "={1;2}");
    sheet_set_cell(workbook.sheets[0], 9, 0, CellEntry(SpilledContent{Value::number(9)}));
    workbook_recalc(workbook);
    EXPECT_EQ(value_at(workbook, "A2").as_number(), 2);
    EXPECT_EQ(sheet_get_cell(workbook.sheets[0], 9, 0), nullptr);
    EXPECT_EQ(workbook.spill_map.size(), 1u);
}

}  // namespace
}  // namespace zorv::sheet
