// DSUM, DCOUNT, DGET and the rest of the family as typed formulas in a
// workbook: fields by number and name, prefix-matching text criteria, OR
// across criteria rows, formula criteria, and the empty-selection results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/access/cell_input.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::dot_workbook;
using testing::put;

// Name, Age, City in A1:C5; criteria cells are added per case from E1 on.
Workbook people() {
    Workbook workbook = dot_workbook();
    const std::vector<std::vector<std::string>> rows = {
        {"Name", "Age", "City"}, {"Ann", "28", "Oslo"}, {"Anna", "35", "Rome"},
        {"annabel", "41", "Oslo"}, {"Bob", "x", "Rome"},
    };
    const char* columns[] = {"A", "B", "C"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < 3; ++c) put(workbook, std::string(columns[c]) + std::to_string(r + 1), rows[r][c]);
    }
    return workbook;
}

std::string shown(const Workbook& workbook, std::string_view a1) {
    const SheetCell cell = at(a1);
    return cell_display_text(workbook, 0, cell.row, cell.col).text;
}

struct Case {
    std::vector<std::pair<std::string, std::string>> criteria;  // cells typed before the formula
    std::string formula;
    std::string expected;  // as the cell shows it
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Workbook workbook = people();
        for (const auto& [cell, text] : c.criteria) put(workbook, cell, text);
        put(workbook, "H1", c.formula);
        EXPECT_EQ(shown(workbook, "H1"), c.expected) << c.formula;
    }
}

using Cells = std::vector<std::pair<std::string, std::string>>;
const Cells kAgeOver30 = {{"E1", "Age"}, {"E2", ">30"}};

TEST(DatabaseFunctions, FieldsAndAggregates) {
    expect_cases({
        {kAgeOver30, "=DSUM(A1:C5,2,E1:E2)", "76"},
        {kAgeOver30, "=DSUM(A1:C5,\" AGE \",E1:E2)", "76"},  // names ignore case and spaces
        {kAgeOver30, "=DAVERAGE(A1:C5,2,E1:E2)", "38"},
        {kAgeOver30, "=DMAX(A1:C5,2,E1:E2)", "41"},
        {kAgeOver30, "=DMIN(A1:C5,2,E1:E2)", "35"},
        {kAgeOver30, "=DPRODUCT(A1:C5,2,E1:E2)", "1435"},
        {kAgeOver30, "=DVAR(A1:C5,2,E1:E2)", "18"},
        {kAgeOver30, "=DVARP(A1:C5,2,E1:E2)", "9"},
        {kAgeOver30, "=DSTDEVP(A1:C5,2,E1:E2)", "3"},
        {kAgeOver30, "=DCOUNT(A1:C5,2,E1:E2)", "2"},
        {{{"E1", "City"}, {"E2", "Rome"}}, "=DCOUNT(A1:C5,2,E1:E2)", "1"},    // Bob's age is text
        {{{"E1", "City"}, {"E2", "Rome"}}, "=DCOUNTA(A1:C5,2,E1:E2)", "2"},
        {{{"E1", "City"}, {"E2", "Rome"}}, "=DCOUNT(A1:C5,,E1:E2)", "2"},     // no field: records
        {{{"E1", "City"}}, "=DCOUNTA(A1:C5,1,E1:E1)", "4"},                    // headers alone: all
        {kAgeOver30, "=DSUM(A1:C5,0,E1:E2)", "#VALUE!"},
        {kAgeOver30, "=DSUM(A1:C5,4,E1:E2)", "#VALUE!"},
        {kAgeOver30, "=DSUM(A1:C5,3.9,E1:E2)", "0"},      // truncated: City holds no numbers
        {kAgeOver30, "=DSUM(A1:C5,\"Height\",E1:E2)", "#VALUE!"},
        {kAgeOver30, "=DSUM(A1:C5,TRUE,E1:E2)", "#VALUE!"},
        {kAgeOver30, "=DSUM(A1:C5,2)", "#VALUE!"},
        {kAgeOver30, "=DSUM(A1:C5,1/0,E1:E2)", "#DIV/0!"},
    });
}

TEST(DatabaseFunctions, EmptySelections) {
    const Cells none = {{"E1", "Age"}, {"E2", ">100"}};
    expect_cases({
        {none, "=DSUM(A1:C5,2,E1:E2)", "0"},
        {none, "=DPRODUCT(A1:C5,2,E1:E2)", "0"},
        {none, "=DMAX(A1:C5,2,E1:E2)", "0"},
        {none, "=DAVERAGE(A1:C5,2,E1:E2)", "#DIV/0!"},
        {none, "=DVARP(A1:C5,2,E1:E2)", "#DIV/0!"},
        {{{"E1", "Age"}, {"E2", ">40"}}, "=DSTDEV(A1:C5,2,E1:E2)", "#DIV/0!"},  // one number
        {none, "=DGET(A1:C5,1,E1:E2)", "#VALUE!"},
        {kAgeOver30, "=DGET(A1:C5,1,E1:E2)", "#NUM!"},
        {{{"E1", "Age"}, {"E2", ">40"}}, "=DGET(A1:C5,\"City\",E1:E2)", "Oslo"},
    });
}

TEST(DatabaseFunctions, TextCriteriaMatchPrefixes) {
    expect_cases({
        {{{"E1", "Name"}, {"E2", "Ann"}}, "=DCOUNTA(A1:C5,1,E1:E2)", "3"},     // Ann, Anna, annabel
        {{{"E1", "Name"}, {"E2", "'=Ann"}}, "=DCOUNTA(A1:C5,1,E1:E2)", "1"},   // only Ann
        {{{"E1", "Name"}, {"E2", "b"}}, "=DCOUNTA(A1:C5,1,E1:E2)", "1"},
    });
}

TEST(DatabaseFunctions, CriteriaRowsAndFormulaCriteria) {
    expect_cases({
        // Two rows: either holds.
        {{{"E1", "City"}, {"F1", "Age"}, {"E2", "Oslo"}, {"F3", ">30"}}, "=DCOUNTA(A1:C5,1,E1:F3)", "3"},
        // One row: both hold.
        {{{"E1", "City"}, {"F1", "Age"}, {"E2", "Oslo"}, {"F2", ">30"}}, "=DCOUNTA(A1:C5,1,E1:F2)", "1"},
        // A blank criteria row selects everything.
        {{{"E1", "City"}, {"E2", "Oslo"}}, "=DCOUNTA(A1:C5,1,E1:E3)", "4"},
        // A formula under a header that is no column, written for the first record.
        {{{"E1", "Older"}, {"E2", "=B2>30"}}, "=DSUM(A1:C5,2,E1:E2)", "76"},
    });
}

TEST(DatabaseFunctions, ErrorsInTheFieldColumn) {
    Workbook workbook = people();
    put(workbook, "B3", "=1/0");  // Anna's age
    put(workbook, "E1", "City");
    put(workbook, "E2", "Oslo");
    put(workbook, "H1", "=DSUM(A1:C5,2,E1:E2)");
    EXPECT_EQ(shown(workbook, "H1"), "69");  // the error is in an unselected record
    put(workbook, "E2", "Rome");
    EXPECT_EQ(shown(workbook, "H1"), "#DIV/0!");
    put(workbook, "H2", "=DCOUNTA(A1:C5,2,E1:E2)");
    EXPECT_EQ(shown(workbook, "H2"), "2");
}

}  // namespace
}  // namespace zorv::sheet
