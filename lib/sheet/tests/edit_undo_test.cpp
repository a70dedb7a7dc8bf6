// The edit road: workbook_edit with its refusals and sheet-group widening,
// applying steps and their inverses, undo, redo and merging undo entries.
#include "sheet/workbook/edit.h"

#include <gtest/gtest.h>

#include "sheet/access/typed_input.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/workbook/apply_steps.h"

namespace zorv::sheet {
namespace {

Workbook workbook_with_sheets(int count) {
    Workbook workbook = workbook_new();
    workbook.number_locale = number_locale_dot();
    for (int i = 0; i < count; ++i) workbook.sheets.push_back(sheet_new("Sheet" + std::to_string(i + 1)));
    return workbook;
}

Value value_at(const Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col) {
    return sheet_value_ref(workbook.sheets[sheet], row, col);
}

UndoStep set_number(uint32_t sheet, uint32_t row, uint32_t col, double x) {
    Edit edit{sheet, {}};
    edit.changes.push_back(CellChange{row, col, CellEntry(Value::number(x))});
    return UndoStep(std::move(edit));
}

CellEntry formula_entry(std::string_view text) {
    ParseResult parsed = formula_from_text(text);
    EXPECT_TRUE(parse_ok(parsed)) << text;
    return CellEntry(FormulaContent{Value::empty(), formula_from_expr(parsed_expr(parsed))});
}

TEST(WorkbookEdit, UndoAndRedoRestoreContentsAndLabels) {
    Workbook workbook = workbook_with_sheets(1);
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 1), "undo.paste").ok());
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 2), "undo.edit").ok());
    EXPECT_EQ(workbook.edit_counter, 2u);

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(1));
    ASSERT_EQ(workbook.redo.size(), 1u);
    EXPECT_EQ(workbook.redo.back().label, "undo.edit");
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::empty());
    EXPECT_EQ(sheet_get_cell(workbook.sheets[0], 0, 0), nullptr);
    EXPECT_FALSE(workbook_undo(workbook));

    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(1));
    EXPECT_EQ(workbook.undo.back().label, "undo.paste");
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(2));
    EXPECT_FALSE(workbook_redo(workbook));
    EXPECT_EQ(workbook.edit_counter, 2u);

    // A new edit after an undo empties the redo list.
    ASSERT_TRUE(workbook_undo(workbook));
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 1, 0, 5), "undo.edit").ok());
    EXPECT_TRUE(workbook.redo.empty());
}

TEST(WorkbookEdit, FormulasRecalculateAfterEditUndoAndRedo) {
    Workbook workbook = workbook_with_sheets(1);
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "2").ok());
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 1, "=A1*10").ok());
    EXPECT_EQ(value_at(workbook, 0, 0, 1), Value::number(20));
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "3").ok());
    EXPECT_EQ(value_at(workbook, 0, 0, 1), Value::number(30));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 1), Value::number(20));
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 1), Value::number(30));
}

TEST(WorkbookEdit, ReadOnlyRefusesButUndoStillWorks) {
    Workbook workbook = workbook_with_sheets(1);
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 1), "undo.edit").ok());
    workbook.read_only = true;
    EXPECT_FALSE(workbook_edit(workbook, set_number(0, 0, 0, 2), "undo.edit").ok());
    EXPECT_TRUE(workbook.edit_refused);
    EXPECT_EQ(workbook.undo.size(), 1u);
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(1));
    EXPECT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::empty());
}

TEST(WorkbookEdit, UndoListKeepsAtMost500Entries) {
    Workbook workbook = workbook_with_sheets(1);
    for (int i = 0; i < 501; ++i) ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, i), "undo.edit").ok());
    EXPECT_EQ(workbook.undo.size(), 500u);
    // The oldest entry (which removed the cell) is gone: undoing all leaves value 0.
    while (workbook_undo(workbook)) {
    }
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(0));
}

TEST(WorkbookEdit, BadPositionsAreErrorsNotAborts) {
    Workbook workbook = workbook_with_sheets(1);
    EXPECT_FALSE(workbook_edit(workbook, set_number(3, 0, 0, 1), "undo.edit").ok());
    EXPECT_FALSE(workbook_edit(workbook, set_number(0, kLastRow + 1, 0, 1), "undo.edit").ok());
    Compound compound;
    compound.steps.push_back(set_number(0, 0, 0, 1));
    compound.steps.push_back(UndoStep(Freeze{7, 0, 0, 1, 1}));
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(std::move(compound)), "undo.edit").ok());
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::empty());
    EXPECT_TRUE(workbook.undo.empty());
    EXPECT_FALSE(workbook_apply_action(workbook, UndoStep(Protect{ProtectTarget::Sheet, 9, std::nullopt})).ok());
    // Kinds that cannot be applied yet are errors as well, with nothing changed.
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(InsertRowList{0, {0}}), "undo.insert_rows").ok());
    EXPECT_TRUE(workbook.undo.empty());
}

TEST(WorkbookEdit, GroupedSheetsChangeTogetherByLabel) {
    Workbook workbook = workbook_with_sheets(3);
    workbook.sheet_group = {0, 1, 2};
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 7), "undo.paste").ok());
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(value_at(workbook, s, 0, 0), Value::number(7)) << s;
    EXPECT_EQ(workbook.undo.size(), 1u);
    ASSERT_TRUE(workbook_undo(workbook));
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(value_at(workbook, s, 0, 0), Value::empty()) << s;

    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 8), "undo.sort").ok());
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::number(8));
    EXPECT_EQ(value_at(workbook, 1, 0, 0), Value::empty());
}

TEST(WorkbookEdit, GroupedStepRefusedOnOneSheetIsRefusedWhole) {
    Workbook workbook = workbook_with_sheets(2);
    workbook.sheet_group = {0, 1};
    workbook.enforce_protection = true;
    workbook.sheets[1].protection = SheetProtection{};  // locked cells, no allowances beyond selecting

    EXPECT_FALSE(workbook_edit(workbook, set_number(0, 0, 0, 1), "undo.edit").ok());
    EXPECT_TRUE(workbook.edit_refused);
    EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::empty());
    EXPECT_EQ(value_at(workbook, 1, 0, 0), Value::empty());
    EXPECT_TRUE(workbook.undo.empty());

    ColWidth widths{0, {SizeChange{2, 50.0f}}};
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(widths), "undo.col_width").ok());
    EXPECT_EQ(axis_size(workbook.sheets[0].col_widths, 2), kDefaultColumnWidth);
}

TEST(WorkbookEdit, GroupedCompoundRefusedMidwayUndoesItsEarlierMembers) {
    Workbook workbook = workbook_with_sheets(2);
    workbook.sheet_group = {0, 1};
    workbook.enforce_protection = true;
    SheetProtection protection;
    protection.allowances = AllowFormatColumns;  // widths may change, locked cells may not
    workbook.sheets[1].protection = protection;

    Compound compound;
    compound.steps.push_back(UndoStep(ColWidth{0, {SizeChange{2, 50.0f}}}));
    compound.steps.push_back(set_number(0, 0, 0, 1));
    EXPECT_FALSE(workbook_edit(workbook, UndoStep(std::move(compound)), "undo.col_width").ok());
    for (uint32_t s = 0; s < 2; ++s) {
        EXPECT_EQ(axis_size(workbook.sheets[s].col_widths, 2), kDefaultColumnWidth) << s;
        EXPECT_EQ(value_at(workbook, s, 0, 0), Value::empty()) << s;
    }
    EXPECT_TRUE(workbook.undo.empty());
}

TEST(RollBackApplied, UndoesWhatItCanAndSaysWhenOneStepCannotBeUndone) {
    struct Case {
        bool with_bad_inverse;
        bool partly_changed;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        Workbook workbook = workbook_with_sheets(1);
        std::vector<UndoStep> inverses;
        inverses.push_back(workbook_apply_action(workbook, set_number(0, 0, 0, 1)).value());
        if (c.with_bad_inverse) inverses.push_back(set_number(5, 0, 0, 1));  // names a sheet that is not there
        inverses.push_back(workbook_apply_action(workbook, set_number(0, 1, 0, 2)).value());
        workbook.full_recalc_requested = false;

        const Error error = roll_back_applied(workbook, std::move(inverses), make_error("refused"));
        EXPECT_EQ(value_at(workbook, 0, 0, 0), Value::empty()) << c.with_bad_inverse;
        EXPECT_EQ(value_at(workbook, 0, 1, 0), Value::empty()) << c.with_bad_inverse;
        EXPECT_TRUE(error.message.starts_with("refused")) << error.message;
        EXPECT_EQ(error.message.find("partly changed") != std::string::npos, c.partly_changed) << error.message;
        EXPECT_EQ(workbook.full_recalc_requested, c.partly_changed);
    }
}

TEST(StepAllowedByProtection, FollowsTheAllowances) {
    Workbook workbook = workbook_with_sheets(1);
    SheetProtection protection;
    protection.allowances = AllowAutoFilter;
    workbook.sheets[0].protection = protection;

    EXPECT_FALSE(step_allowed_by_protection(workbook, UndoStep(RowHeight{0, {SizeChange{1, 0.0f}}})));
    Compound filter_and_rows;
    filter_and_rows.steps.push_back(UndoStep(Filter{0, AutoFilter{CellRange{0, 0, 9, 1}, {}}}));
    filter_and_rows.steps.push_back(UndoStep(RowHeight{0, {SizeChange{1, 0.0f}}}));
    EXPECT_TRUE(step_allowed_by_protection(workbook, UndoStep(filter_and_rows)));
    EXPECT_TRUE(step_allowed_by_protection(workbook, UndoStep(Freeze{0, 1, 1, 1, 1})));
    EXPECT_FALSE(step_allowed_by_protection(workbook, UndoStep(Merge{0, {CellRange{0, 0, 1, 1}}})));

    // Locked cells keep their content; unlocked cells may change.
    EXPECT_FALSE(step_allowed_by_protection(workbook, set_number(0, 0, 0, 1)));
    CellStyle open = cell_style_default();
    open.unlocked = true;
    const uint32_t unlocked = style_intern(workbook.styles, open);
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(NoContent{}, unlocked));
    Edit edit{0, {CellChange{0, 0, CellEntry(Value::number(1), unlocked)}}};
    EXPECT_TRUE(step_allowed_by_protection(workbook, UndoStep(edit)));
    // Clearing an absent cell is always allowed.
    EXPECT_TRUE(step_allowed_by_protection(workbook, UndoStep(Edit{0, {CellChange{5, 5, std::nullopt}}})));

    workbook.structure_protection = SheetProtection{};
    EXPECT_FALSE(step_allowed_by_protection(workbook, UndoStep(RenameSheet{"New", 0})));
}

TEST(StepAllowedByProtection, EditRangesAndObjectsOfLockedCells) {
    Workbook workbook = workbook_with_sheets(1);
    workbook.sheets[0].protection = SheetProtection{};
    AllowedEditRange open_range{"Open", {CellRange{0, 0, 0, 0}}, {}, {}, false, false};
    AllowedEditRange closed_range{"Closed", {CellRange{1, 0, 1, 0}}, {LegacyHash{0x83AF}}, {}, false, false};
    workbook.sheets[0].edit_ranges = {open_range, closed_range};
    EXPECT_TRUE(step_allowed_by_protection(workbook, set_number(0, 0, 0, 1)));
    EXPECT_FALSE(step_allowed_by_protection(workbook, set_number(0, 1, 0, 1)));
    workbook.sheets[0].edit_ranges[1].unlocked = true;  // its password was given
    EXPECT_TRUE(step_allowed_by_protection(workbook, set_number(0, 1, 0, 1)));

    // A link is an object: on a locked cell it needs the objects allowance.
    CellEntry linked(Value::number(3));
    linked.extra = std::make_unique<CellExtra>();
    linked.extra->link = CellLink{"https://example.com", ""};
    sheet_set_cell(workbook.sheets[0], 5, 5, CellEntry(Value::number(3)));
    const UndoStep add_link(Edit{0, {CellChange{5, 5, linked}}});
    EXPECT_FALSE(step_allowed_by_protection(workbook, add_link));
    workbook.sheets[0].protection->allowances |= AllowObjects;
    EXPECT_TRUE(step_allowed_by_protection(workbook, add_link));
}

TEST(ApplyAction, ReplacementStepsSwapAndInvert) {
    Workbook workbook = workbook_with_sheets(1);
    const std::vector<CellRange> merged = {CellRange{0, 0, 1, 1}};
    Result<UndoStep> inverse = workbook_apply_action(workbook, UndoStep(Merge{0, merged}));
    ASSERT_TRUE(inverse.ok());
    EXPECT_EQ(workbook.sheets[0].merged, merged);
    Result<UndoStep> again = workbook_apply_action(workbook, std::move(inverse).value());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(workbook.sheets[0].merged.empty());
    EXPECT_EQ(again->get_if<Merge>()->ranges, merged);

    // Freeze keeps the pane top row inside the frozen rows.
    ASSERT_TRUE(workbook_apply_action(workbook, UndoStep(Freeze{0, 9, 3, 5, 0})).ok());
    EXPECT_EQ(workbook.sheets[0].pane_top_row, 4u);
    EXPECT_EQ(workbook.sheets[0].pane_left_col, 0u);

    // Calc sets the full-recalculation flag only for automatic calculation.
    CalcOptions manual;
    manual.manual = 1;
    ASSERT_TRUE(workbook_apply_action(workbook, UndoStep(Calc{manual})).ok());
    EXPECT_FALSE(workbook.full_recalc_requested);
    ASSERT_TRUE(workbook_apply_action(workbook, UndoStep(Calc{CalcOptions{}})).ok());
    EXPECT_TRUE(workbook.full_recalc_requested);

    // Protect with the workbook as target ignores the sheet position it carries.
    ASSERT_TRUE(workbook_apply_action(workbook, UndoStep(Protect{ProtectTarget::Workbook, 42, SheetProtection{}})).ok());
    EXPECT_TRUE(workbook.structure_protection.has_value());
}

TEST(ApplyAction, CompoundInverseRunsBackwards) {
    Workbook workbook = workbook_with_sheets(1);
    Compound compound;
    compound.steps.push_back(set_number(0, 0, 0, 1));
    compound.steps.push_back(UndoStep(Merge{0, {CellRange{0, 0, 0, 1}}}));
    Result<UndoStep> inverse = workbook_apply_action(workbook, UndoStep(std::move(compound)));
    ASSERT_TRUE(inverse.ok());
    const Compound* members = inverse->get_if<Compound>();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->steps.size(), 2u);
    EXPECT_TRUE(members->steps[0].is<Merge>());
    EXPECT_TRUE(members->steps[1].is<Edit>());

    Result<UndoStep> empty = workbook_apply_action(workbook, UndoStep(Compound{}));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->get_if<Compound>()->steps.empty());
    EXPECT_STREQ(undo_step_label(UndoStep(Compound{})), "undo.edit");
}

TEST(ApplyAction, CellEditsKeepTheRecalculationBookkeeping) {
    Workbook workbook = workbook_with_sheets(1);
    Edit now{0, {CellChange{0, 0, formula_entry("=NOW()")}, CellChange{1, 0, formula_entry("=SUBTOTAL(9,A3:A9)")}}};
    ASSERT_TRUE(workbook_apply_action(workbook, UndoStep(now)).ok());
    EXPECT_EQ(workbook.volatile_cells.count(CellPos{0, 0, 0}), 1u);
    EXPECT_EQ(workbook.subtotal_cells.count(CellPos{0, 1, 0}), 1u);
    std::vector<CellPos> dependents;
    dependents_of(workbook.dependency_graph, CellPos{0, 4, 0}, dependents);
    EXPECT_EQ(dependents, std::vector<CellPos>{CellPos({0, 1, 0})});

    workbook.changed_cells.clear();
    ASSERT_TRUE(workbook_apply_action(workbook, set_number(0, 0, 0, 1)).ok());
    ASSERT_TRUE(workbook_apply_action(workbook, set_number(0, 1, 0, 1)).ok());
    EXPECT_TRUE(workbook.volatile_cells.empty());
    EXPECT_TRUE(workbook.subtotal_cells.empty());
    dependents.clear();
    dependents_of(workbook.dependency_graph, CellPos{0, 4, 0}, dependents);
    EXPECT_TRUE(dependents.empty());
    EXPECT_EQ(workbook.changed_cells, (std::vector<CellPos>{{0, 0, 0}, {0, 1, 0}}));
}

TEST(UndoGroupLast, MergesTheNewestEntries) {
    Workbook workbook = workbook_with_sheets(1);
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, i, i), "undo.edit").ok());
    undo_group_last(workbook, 1, "undo.fill");
    EXPECT_EQ(workbook.undo.size(), 3u);
    undo_group_last(workbook, 10, "undo.fill");
    ASSERT_EQ(workbook.undo.size(), 1u);
    EXPECT_EQ(workbook.undo.back().label, "undo.fill");
    ASSERT_TRUE(workbook_undo(workbook));
    for (uint32_t col = 1; col <= 3; ++col) EXPECT_EQ(value_at(workbook, 0, 0, col), Value::empty());
}

TEST(MacroRecording, SortLineAndSelection) {
    Workbook workbook = workbook_with_sheets(1);
    MacroRecorder recorder;
    recorder.last_sheet = "Sheet1";
    recorder.current_sheet = "Sheet1";
    recorder.selection = CellRange{0, 0, 9, 1};
    recorder.active = {0, 0};
    recorder.sort_spec = SortRecordSpec{{{0, true}, {1, false}}, 0, CellRange{0, 0, 9, 1}, false, false};
    workbook.recorder = recorder;
    ASSERT_TRUE(workbook_edit(workbook, set_number(0, 0, 0, 1), "undo.sort").ok());
    ASSERT_TRUE(workbook.recorder.has_value());
    const std::vector<std::string> expected = {
        "Range(\"A1:B10\").Select",
        "Selection.Sort Key1:=ActiveCell, Order1:=xlAscending, Key2:=Range(\"B1\"), Order2:=xlDescending, "
        "Header:=xlNo",
    };
    EXPECT_EQ(workbook.recorder->lines, expected);
    EXPECT_FALSE(workbook.recorder->sort_spec.has_value());
}

}  // namespace
}  // namespace zorv::sheet
