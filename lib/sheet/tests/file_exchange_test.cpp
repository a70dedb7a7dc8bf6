// Conversions the file readers and writers share: date serials between the
// 1900 and 1904 systems, the wrapping of functions other programs do not
// know, the edit and plain texts of formulas, relinking references to other
// workbooks, and the names of conditional-format comparisons.
#include "sheet/workbook/file_exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "sheet/formula/exchange_text.h"
#include "sheet/formula/printer.h"
#include "sheet/style/cell_style.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

TEST(FileExchange, ConditionalFormatOperatorNames) {
    struct Case {
        const char* name;
        CfOperator op;
    };
    const Case cases[] = {
        {"between", CfOperator::Between},
        {"notBetween", CfOperator::NotBetween},
        {"equal", CfOperator::Equal},
        {"notEqual", CfOperator::NotEqual},
        {"greaterThan", CfOperator::GreaterThan},
        {"lessThan", CfOperator::LessThan},
        {"greaterThanOrEqual", CfOperator::GreaterThanOrEqual},
        {"lessThanOrEqual", CfOperator::LessThanOrEqual},
        {"Between", CfOperator::Between},
        {"LESSTHAN", CfOperator::Between},
        {"containsText", CfOperator::Between},
        {"", CfOperator::Between},
    };
    for (const Case& c : cases) EXPECT_EQ(cf_operator_from_name(c.name), c.op) << c.name;
    EXPECT_EQ(static_cast<int>(cf_operator_from_name("lessThanOrEqual")), 7);
}

TEST(FileExchange, ForeignFunctions) {
    struct Case {
        const char* formula;
        bool foreign;
    };
    const Case cases[] = {
        {"=SUM(A1:A3)", false},
        {"=SUM(SPLIT(A1, \",\"))", true},
        {"=IF(A1>0,TO_TEXT(A1),0)", true},
        {"=-(TO_PURE_NUMBER(A1))%", true},
        {"=1+FLATTEN(A1:B2)", true},
        {"=MYUDF(A1)", false},
        {"=FILTER(A1:A5,A1:A5>0)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(uses_foreign_functions(parse_or_fail(c.formula)), c.foreign) << c.formula;

    // Files may hold calls inside array constants, which typed text cannot.
    FormulaExpr array{ExprArray{}};
    array.get_if<ExprArray>()->rows.push_back({expr_number(1), expr_call(474, {expr_text("x")})});
    EXPECT_TRUE(uses_foreign_functions(array));
    array.get_if<ExprArray>()->rows[0][1] = expr_call(fn::Sum, {});
    EXPECT_FALSE(uses_foreign_functions(array));
}

// Trees read from files can be far deeper than typed text allows.
TEST(FileExchange, ForeignFunctionWalkSurvivesDeepTrees) {
    FormulaExpr expr = expr_call(474, {expr_text("x")});
    for (int i = 0; i < 200000; ++i) expr = expr_binary(BinaryOp::Add, std::move(expr), expr_number(1));
    EXPECT_TRUE(uses_foreign_functions(expr));
}

TEST(FileExchange, DummyFunctionWrapper) {
    struct Case {
        const char* text;
        Value cached;
        const char* stored;
    };
    const Case cases[] = {
        {"TO_TEXT(A1)", Value::number(5), "IFERROR(__xludf.DUMMYFUNCTION(\"TO_TEXT(A1)\"),5)"},
        {"SPLIT(A1,\",\")", Value::text("a\"b"),
         "IFERROR(__xludf.DUMMYFUNCTION(\"SPLIT(A1,\"\",\"\")\"),\"a\"\"b\")"},
        {"\"COMPUTED_VALUE\"", Value::number(1.5),
         "IFERROR(__xludf.DUMMYFUNCTION(\"\"\"COMPUTED_VALUE\"\"\"),1.5)"},
        {"X()", Value::boolean(false), "IFERROR(__xludf.DUMMYFUNCTION(\"X()\"),FALSE)"},
        {"X()", Value::error(CellError::Na), "IFERROR(__xludf.DUMMYFUNCTION(\"X()\"),#N/A)"},
        {"X()", Value{}, "IFERROR(__xludf.DUMMYFUNCTION(\"X()\"),\"\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(dummy_function_formula(c.text, c.cached), c.stored) << c.text;
}

TEST(FileExchange, LocalizedAndPlainFormulaTexts) {
    Formula sum = formula_from_expr(parse_or_fail("=SUM(1.5,2)"));
    EXPECT_EQ(formula_text_localized(&sum, ',', ','), "=SUM(1,5;2)");
    EXPECT_EQ(formula_text_localized(&sum, '.', ';'), "=SUM(1.5;2)");
    EXPECT_EQ(formula_text_localized(&sum, '.', ','), "=SUM(1.5,2)");
    EXPECT_EQ(formula_text_localized(nullptr, '.', ','), "");
    // An instance reads with its offsets.
    Formula moved = std::make_shared<const FormulaRecord>(FormulaRecord{
        formula_from_expr(parse_or_fail("=A1*2"))->expr, 1, 2});
    EXPECT_EQ(formula_text_localized(&moved, '.', ','), "=C2*2");

    const FormulaExpr tree = parse_or_fail("=ROUND(A1,2.5)");
    EXPECT_EQ(formula_text_plain(&tree), "ROUND(A1,2.5)");
    EXPECT_EQ(formula_text_plain(nullptr), std::nullopt);
}

std::uint32_t style_with(Workbook& workbook, const char* code) {
    CellStyle style = cell_style_default();
    style.number_format = make_shared_text(code);
    return style_intern(workbook.styles, style);
}

// A 1904-system file's 1904-01-02 is serial 1 there; in memory it is 1463.
TEST(FileExchange, DateSerialsOf1904WorkbooksRoundTrip) {
    Workbook workbook = testing::dot_workbook();
    Sheet& sheet = workbook.sheets[0];
    const std::uint32_t date = style_with(workbook, "yyyy-mm-dd");
    const std::uint32_t fixed = style_with(workbook, "0.00");
    const std::uint32_t time = style_with(workbook, "hh:mm");
    sheet_set_cell(sheet, 0, 0, CellEntry(Value::number(1), date));
    sheet_set_cell(sheet, 1, 0, CellEntry(Value::number(1), fixed));
    sheet_set_cell(sheet, 2, 0, CellEntry(Value::number(0.25), time));
    sheet_set_cell(sheet, 3, 0, CellEntry(FormulaContent{Value::number(2), formula_from_expr(parse_or_fail("=A1+1"))}, date));
    sheet_set_cell(sheet, 4, 0, CellEntry(Value::text("1904-01-02"), date));
    sheet_set_cell(sheet, 5, 0, CellEntry(Value::number(7), 999));  // past the table: style 0

    shift_date_serials(workbook, k1904ShiftDays);
    EXPECT_EQ(sheet_value_ref(sheet, 0, 0).as_number(), 1463);
    EXPECT_EQ(sheet_value_ref(sheet, 1, 0).as_number(), 1);
    EXPECT_EQ(sheet_value_ref(sheet, 2, 0).as_number(), 0.25);
    EXPECT_EQ(sheet_value_ref(sheet, 3, 0).as_number(), 1464);
    EXPECT_EQ(formula_display_text(formula_cell_expr(content_formula(sheet_get_cell(sheet, 3, 0)->content)->formula)),
              "=A1+1");
    EXPECT_EQ(sheet_value_ref(sheet, 4, 0).as_text(), "1904-01-02");
    EXPECT_EQ(sheet_value_ref(sheet, 5, 0).as_number(), 7);

    // The writer's copy goes back to the file's serials exactly.
    shift_date_serials(workbook, -k1904ShiftDays);
    EXPECT_EQ(sheet_value_ref(sheet, 0, 0).as_number(), 1);
    EXPECT_EQ(sheet_value_ref(sheet, 3, 0).as_number(), 2);
    EXPECT_EQ(sheet_value_ref(sheet, 2, 0).as_number(), 0.25);
}

std::string cell_formula(const Workbook& workbook, uint32_t row, uint32_t col) {
    const CellEntry* entry = sheet_get_cell(workbook.sheets[0], row, col);
    const FormulaContent* content = entry ? content_formula(entry->content) : nullptr;
    return content ? formula_display_text(formula_cell_expr(content->formula)) : "<none>";
}

TEST(FileExchange, RelinkExternalReferencesAfterReading) {
    Workbook workbook = testing::dot_workbook();
    workbook.links.push_back(ExternalLink{"Prices.xlsx", {"Fruit"}});
    Sheet& sheet = workbook.sheets[0];
    auto put = [&](uint32_t row, uint32_t col, Formula formula) {
        sheet_set_cell(sheet, row, col, CellEntry(FormulaContent{Value::number(9), std::move(formula)}));
    };
    put(0, 0, formula_from_expr(parse_or_fail("=[1]Fruit!A1*2")));                    // numbered: kept
    put(1, 0, formula_from_expr(parse_or_fail("=[Rates.xlsx]EUR!B2+[prices.xlsx]Veg!C1")));
    Formula shared = formula_from_expr(parse_or_fail("=[Rates.xlsx]EUR!A1"));
    put(2, 1, shared);
    put(3, 1, std::make_shared<const FormulaRecord>(FormulaRecord{shared->expr, 1, 0}));
    put(4, 0, formula_from_expr(parse_or_fail("=SUM(A1:A2)")));
    DefinedName name;
    name.name = "Rate";
    name.formula = std::make_shared<const FormulaExpr>(parse_or_fail("=[Rates.xlsx]EUR!$C$1"));
    workbook.names.push_back(name);
    const auto untouched = content_formula(sheet_get_cell(sheet, 4, 0)->content)->formula;
    const auto numbered = content_formula(sheet_get_cell(sheet, 0, 0)->content)->formula;

    relink_external_refs(workbook);

    ASSERT_EQ(workbook.links.size(), 2u);
    EXPECT_EQ(workbook.links[0].name, "Prices.xlsx");
    EXPECT_EQ(workbook.links[0].sheet_names, (std::vector<std::string>{"Fruit", "Veg"}));
    EXPECT_EQ(workbook.links[1].name, "Rates.xlsx");
    EXPECT_EQ(workbook.links[1].sheet_names, (std::vector<std::string>{"EUR"}));
    EXPECT_EQ(cell_formula(workbook, 0, 0), "=[1]Fruit!A1*2");
    EXPECT_EQ(cell_formula(workbook, 1, 0), "=[2]EUR!B2+[1]Veg!C1");
    EXPECT_EQ(cell_formula(workbook, 2, 1), "=[2]EUR!A1");
    EXPECT_EQ(cell_formula(workbook, 3, 1), "=[2]EUR!A2");  // the instance's own reference
    EXPECT_EQ(formula_display_text(*workbook.names[0].formula), "=[2]EUR!$C$1");
    // Formulas with nothing to relink keep their records; cached values stay.
    EXPECT_EQ(content_formula(sheet_get_cell(sheet, 4, 0)->content)->formula, untouched);
    EXPECT_EQ(content_formula(sheet_get_cell(sheet, 0, 0)->content)->formula, numbered);
    EXPECT_EQ(sheet_value_ref(sheet, 1, 0).as_number(), 9);

    // A second pass finds nothing more to do.
    const std::vector<ExternalLink> links = workbook.links;
    relink_external_refs(workbook);
    EXPECT_EQ(workbook.links, links);
}

}  // namespace
}  // namespace zorv::sheet
