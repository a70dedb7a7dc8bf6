// Structured references following renamed tables and columns, table formulas
// in file form, and references into other workbooks.
#include "sheet/formula/table_refs.h"

#include <gtest/gtest.h>

#include <string>

#include "sheet/formula/other_workbook_refs.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace zorv::sheet {
namespace {

FormulaExpr parse(std::string_view text) {
    ParseResult result = formula_from_text(text);
    EXPECT_TRUE(parse_ok(result)) << text << ": " << (parse_ok(result) ? "" : parse_error(result).msg);
    return parse_ok(result) ? parsed_expr(result) : expr_error(CellError::Ref);
}

TEST(TableRefs, RenameTable) {
    struct Case {
        const char* formula;
        const char* expected;
        bool changed;
    };
    const Case cases[] = {
        {"=Sales[Amount]+sales[[#Totals],[Amount]]", "=Revenue[Amount]+Revenue[[#Totals],[Amount]]", true},
        {"=SalesOld[Amount]+Sales2[Amount]", "=SalesOld[Amount]+Sales2[Amount]", false},
        {"=SUM(-SALES[#Data]%,(Sales[@Qty]))", "=SUM(-Revenue[#Data]%,(Revenue[@Qty]))", true},
        {"=[@Amount]*2", "=[@Amount]*2", false},  // no table name: nothing to follow
        {"=A1+1", "=A1+1", false},
    };
    for (const Case& c : cases) {
        FormulaExpr expr = parse(c.formula);
        bool changed = false;
        struct_ref_rename_table(expr, "sales", "Revenue", changed);
        EXPECT_EQ(formula_display_text(expr), c.expected) << c.formula;
        EXPECT_EQ(changed, c.changed) << c.formula;
    }
    // Names compare in full Unicode lower case.
    FormulaExpr expr = parse("=ÄRGER[X]");
    bool changed = false;
    struct_ref_rename_table(expr, "ärger", "Ärger2", changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(formula_display_text(expr), "=Ärger2[X]");
}

TEST(TableRefs, RenameColumn) {
    // Table Sales covers A1:D10 of the first sheet.
    const TablePlace sales{0, CellRange{0, 0, 9, 3}};
    const char* formula =
        "=[@Amount]*2+Sales[Amount]+sales[[Amount]:[Tax]]+Sales[[Tax]:[amount]]+Other[Amount]+Sales[Qty]";
    struct Case {
        std::uint32_t sheet, row, col;
        const char* expected;
    };
    const Case cases[] = {
        // Inside the table: the reference without a table name means it.
        {0, 4, 3,
         "=[@Total]*2+Sales[Total]+sales[[Total]:[Tax]]+Sales[[Tax]:[Total]]+Other[Amount]+Sales[Qty]"},
        // Outside it, or on another sheet: only the references naming Sales.
        {0, 10, 3,
         "=[@Amount]*2+Sales[Total]+sales[[Total]:[Tax]]+Sales[[Tax]:[Total]]+Other[Amount]+Sales[Qty]"},
        {1, 4, 3,
         "=[@Amount]*2+Sales[Total]+sales[[Total]:[Tax]]+Sales[[Tax]:[Total]]+Other[Amount]+Sales[Qty]"},
    };
    for (const Case& c : cases) {
        FormulaExpr expr = parse(formula);
        bool changed = false;
        struct_ref_rename_column(expr, "SALES", sales, c.sheet, c.row, c.col, "AMOUNT", "Total", changed);
        EXPECT_EQ(formula_display_text(expr), c.expected) << c.row;
        EXPECT_TRUE(changed);
    }
    FormulaExpr untouched = parse("=Other[Amount]+Sales[#Totals]+[@Amount]");
    bool changed = false;
    struct_ref_rename_column(untouched, "Sales", sales, 0, 20, 0, "Amount", "Total", changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(formula_display_text(untouched), "=Other[Amount]+Sales[#Totals]+[@Amount]");
}

TEST(TableRefs, QualifyAndUnqualify) {
    FormulaExpr expr = parse("=Sales[Amount]+SALES[@Qty]+Other[Amount]+[@Price]");
    struct_ref_unqualify(expr, "sales");
    EXPECT_EQ(formula_display_text(expr), "=[Amount]+[@Qty]+Other[Amount]+[@Price]");
    struct_ref_qualify(expr, "Sales");
    EXPECT_EQ(formula_display_text(expr), "=Sales[Amount]+Sales[@Qty]+Other[Amount]+Sales[@Price]");
}

TEST(TableRefs, TableFormulaFileText) {
    EXPECT_EQ(table_formula_file_text("Sales", "=[@Qty]*[@Price]"),
              "Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]");
    EXPECT_EQ(table_formula_file_text("Sales", "Other[Qty]+IFERROR([@Qty],0)"),
              "Other[Qty]+IFERROR(Sales[[#This Row],[Qty]],0)");
    EXPECT_EQ(table_formula_file_text("Sales", "=SUM(("), std::nullopt);
}

TEST(OtherWorkbookRefs, FoundInFormulas) {
    struct Case {
        const char* formula;
        std::vector<ExternalRef> expected;
    };
    const Case cases[] = {
        {"=SUM('[Book2.xlsx]Data'!A1:B3)+'[Book3.xlsx]Data'!C1+Data!A1",
         {{"[Book2.xlsx]Data", CellRange{0, 0, 2, 1}}, {"[Book3.xlsx]Data", CellRange{0, 2, 0, 2}}}},
        {"=[1]Sheet1!B2*-([2]Sheet1!$C$3%)", {{"[1]Sheet1", CellRange{1, 1, 1, 1}}, {"[2]Sheet1", CellRange{2, 2, 2, 2}}}},
        {"=Sheet2!A1+A1:B2+Name", {}},
    };
    for (const Case& c : cases) {
        const FormulaExpr expr = parse(c.formula);
        std::vector<ExternalRef> found;
        external_refs_in_formula(expr, found);
        EXPECT_EQ(found, c.expected) << c.formula;
        EXPECT_EQ(formula_has_external_ref(expr), !c.expected.empty()) << c.formula;
    }
}

TEST(OtherWorkbookRefs, BuiltTrees) {
    // Corners in order; array elements are walked; "[" without "]" is local.
    const SharedText book = make_shared_text("[Book2.xlsx]Data");
    FormulaExpr reversed = expr_range({5, 3, false, false}, {1, 1, false, false}, RangeKind::Cells, book);
    FormulaExpr array{ExprArray{{{expr_number(1), expr_ref({7, 7, false, false}, book)}}}};
    FormulaExpr no_close = expr_ref({0, 0, false, false}, make_shared_text("[Book2.xlsx"));
    FormulaExpr bracket_only = expr_ref({0, 0, false, false}, make_shared_text("]Data["));

    std::vector<ExternalRef> found;
    external_refs_in_formula(expr_binary(BinaryOp::Add, std::move(reversed), array), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].range, (CellRange{1, 1, 5, 3}));
    EXPECT_EQ(found[1].range, (CellRange{7, 7, 7, 7}));
    // The quick test looks at references, not into array constants.
    EXPECT_FALSE(formula_has_external_ref(array));
    EXPECT_FALSE(formula_has_external_ref(no_close));
    EXPECT_FALSE(formula_has_external_ref(bracket_only));
    found.clear();
    external_refs_in_formula(no_close, found);
    EXPECT_TRUE(found.empty());

    EXPECT_TRUE(sheet_name_is_external("[1]Sheet1"));
    EXPECT_TRUE(sheet_name_is_external("[]"));
    EXPECT_FALSE(sheet_name_is_external("["));
    EXPECT_FALSE(sheet_name_is_external("Sheet1[1]"));
    EXPECT_FALSE(sheet_name_is_external(""));
}

}  // namespace
}  // namespace zorv::sheet
