// Typed input to cell content and cells to display and edit text, through a
// real workbook and the real parser, typed-input reader and number formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/access/cell_input.h"
#include "sheet/functions/criteria.h"
#include "sheet/value/number_locale.h"
#include "sheet/workbook/cell_number_format.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;

TEST(CellInput, FormulasAndTextThatLooksLikeOne) {
    Workbook workbook = dot_workbook();
    {
        ParsedInput parsed = parse_cell_input(workbook, "=SUM(A1:A3)");
        const FormulaContent* formula = content_formula(parsed.content);
        ASSERT_NE(formula, nullptr);
        EXPECT_TRUE(formula->cached.is_empty());
        ASSERT_NE(formula->formula, nullptr);
        EXPECT_EQ(formula->formula->row_offset, 0);
        EXPECT_FALSE(parsed.format_hint.has_value());
    }
    struct Case { const char* text; const char* stored; };
    for (Case c : {Case{"=1+", "=1+"}, Case{"=", "="}, Case{"=SUM(", "=SUM("}}) {
        ParsedInput parsed = parse_cell_input(workbook, c.text);
        const Value* value = std::get_if<Value>(&parsed.content);
        ASSERT_NE(value, nullptr) << c.text;
        ASSERT_TRUE(value->is_text()) << c.text;
        EXPECT_EQ(value->as_text(), c.stored);
        EXPECT_FALSE(parsed.format_hint.has_value());
    }
}

TEST(CellInput, TypedValuesAndHints) {
    Workbook workbook = dot_workbook();
    ParsedInput empty = parse_cell_input(workbook, "");
    EXPECT_TRUE(std::holds_alternative<NoContent>(empty.content));
    EXPECT_FALSE(empty.format_hint.has_value());

    ParsedInput percent = parse_cell_input(workbook, "50%");
    const Value* value = std::get_if<Value>(&percent.content);
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->as_number(), 0.5);
    EXPECT_EQ(percent.format_hint, std::optional<std::string>("0%"));

    ParsedInput number = parse_cell_input(workbook, "42");
    EXPECT_EQ(std::get<Value>(number.content).as_number(), 42);
    EXPECT_FALSE(number.format_hint.has_value());
}

TEST(CellInput, FormatHintOnlyForGeneralStyles) {
    Workbook workbook = dot_workbook();
    auto style_with = [&](const char* code) {
        CellStyle style = cell_style_default();
        style.number_format = make_shared_text(code);
        return style_intern(workbook.styles, style);
    };
    const uint32_t fixed = style_with("0.00");
    const uint32_t lower = style_with("general");

    const uint32_t percent = input_format_style(workbook, 0, std::string("0%"));
    EXPECT_NE(percent, 0u);
    EXPECT_EQ(*workbook.styles.styles[percent].number_format, "0%");
    EXPECT_EQ(input_format_style(workbook, 0, std::string("0%")), percent);  // interned once
    EXPECT_EQ(input_format_style(workbook, fixed, std::string("0%")), fixed);
    EXPECT_EQ(input_format_style(workbook, lower, std::string("0%")), lower);
    EXPECT_EQ(input_format_style(workbook, 0, std::nullopt), 0u);
    // A style index beyond the table reads as style 0, which is General.
    const uint32_t beyond = input_format_style(workbook, 9999, std::string("0%"));
    EXPECT_EQ(beyond, percent);
    EXPECT_EQ(*workbook.styles.styles[style_with_number_format(workbook, fixed, "0.0")].number_format,
              "0.0");
}

TEST(CellInput, NumberToEditText) {
    struct Case { double x; char32_t sep; const char* expected; };
    const Case cases[] = {
        {42.0, '.', "42"},
        {-7.0, '.', "-7"},
        {-0.0, '.', "0"},
        {1e15, '.', "1000000000000000"},
        {1e20, '.', "100000000000000000000"},
        {1e-7, '.', "0.0000001"},
        {0.1, ',', "0,1"},
        {2.5, U'\u066B', "2\xD9\xAB" "5"},
        {0.1 + 0.2, '.', "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), '.', "inf"},
        {-std::numeric_limits<double>::infinity(), '.', "-inf"},
        {std::nan(""), '.', "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_to_edit_text(c.x, c.sep), c.expected) << c.x;
}

TEST(CellInput, DisplayTextUsesTheCellsFormat) {
    Workbook workbook = dot_workbook();
    CellStyle percent = cell_style_default();
    percent.number_format = make_shared_text("0%");
    const uint32_t style = style_intern(workbook.styles, percent);
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(Value::number(0.5), style));
    sheet_set_cell(workbook.sheets[0], 1, 0, CellEntry(Value::number(0.5), 777));  // bad index
    sheet_set_cell(workbook.sheets[0], 2, 0, CellEntry(NoContent{}, style));

    EXPECT_EQ(cell_display_text(workbook, 0, 0, 0).text, "50%");
    EXPECT_EQ(cell_display_text(workbook, 0, 1, 0).text, "0.5");
    EXPECT_EQ(cell_display_text(workbook, 0, 2, 0).text, "");
    const FormattedText absent = cell_display_text(workbook, 0, 5, 5);
    EXPECT_EQ(absent.text, "");
    EXPECT_FALSE(absent.colour.has_value());
    EXPECT_EQ(cell_display_text(workbook, 3, 0, 0).text, "");
}

TEST(CellInput, StoredFormulaShownInTheLocale) {
    Workbook workbook = dot_workbook();
    workbook.number_locale = number_locale_comma();
    struct Case { const char* stored; const char* shown; };
    const Case cases[] = {
        {"SUM(1.5,2)", "=SUM(1,5;2)"},
        {"\"abc\"", "abc"},
        {"1.5", "1,5"},
        {"", ""},
        {"SUM(", "SUM("},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_display_text(workbook, c.stored), c.shown) << c.stored;

    workbook.number_locale = number_locale_dot();
    EXPECT_EQ(formula_display_text(workbook, "SUM(1.5,2)"), "=SUM(1.5,2)");
}

TEST(CellInput, DataFormCriteria) {
    Workbook workbook = dot_workbook();
    const CellRange list{0, 2, 10, 6};
    const std::vector<std::string> fields = {"smi", "  ", ">100", "12"};
    auto criteria = data_form_criteria(workbook, fields, list);
    ASSERT_EQ(criteria.size(), 3u);
    EXPECT_EQ(criteria[0].first, 2u);
    EXPECT_TRUE(criteria[0].second.pattern.has_value());  // "smi*"
    EXPECT_TRUE(criteria_match(criteria[0].second, Value::text("Smith")));
    EXPECT_FALSE(criteria_match(criteria[0].second, Value::text("Jones")));
    EXPECT_EQ(criteria[1].first, 4u);
    EXPECT_EQ(criteria[1].second.op, CriteriaOp::Gt);
    EXPECT_TRUE(criteria_match(criteria[1].second, Value::number(150)));
    EXPECT_EQ(criteria[2].first, 5u);
    EXPECT_TRUE(criteria_match(criteria[2].second, Value::number(12)));
    EXPECT_FALSE(criteria_match(criteria[2].second, Value::number(120)));
}

TEST(CellInput, NumberFormatsAlongARun) {
    Workbook workbook = dot_workbook();
    const uint32_t percent = style_with_number_format(workbook, 0, "0%");
    sheet_set_cell(workbook.sheets[0], 3, 4, CellEntry(Value::number(1), percent));
    sheet_set_cell(workbook.sheets[0], 5, 2, CellEntry(Value::number(1), percent));
    EXPECT_EQ(*cell_number_format(workbook, 0, 3, 2, 2, CellRunDirection::AlongRow), "0%");
    EXPECT_EQ(*cell_number_format(workbook, 0, 3, 2, 2, CellRunDirection::DownColumn), "0%");
    EXPECT_EQ(*cell_number_format(workbook, 0, 3, 2, 1, CellRunDirection::DownColumn), "General");
    EXPECT_EQ(*cell_number_format(workbook, 0, kLastRow, 2, 1, CellRunDirection::DownColumn), "General");
}

}  // namespace
}  // namespace zorv::sheet
