// Defined names: lookups, validation, names from labels, changing the list as
// one undo step with renaming, evaluating formula text and value previews.
#include "sheet/workbook/names.h"

#include <gtest/gtest.h>

#include "sheet/access/typed_input.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/edit.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

Workbook workbook_with(std::initializer_list<const char*> sheet_names) {
    Workbook workbook = workbook_new();
    workbook.number_locale = number_locale_dot();
    for (const char* name : sheet_names) workbook.sheets.push_back(sheet_new(name));
    return workbook;
}

TEST(FindNameCi, AsciiFirstThenUnicodeLowerCase) {
    Workbook workbook = workbook_with({"Sheet1", "Ärger", "Übersicht"});
    EXPECT_EQ(find_name_ci(workbook.sheets, "SHEET1"), 0u);
    EXPECT_EQ(find_name_ci(workbook.sheets, "ärger"), 1u);
    EXPECT_EQ(find_name_ci(workbook.sheets, "übersicht"), 2u);
    EXPECT_EQ(find_name_ci(workbook.sheets, "Sheet"), std::nullopt);
}

TEST(NameLookup, LocalNamesWinAndQualifiedTextsFindOnlyLocalOnes) {
    Workbook workbook = workbook_with({"Sheet1", "Sheet2", "It's"});
    workbook.names.push_back(defined_name_new("Rate", std::nullopt, parse_or_fail("=1")));
    workbook.names.push_back(defined_name_new("rate", "Sheet2", parse_or_fail("=2")));
    workbook.names.push_back(defined_name_new("Total", "It's", parse_or_fail("=3")));

    EXPECT_EQ(name_lookup(workbook, 1, "RATE"), &workbook.names[1]);
    EXPECT_EQ(name_lookup(workbook, 0, "Rate"), &workbook.names[0]);
    EXPECT_EQ(name_lookup(workbook, 0, "Sheet1!Rate"), nullptr);
    EXPECT_EQ(name_lookup(workbook, 0, "Sheet2!Rate"), &workbook.names[1]);
    EXPECT_EQ(name_lookup(workbook, 0, "'It''s'!Total"), &workbook.names[2]);
    EXPECT_EQ(name_lookup(workbook, 0, "Sheet2!"), nullptr);
    EXPECT_EQ(name_lookup(workbook, 0, "Nowhere!Rate"), nullptr);
    EXPECT_EQ(name_lookup(workbook, 99, "Rate"), &workbook.names[0]);
}

TEST(NameToRange, ReferencesBecomeOrderedRanges) {
    Workbook workbook = workbook_with({"Sheet1", "Data"});
    workbook.names.push_back(defined_name_new("Block", std::nullopt, parse_or_fail("=Data!$C$5:$A$1")));
    workbook.names.push_back(defined_name_new("Here", "Data", parse_or_fail("=$B$2")));
    workbook.names.push_back(defined_name_new("Calc", std::nullopt, parse_or_fail("=1+2")));
    workbook.names.push_back(defined_name_new("Gone", std::nullopt, parse_or_fail("=Missing!A1")));

    const auto block = name_to_range(workbook, 0, "Block");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->sheet, 1u);
    EXPECT_EQ(block->range, (CellRange{0, 0, 4, 2}));
    const auto here = name_to_range(workbook, 1, "Here");
    ASSERT_TRUE(here);
    EXPECT_EQ(here->sheet, 1u);
    EXPECT_EQ(here->range, CellRange::cell(1, 1));
    EXPECT_FALSE(name_to_range(workbook, 0, "Calc"));
    EXPECT_FALSE(name_to_range(workbook, 0, "Gone"));
    EXPECT_FALSE(name_to_range(workbook, 0, "Unknown"));
}

TEST(NameValidate, GivesTheFirstBrokenRule) {
    struct Case {
        std::string text;
        std::optional<std::string_view> key;
    };
    const Case cases[] = {
        {"", "names.err_empty"},
        {std::string(256, 'a'), "names.err_long"},
        {"1abc", "names.err_start"},
        {"a b", "names.err_chars"},
        {"A1", "names.err_ref"},
        {"r1c1", "names.err_ref"},
        {"RC", "names.err_ref"},
        {"C12", "names.err_ref"},
        {"true", "names.err_ref"},
        {"Falso", "names.err_ref"},
        {"\\path", std::nullopt},
        {"_x", std::nullopt},
        {"Über.Summe", std::nullopt},
        {"Tax2024", "names.err_ref"},  // column TAX exists
        {"Taxes2024", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(name_validate(c.text), c.key);
    }
}

TEST(NameFromLabel, MakesValidNames) {
    EXPECT_EQ(name_from_label("  Net - Sales  "), "Net___Sales");
    EXPECT_EQ(name_from_label("2024"), "_2024");
    EXPECT_EQ(name_from_label("A1"), "_A1");
    EXPECT_EQ(name_from_label("?!*"), std::nullopt);
    EXPECT_EQ(name_from_label("True"), std::nullopt);
}

TEST(WorkbookSetNames, IdenticalListMakesNoStepAndCommentsCount) {
    Workbook workbook = workbook_with({"Sheet1"});
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Tax", std::nullopt, parse_or_fail("=0.2"))).ok());
    ASSERT_EQ(workbook.undo.size(), 1u);
    EXPECT_EQ(workbook.undo.back().label, "undo.names");
    ASSERT_TRUE(workbook_set_names(workbook, workbook.names).ok());
    EXPECT_EQ(workbook.undo.size(), 1u);
    std::vector<DefinedName> commented = workbook.names;
    commented[0].comment = "VAT";
    ASSERT_TRUE(workbook_set_names(workbook, commented).ok());
    EXPECT_EQ(workbook.undo.size(), 2u);

    // Putting a name again replaces it and moves it to the end.
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Other", std::nullopt, parse_or_fail("=1"))).ok());
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("TAX", std::nullopt, parse_or_fail("=0.3"))).ok());
    ASSERT_EQ(workbook.names.size(), 2u);
    EXPECT_EQ(workbook.names[1].name, "TAX");
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook.names[0].name, "Tax");
}

TEST(WorkbookSetNamesRenaming, RewritesCellFormulasOnly) {
    Workbook workbook = workbook_with({"Sheet1"});
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Tax", std::nullopt, parse_or_fail("=0.5"))).ok());
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Twice", std::nullopt, parse_or_fail("=Tax*2"))).ok());
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "=Tax*2").ok());
    ASSERT_TRUE(enter_cell_input(workbook, 0, 1, 0, "=tax(3)").ok());
    EXPECT_EQ(sheet_value_ref(workbook.sheets[0], 0, 0), Value::number(1));

    std::vector<DefinedName> names = workbook.names;
    names[0].name = "VAT";
    const NameTextChange changes[] = {{"Tax", "VAT"}};
    const size_t entries = workbook.undo.size();
    ASSERT_TRUE(workbook_set_names_renaming(workbook, names, changes).ok());
    EXPECT_EQ(workbook.undo.size(), entries + 1);

    auto text_at = [&](uint32_t row) {
        const CellEntry* entry = sheet_get_cell(workbook.sheets[0], row, 0);
        return formula_plain_text(formula_cell_expr(content_formula(entry->content)->formula));
    };
    EXPECT_EQ(text_at(0), "VAT*2");
    EXPECT_EQ(text_at(1), "VAT(3)");
    EXPECT_EQ(formula_plain_text(*workbook.names[1].formula), "Tax*2");
    EXPECT_EQ(sheet_value_ref(workbook.sheets[0], 0, 0), Value::number(1));

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(text_at(0), "Tax*2");
    EXPECT_EQ(workbook.names[0].name, "Tax");
}

TEST(WorkbookSetNamesRenaming, KeepsSharedTreesOffsetsAndSingleValueFlags) {
    Workbook workbook = workbook_with({"Sheet1"});
    ASSERT_TRUE(workbook_put_name(workbook, defined_name_new("Row", std::nullopt, parse_or_fail("={5,6,7}"))).ok());
    // As a file reader stores them: A1 and A2 hold one record of a formula
    // meant as one value, A3 the same tree one row further.
    auto loaded = std::make_shared<FormulaRecord>();
    loaded->expr = std::make_shared<const FormulaExpr>(parse_or_fail("=Row"));
    loaded->single_value = true;
    auto moved = std::make_shared<FormulaRecord>(*loaded);
    moved->row_offset = 1;
    const Formula records[] = {loaded, loaded, moved};
    for (uint32_t row = 0; row < 3; ++row)
        sheet_set_cell(workbook.sheets[0], row, 0, CellEntry(FormulaContent{Value::number(5), records[row]}));
    auto record_at = [&](uint32_t row) {
        return content_formula(sheet_get_cell(workbook.sheets[0], row, 0)->content)->formula;
    };

    std::vector<DefinedName> names = workbook.names;
    names[0].name = "Triple";
    const NameTextChange changes[] = {{"ROW", "Triple"}};
    ASSERT_TRUE(workbook_set_names_renaming(workbook, names, changes).ok());
    EXPECT_EQ(formula_plain_text(*record_at(0)->expr), "Triple");
    EXPECT_EQ(record_at(0), record_at(1));
    EXPECT_EQ(record_at(2)->expr, record_at(0)->expr);
    EXPECT_EQ(record_at(2)->row_offset, 1);
    for (uint32_t row = 0; row < 3; ++row) {
        EXPECT_TRUE(record_at(row)->single_value) << row;
        // Recalculated with the renamed name: the first element, no spill.
        EXPECT_EQ(sheet_value_ref(workbook.sheets[0], row, 0), Value::number(5)) << row;
        EXPECT_EQ(sheet_get_cell(workbook.sheets[0], row, 1), nullptr) << row;
    }
    EXPECT_TRUE(workbook.spill_map.empty());

    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(workbook.names[0].name, "Row");
    EXPECT_EQ(record_at(0), loaded);
    EXPECT_EQ(record_at(1), loaded);
    EXPECT_EQ(record_at(2), moved);
}

TEST(NamesAddIfAbsent, AbsoluteReferencesOnce) {
    std::vector<DefinedName> names;
    names_add_if_absent(names, "Data", std::string("Price"), CellRange::cell(0, 1));
    names_add_if_absent(names, "Data", std::string("Range"), CellRange{0, 0, 1, 1});
    names_add_if_absent(names, "Data", std::string("PRICE"), CellRange::cell(5, 5));
    names_add_if_absent(names, "Data", std::nullopt, CellRange::cell(5, 5));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(formula_plain_text(*names[0].formula), "Data!$B$1");
    EXPECT_EQ(formula_plain_text(*names[1].formula), "Data!$A$1:$B$2");
    EXPECT_FALSE(names[0].scope.has_value());
}

TEST(WorkbookEvalText, EvaluatesOrGivesValueError) {
    Workbook workbook = workbook_with({"Sheet1"});
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "4").ok());
    EXPECT_EQ(workbook_eval_text(workbook, 0, "=1+2"), Value::number(3));
    EXPECT_EQ(workbook_eval_text(workbook, 0, "=A1*2"), Value::number(8));
    EXPECT_EQ(workbook_eval_text(workbook, 0, "=1+"), Value::error(CellError::Value));
}

TEST(ValuePreview, ShortTexts) {
    const NumberLocale dot = number_locale_dot();
    const NumberLocale comma = number_locale_comma();
    EXPECT_EQ(value_preview(Value::text("a\"b"), dot), "\"a\"b\"");
    EXPECT_EQ(value_preview(Value::number(1.5), dot), "1.5");
    EXPECT_EQ(value_preview(Value::boolean(true), dot), "TRUE");

    std::vector<Value> thirteen;
    for (int i = 1; i <= 13; ++i) thirteen.push_back(Value::number(i));
    EXPECT_EQ(value_preview(Value::array(Matrix::from_data(1, 13, thirteen)), dot),
              "{1,2,3,4,5,6,7,8,9,10,11,12\u2026}");
    const Value column = Value::array(Matrix::from_data(3, 1, {Value::number(1), Value::number(2), Value::number(3)}));
    EXPECT_EQ(value_preview(column, dot), "{1,2,3}");
    EXPECT_EQ(value_preview(column, comma), "{1;2;3}");
    const Value square = Value::array(
        Matrix::from_data(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)}));
    EXPECT_EQ(value_preview(square, dot), "{1,2;3,4}");
}

}  // namespace
}  // namespace zorv::sheet
