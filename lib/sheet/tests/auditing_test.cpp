// Auditing services: dependents listed sorted and once, workbook tests judged
// pass, fail or cannot judge, and a neighbour's formula as it reads when
// copied to another cell.
#include <gtest/gtest.h>

#include "sheet/access/auditing.h"
#include "sheet/column/sheet.h"
#include "sheet/workbook/names.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::dot_workbook;
using testing::put;

TEST(Auditing, DependentsAreSortedAndListedOnce) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Other"));
    put(workbook, "A1", "1");
    put(workbook, "C1", "=A1+A1");
    put(workbook, "B5", "=SUM(A1:A3)");
    put(workbook, "A9", "=A1");
    put(workbook, "B2", "=Sheet1!A1", 1);
    put(workbook, "D1", "=A2");
    const std::vector<CellPos> expected = {at("C1"), at("B5"), at("A9"), at("B2", 1)};
    EXPECT_EQ(sorted_cell_dependents(workbook, 0, 0, 0), expected);
    EXPECT_TRUE(sorted_cell_dependents(workbook, 0, 7, 7).empty());
}

TEST(Auditing, ManyDependentsSortLikeFew) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "1");
    std::vector<CellPos> expected;
    for (int row = 30; row >= 1; --row) {
        const std::string a1 = "C" + std::to_string(row);
        put(workbook, a1, "=$A$1*2+A$1");
    }
    for (int row = 1; row <= 30; ++row) expected.push_back(at("C" + std::to_string(row)));
    EXPECT_EQ(sorted_cell_dependents(workbook, 0, 0, 0), expected);
}

TEST(Auditing, WorkbookTestsPassFailOrCannotBeJudged) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Data"));
    put(workbook, "A1", "1", 1);
    put(workbook, "A2", "2", 1);
    put(workbook, "A3", "3", 1);
    put(workbook, "A1", "100");
    struct Case {
        const char* sheet;
        const char* formula;
        TestOutcome outcome;
    };
    const Case cases[] = {
        {"Data", "=SUM(A1:A3)=6", TestOutcome::Pass},
        {"Data", "SUM(A1:A3)=7", TestOutcome::Fail},
        {"Data", "=A1*0", TestOutcome::Fail},
        {"Data", "=A2", TestOutcome::Pass},
        {"data", "=A1=100", TestOutcome::Pass},  // the name must match exactly: the first sheet
        {"Missing", "=A1", TestOutcome::Pass},
        {"Data", "=\"text\"", TestOutcome::CannotJudge},
        {"Data", "=1/0", TestOutcome::CannotJudge},
        {"Data", "=SUM(", TestOutcome::CannotJudge},
        {"Data", "=B9", TestOutcome::Fail},  // an empty cell reads as 0
        {"Data", "={1,0}", TestOutcome::CannotJudge},
        {"Data", "=1,5", TestOutcome::CannotJudge},  // stored form: the point is the decimal separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbook_test_outcome(workbook, WorkbookTest{c.sheet, c.formula}), c.outcome) << c.formula;
}

TEST(Auditing, RunawayTestFormulaCannotBeJudged) {
    Workbook workbook = dot_workbook();
    const WorkbookTest endless{"Sheet1", "=LET(f,LAMBDA(g,n,g(g,n+1)),f(f,1))"};
    // The guards end the recursion with #NUM!, which is no pass and no fail.
    EXPECT_EQ(workbook_eval_text(workbook, 0, endless.formula), Value::error(CellError::Num));
    EXPECT_EQ(workbook_test_outcome(workbook, endless), TestOutcome::CannotJudge);
}

TEST(Auditing, NeighbourFormulaMovedToAnotherCell) {
    Workbook workbook = dot_workbook();
    put(workbook, "B1", "=A1*2");
    put(workbook, "C1", "=$A$1+A$1+$A1");
    put(workbook, "A2", "=A1");
    put(workbook, "D1", "5");
    // A filled block shares one tree with offsets; the moved text starts from
    // the formula as it reads in its own cell.
    put(workbook, "E1", "=D1+1");
    put(workbook, "E2", "=D2+1");
    put(workbook, "E3", "=D3+1");
    const auto& columns = workbook.sheets[0].columns;
    struct Case {
        const char* source;
        const char* target;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"B1", "B2", "A2*2"},
        {"B1", "C1", "B1*2"},
        {"B1", "B1", "A1*2"},
        {"C1", "D5", "$A$1+B$1+$A5"},
        {"A2", "A1", "#REF!"},
        {"E3", "F1", "E1+1"},
        {"D1", "D2", std::nullopt},
        {"Z99", "Z100", std::nullopt},
    };
    for (const Case& c : cases) {
        const CellPos source = at(c.source), target = at(c.target);
        EXPECT_EQ(formula_text_moved_to(columns, source.row, source.col, target.row, target.col), c.text)
            << c.source << " to " << c.target;
    }
}

}  // namespace
}  // namespace zorv::sheet
