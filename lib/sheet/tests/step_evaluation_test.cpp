// Step-by-step evaluation of a formula: the order of steps (references first,
// IF/IFERROR/IFNA stepping only into the chosen branch, references handed to
// functions never stepped), values put back as literal nodes, and the cell
// that stepping in opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/formula/function_names.h"
#include "sheet/functions/evaluator.h"
#include "sheet/functions/step_evaluation.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/eval_source_impl.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;
using testing::put;

// Steps the formula to its end as the auditing window does: evaluate the
// next node, put its value back, repeat. Gives the text of each stepped node
// (before evaluation) and the final value.
std::vector<std::string> step_through(const EvalSource& source, std::string_view formula, std::string* final_text) {
    FormulaExpr root = parse_or_fail(formula);
    std::vector<std::string> steps;
    for (int guard = 0; guard < 100; ++guard) {
        const std::optional<EvalPath> path = eval_step_path(root);
        if (!path) break;
        FormulaExpr* node = expr_at_path(root, *path);
        if (!node) {
            ADD_FAILURE() << "path leads nowhere in " << formula;
            break;
        }
        steps.push_back(formula_text_without_equals(*node, '.', ','));
        EvalScopeGuard scope(&source, 0, 0, 0, number_locale_dot(), false);
        EvalContext ctx = make_eval_context(source, 0, 0, 0, number_locale_dot());
        *node = value_to_literal_node(eval_formula_expr(ctx, *node));
    }
    if (final_text) *final_text = formula_text_without_equals(root, '.', ',');
    return steps;
}

TEST(StepEvaluation, ConditionalFunctionIdsAreTheOnesStepped) {
    EXPECT_EQ(function_name(fn::If), "IF");
    EXPECT_EQ(function_name(12), "IFERROR");
    EXPECT_EQ(function_name(13), "IFNA");
}

TEST(StepEvaluation, StepSequences) {
    Workbook workbook = testing::dot_workbook();
    put(workbook, "A1", "3");
    put(workbook, "A2", "-3");
    put(workbook, "B1", "10");
    put(workbook, "C1", "20");
    put(workbook, "A3", "2");
    const WorkbookEvalSource source(workbook);
    struct Case {
        const char* formula;
        std::vector<std::string> steps;
        const char* result;
    };
    const Case cases[] = {
        {"=IF(A1>0,B1,C1)", {"A1", "3>0", "B1", "IF(TRUE,10,C1)"}, "10"},
        {"=IF(A2>0,B1,C1)", {"A2", "-3>0", "C1", "IF(FALSE,B1,20)"}, "20"},
        // Text is no truth value: the call itself is the next step.
        {"=IF(\"x\",1,2)", {"IF(\"x\",1,2)"}, "#VALUE!"},
        // The chosen argument is literal already: the call is next.
        {"=IFERROR(1/0,5)", {"1/0", "IFERROR(#DIV/0!,5)"}, "5"},
        {"=IFERROR(A1*2,B1)", {"A1", "3*2", "IFERROR(6,B1)"}, "6"},
        {"=IFNA(1/0,B1)", {"1/0", "IFNA(#DIV/0!,B1)"}, "#DIV/0!"},
        {"=IFNA(#N/A,B1)", {"B1", "IFNA(#N/A,10)"}, "10"},
        // A missing branch: the call as a whole.
        {"=IF(A2>0,B1)", {"A2", "-3>0", "IF(FALSE,B1)"}, "FALSE"},
        {"=IF(0,1,2)", {"IF(0,1,2)"}, "2"},
        // A range handed to a function is not a step; the call is.
        {"=SUM(A1:A3)+1", {"SUM(A1:A3)", "2+1"}, "3"},
        {"=SUM(A1,B1)*2", {"SUM(A1,B1)", "13*2"}, "26"},
        {"=(A1+B1)%", {"A1", "B1", "3+10", "(13)", "13%"}, "0.13"},
        {"=5", {}, "5"},
        {"={1,2}", {}, "{1,2}"},
    };
    for (const Case& c : cases) {
        std::string final_text;
        EXPECT_EQ(step_through(source, c.formula, &final_text), c.steps) << c.formula;
        EXPECT_EQ(final_text, c.result) << c.formula;
    }
}

TEST(StepEvaluation, LiteralsAndTruth) {
    struct Case {
        const char* formula;
        bool literal;
        LiteralTruth truth;
    };
    const Case cases[] = {
        {"=5", true, LiteralTruth::True},
        {"=0", true, LiteralTruth::False},
        {"=TRUE", true, LiteralTruth::True},
        {"=\"x\"", true, LiteralTruth::NotATruthValue},
        {"=#N/A", true, LiteralTruth::NotATruthValue},
        {"={1,2}", true, LiteralTruth::NotATruthValue},
        {"={1,2}+1", false, LiteralTruth::NotATruthValue},
        {"=A1", false, LiteralTruth::NotATruthValue},
        {"=-1", false, LiteralTruth::NotATruthValue},
    };
    for (const Case& c : cases) {
        const FormulaExpr node = parse_or_fail(c.formula);
        EXPECT_EQ(expr_is_literal(node), c.literal) << c.formula;
        EXPECT_EQ(literal_truth(node), c.truth) << c.formula;
    }
    EXPECT_TRUE(expr_is_literal(FormulaExpr{ExprArray{}}));
    EXPECT_TRUE(expr_is_literal(expr_missing()));
    EXPECT_EQ(literal_truth(expr_missing()), LiteralTruth::False);
    EXPECT_EQ(literal_truth(expr_lit(Value{})), LiteralTruth::False);
    EXPECT_EQ(literal_truth(expr_lit(Value::number(-2))), LiteralTruth::True);
    EXPECT_EQ(literal_truth(expr_lit(Value::boolean(false))), LiteralTruth::False);
    EXPECT_EQ(literal_truth(expr_lit(Value::text("1"))), LiteralTruth::NotATruthValue);
    // A call without arguments is its own step.
    EXPECT_EQ(eval_step_path(expr_call(fn::If, {})), EvalPath{});
    EXPECT_EQ(expr_at_path(parse_or_fail("=1+2"), EvalPath{2}), nullptr);
    EXPECT_EQ(expr_at_path(parse_or_fail("=1+2"), EvalPath{0, 0}), nullptr);
}

TEST(StepEvaluation, ValuesBackAsLiteralNodes) {
    auto numbers = [](std::size_t rows, std::size_t cols) {
        return Value::array(Matrix::filled(rows, cols, Value::number(1)));
    };
    struct Case {
        Value value;
        ExprKind kind;
    };
    const Case cases[] = {
        {numbers(2, 3), ExprKind::Array},
        {numbers(1, 1000), ExprKind::Array},
        {numbers(1, 1001), ExprKind::Lit},
        {numbers(40, 50), ExprKind::Lit},
        {Value::number(2), ExprKind::Lit},
        {Value::text("a"), ExprKind::Lit},
        {Value::error(CellError::Na), ExprKind::Lit},
    };
    for (const Case& c : cases) {
        const FormulaExpr node = value_to_literal_node(c.value);
        EXPECT_EQ(node.kind(), c.kind);
        EXPECT_TRUE(expr_is_literal(node));
    }
    const FormulaExpr small = value_to_literal_node(numbers(2, 3));
    const auto& rows = small.get_if<ExprArray>()->rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[1][2].kind(), ExprKind::Lit);
}

TEST(StepEvaluation, StepInTargets) {
    Workbook workbook = testing::dot_workbook();
    ASSERT_TRUE(workbook_sheet(workbook, 0).ok());
    workbook.sheets.push_back(sheet_new("Data"));
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1*2");
    put(workbook, "C5", "=7", 1);
    put(workbook, "D5", "7", 1);
    const WorkbookEvalSource source(workbook);
    struct Case {
        const char* formula;
        std::optional<CellPos> target;
    };
    const Case cases[] = {
        {"=B1+1", CellPos{0, 0, 1}},
        {"=A1+1", std::nullopt},          // a constant cell
        {"=Z9+1", std::nullopt},          // nothing stored
        {"=data!C5*2", CellPos{1, 4, 2}},  // another sheet, name ignoring case
        {"=Data!D5*2", std::nullopt},
        {"=Nowhere!B1+1", std::nullopt},
        {"=SUM(B1:B2)", std::nullopt},    // the next step is the call
        {"=IF(A1>0,B1,0)", std::nullopt}, // the next step is A1
        {"=IF(TRUE,B1,0)", CellPos{0, 0, 1}},
        {"=5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval_step_in_target(source, 0, parse_or_fail(c.formula)), c.target) << c.formula;
    }
    // From the other sheet an unqualified reference means that sheet's cell.
    EXPECT_EQ(eval_step_in_target(source, 1, parse_or_fail("=C5")), (CellPos{1, 4, 2}));
}

TEST(StepEvaluation, FormulaTextInTheWorkbookSeparators) {
    const FormulaExpr root = parse_or_fail("=SUM(1.5,A1)");
    EXPECT_EQ(formula_text_without_equals(root, '.', ','), "SUM(1.5,A1)");
    EXPECT_EQ(formula_text_without_equals(root, ',', ','), "SUM(1,5;A1)");
    EXPECT_EQ(formula_text_without_equals(root, '.', ';'), "SUM(1.5;A1)");
}

}  // namespace
}  // namespace zorv::sheet
