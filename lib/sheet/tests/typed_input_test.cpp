// Typed cell input: the reading of typed texts and entering them into cells
// as one undo step (contents, implied formats, external links).
#include "sheet/access/typed_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/cell_helpers.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;

NumberLocale with_order(NumberLocale locale, uint8_t order) {
    locale.date_order = order;
    return locale;
}

TEST(ParseTypedInput, ReadsEachKindWithItsFormat) {
    struct Case {
        const char* text;
        NumberLocale locale;
        Value value;
        std::optional<std::string> format;
    };
    const NumberLocale dot = number_locale_dot();
    const NumberLocale comma = number_locale_comma();
    const Case cases[] = {
        {"", dot, Value::empty(), std::nullopt},
        {"   ", dot, Value::text("   "), std::nullopt},
        {"'", dot, Value::text(""), std::nullopt},
        {"'123", dot, Value::text("123"), std::nullopt},
        {" 'x", dot, Value::text(" 'x"), std::nullopt},
        {"1,234.5", dot, Value::number(1234.5), std::nullopt},
        {"12.50%", dot, Value::number(0.125), "0.00%"},
        {"5%", dot, Value::number(0.05), "0%"},
        {"$1,234", dot, Value::number(1234), "\"$\"#,##0.00"},
        {"12 €", dot, Value::number(12), "#,##0.00 \"€\""},
        {"£3", dot, Value::number(3), "\"£\"#,##0.00"},
        {"true", dot, Value::boolean(true), std::nullopt},
        {"Falso", dot, Value::boolean(false), std::nullopt},
        {"VERDADERO", comma, Value::boolean(true), std::nullopt},
        {"T", dot, Value::text("T"), std::nullopt},
        {"3/4/2024", with_order(dot, 1), Value::number(45355), "mm/dd/yyyy"},
        {"3/4/2024", with_order(dot, 0), Value::number(45385), "dd/mm/yyyy"},
        {"2024-01-15", with_order(dot, 0), Value::number(45306), "yyyy-mm-dd"},
        {"2024-01-15", with_order(dot, 1), Value::number(45306), "yyyy-mm-dd"},
        {"15.01.2024", with_order(comma, 0), Value::number(45306), "dd/mm/yyyy"},
        {"15.01.2024", dot, Value::text("15.01.2024"), std::nullopt},
        {"24/1/15", with_order(dot, 2), Value::number(45306), "yyyy-mm-dd"},
        {"31/04/2024", with_order(dot, 0), Value::text("31/04/2024"), std::nullopt},
        {"29/02/1900", with_order(dot, 0), Value::text("29/02/1900"), std::nullopt},
        {"1/1/1900", with_order(dot, 0), Value::number(1), "dd/mm/yyyy"},
        {"28/2/1900", with_order(dot, 0), Value::number(59), "dd/mm/yyyy"},
        {"1/3/1900", with_order(dot, 0), Value::number(61), "dd/mm/yyyy"},
        {"1/2/2024 10:30", with_order(dot, 0), Value::number(45323.4375), "dd/mm/yyyy hh:mm"},
        {"1/2/2024 25:00", with_order(dot, 0), Value::text("1/2/2024 25:00"), std::nullopt},
        {"10:30", dot, Value::number(0.4375), "hh:mm"},
        {"7:05:09", dot, Value::number(25509.0 / 86400.0), "hh:mm:ss"},
        {"1-2", dot, Value::text("1-2"), std::nullopt},
        {"-5", dot, Value::number(-5), std::nullopt},
        // A part too long for 64 bits reads as 0: the year 0 of the proleptic calendar.
        {"1/1/99999999999999999999", with_order(dot, 1), Value::number(-693960), "mm/dd/yyyy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedInput input = parse_typed_input(c.text, c.locale);
        if (c.value.is_number()) {
            ASSERT_TRUE(input.value.is_number()) << input.value;
            EXPECT_NEAR(input.value.as_number(), c.value.as_number(), 1e-9);
        } else {
            EXPECT_EQ(input.value, c.value);
        }
        EXPECT_EQ(input.format, c.format);
    }
}

TEST(ParseTypedInput, PivotsTwoDigitYears) {
    const NumberLocale locale = with_order(number_locale_dot(), 1);
    EXPECT_EQ(parse_typed_input("1/2/29", locale).value, Value::number(date_to_serial(2029, 1, 2)));
    EXPECT_EQ(parse_typed_input("1/2/30", locale).value, Value::number(date_to_serial(1930, 1, 2)));
}

const CellEntry* cell(const Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col) {
    return sheet_get_cell(workbook.sheets[sheet], row, col);
}

std::string format_of(const Workbook& workbook, const CellEntry* entry) {
    return *style_table_get(workbook.styles, entry ? entry->style : 0).number_format;
}

TEST(EnterCellInputs, StoresContentsAndFormatsAsOneStep) {
    Workbook workbook = dot_workbook();
    const CellInput inputs[] = {
        {0, 0, "12.5"}, {1, 0, "50%"}, {2, 0, "2024-05-31"}, {3, 0, "TRUE"}, {4, 0, "=SUM(A1:A3)*2"},
    };
    ASSERT_TRUE(enter_cell_inputs(workbook, 0, inputs).ok());
    ASSERT_EQ(workbook.undo.size(), 1u);
    EXPECT_EQ(workbook.undo.back().label, "undo.edit");

    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 0, 0)), Value::number(12.5));
    EXPECT_EQ(format_of(workbook, cell(workbook, 0, 0, 0)), "General");
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 1, 0)), Value::number(0.5));
    EXPECT_EQ(format_of(workbook, cell(workbook, 0, 1, 0)), "0%");
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 2, 0)), Value::number(date_to_serial(2024, 5, 31)));
    EXPECT_EQ(format_of(workbook, cell(workbook, 0, 2, 0)), "yyyy-mm-dd");
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 3, 0)), Value::boolean(true));

    const CellEntry* formula = cell(workbook, 0, 4, 0);
    ASSERT_NE(formula, nullptr);
    const FormulaContent* content = content_formula(formula->content);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(formula_plain_text(formula_cell_expr(content->formula)), "SUM(A1:A3)*2");
}

TEST(EnterCellInputs, KeepsAFormatThatIsNotGeneral) {
    Workbook workbook = dot_workbook();
    CellStyle dated = cell_style_default();
    dated.number_format = make_shared_text("dd/mm/yyyy");
    const uint32_t style = style_intern(workbook.styles, dated);
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(NoContent{}, style));
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "12%").ok());
    EXPECT_EQ(format_of(workbook, cell(workbook, 0, 0, 0)), "dd/mm/yyyy");
}

TEST(EnterCellInputs, R1C1FormulasAreReadInR1C1Workbooks) {
    Workbook workbook = dot_workbook();
    workbook.calc_options.r1c1 = 1;
    ASSERT_TRUE(enter_cell_input(workbook, 0, 2, 2, "=R[-1]C+R1C1").ok());
    const FormulaContent* content = content_formula(cell(workbook, 0, 2, 2)->content);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(formula_plain_text(formula_cell_expr(content->formula)), "C2+$A$1");
}

TEST(EnterCellInputs, UnparsableFormulaIsText) {
    Workbook workbook = dot_workbook();
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "=A1+").ok());
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 0, 0)), Value::text("=A1+"));
}

TEST(EnterCellInputs, SameCellTwiceLaterWinsAndUndoRestores) {
    Workbook workbook = dot_workbook();
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "1").ok());
    const CellInput inputs[] = {{0, 0, "2"}, {0, 0, "3"}};
    ASSERT_TRUE(enter_cell_inputs(workbook, 0, inputs).ok());
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 0, 0)), Value::number(3));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_EQ(cell_entry_value(*cell(workbook, 0, 0, 0)), Value::number(1));
}

TEST(EnterCellInputs, BadPositionsAreErrorsAndChangeNothing) {
    Workbook workbook = dot_workbook();
    EXPECT_FALSE(enter_cell_input(workbook, 1, 0, 0, "1").ok());
    EXPECT_FALSE(enter_cell_input(workbook, 0, kLastRow + 1, 0, "1").ok());
    EXPECT_FALSE(enter_cell_input(workbook, 0, 0, kLastCol + 1, "1").ok());
    EXPECT_TRUE(workbook.undo.empty());
    EXPECT_FALSE(workbook.edit_refused);
}

std::string stored_formula(const Workbook& workbook, uint32_t row, uint32_t col) {
    const FormulaContent* content = content_formula(cell(workbook, 0, row, col)->content);
    return formula_plain_text(formula_cell_expr(content->formula));
}

TEST(EnterCellInputs, RegistersExternalLinksInTheSameUndoStep) {
    Workbook workbook = dot_workbook();
    ASSERT_TRUE(enter_cell_input(workbook, 0, 0, 0, "=[Book2.xlsx]Sheet1!A1").ok());
    ASSERT_EQ(workbook.links.size(), 1u);
    EXPECT_EQ(workbook.links[0].name, "Book2.xlsx");
    EXPECT_EQ(workbook.links[0].sheet_names, std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(stored_formula(workbook, 0, 0), "[1]Sheet1!A1");
    EXPECT_EQ(workbook.undo.size(), 1u);

    // A reference that already names a link by number registers nothing.
    ASSERT_TRUE(enter_cell_input(workbook, 0, 1, 0, "=[1]Sheet2!B2").ok());
    EXPECT_EQ(workbook.links[0].sheet_names.size(), 1u);

    ASSERT_TRUE(workbook_undo(workbook));
    ASSERT_TRUE(workbook_undo(workbook));
    EXPECT_TRUE(workbook.links.empty());
    EXPECT_EQ(cell(workbook, 0, 0, 0), nullptr);
    ASSERT_TRUE(workbook_redo(workbook));
    EXPECT_EQ(workbook.links.size(), 1u);
}

TEST(EnterCellInputs, RefusedStepAddsNoLinks) {
    Workbook workbook = dot_workbook();
    workbook.read_only = true;
    EXPECT_FALSE(enter_cell_input(workbook, 0, 0, 0, "=[Book2.xlsx]Sheet1!A1").ok());
    EXPECT_TRUE(workbook.edit_refused);
    EXPECT_TRUE(workbook.links.empty());
    EXPECT_EQ(cell(workbook, 0, 0, 0), nullptr);
}

}  // namespace
}  // namespace zorv::sheet
