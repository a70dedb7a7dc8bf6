// Data-validation checks on a real workbook: typed values accepted and
// refused by whole, decimal, text-length, list and custom rules; bounds in
// either order; blank cells; list sources as literal lists, ranges, single
// cells and formulas; only the first covering rule counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/access/data_validation_check.h"
#include "sheet/value/number_locale.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::dot_workbook;
using testing::put;

DataValidation rule(ValidationKind kind, ValidationOperator op, std::string f1, std::string f2,
                    std::string ranges = "C1:C20") {
    DataValidation r;
    r.kind = kind;
    r.op = op;
    r.formula1 = std::move(f1);
    r.formula2 = std::move(f2);
    const auto range = parse_range_ref(ranges);
    EXPECT_TRUE(range.has_value()) << ranges;
    r.ranges = {range.value_or(CellRange{})};
    return r;
}

bool check(const Workbook& workbook, std::string_view a1) {
    const SheetCell cell = at(a1);
    return validation_check_cell(workbook, 0, cell.row, cell.col);
}

std::vector<std::string> items(const Workbook& workbook, std::string_view a1) {
    const SheetCell cell = at(a1);
    return validation_list_items(workbook, 0, cell.row, cell.col);
}

struct TypedCase {
    std::string typed;  // empty: the cell stays empty
    bool valid;
};

void expect_cases(Workbook workbook, const std::vector<TypedCase>& cases, const std::string& label) {
    for (const TypedCase& c : cases) {
        if (c.typed.empty()) {
            EXPECT_EQ(check(workbook, "C5"), c.valid) << label << " on an empty cell";
            continue;
        }
        put(workbook, "C5", c.typed);
        EXPECT_EQ(check(workbook, "C5"), c.valid) << label << " typed «" << c.typed << "»";
    }
}

TEST(DataValidation, NumberRulesAcceptAndRefuseTypedValues) {
    using K = ValidationKind;
    using O = ValidationOperator;
    struct RuleCase {
        std::string label;
        DataValidation rule;
        std::vector<TypedCase> cases;
    };
    std::vector<RuleCase> rules = {
        {"whole between 1 and 10", rule(K::Whole, O::Between, "1", "10"),
         {{"3", true}, {"10", true}, {"1", true}, {"3.5", false}, {"11", false}, {"0", false},
          {"abc", false}, {"TRUE", false}, {"", false}, {"   ", false}, {"=2+3", true}}},
        {"whole between 10 and 1 (reversed)", rule(K::Whole, O::Between, "10", "=1"),
         {{"3", true}, {"10", true}, {"11", false}}},
        {"whole not between 1 and 10", rule(K::Whole, O::NotBetween, "1", "10"),
         {{"0", true}, {"11", true}, {"5", false}}},
        {"whole between with no second bound", rule(K::Whole, O::Between, "1", ""),
         {{"500", true}, {"2.5", false}}},
        {"decimal greater than nothing", rule(K::Decimal, O::GreaterThan, "", ""),
         {{"-5", true}, {"abc", false}}},
        {"decimal greater than 2.5", rule(K::Decimal, O::GreaterThan, "=2.5", ""),
         {{"2.6", true}, {"2.5", false}, {"1%", false}, {"300%", true}}},
        {"decimal with a text bound", rule(K::Decimal, O::LessThan, "=\"x\"", ""), {{"99", true}}},
        {"decimal equal", rule(K::Decimal, O::Equal, "4", ""), {{"4", true}, {"4.01", false}}},
        {"decimal not equal", rule(K::Decimal, O::NotEqual, "4", ""), {{"4", false}, {"5", true}}},
        {"decimal >=", rule(K::Decimal, O::GreaterThanOrEqual, "4", ""), {{"4", true}, {"3", false}}},
        {"date between", rule(K::Date, O::Between, "45000", "45010"),
         {{"45005", true}, {"44999", false}, {"text", false}}},
        {"time less than noon", rule(K::Time, O::LessThan, "0.5", ""), {{"0.25", true}, {"0.75", false}}},
        {"text length <= 3", rule(K::TextLength, O::LessThanOrEqual, "3", ""),
         {{"abc", true}, {"abcd", false}, {"1.5", true}, {"1.25", false}, {"ñán", true}}},
        {"any value", rule(K::None, O::Between, "1", "2"), {{"anything", true}, {"", true}}},
    };
    for (RuleCase& r : rules) {
        Workbook workbook = dot_workbook();
        workbook.sheets[0].validations.push_back(r.rule);
        expect_cases(std::move(workbook), r.cases, r.label);
    }
}

TEST(DataValidation, BlankCellsFollowAllowBlank) {
    for (const bool allow : {false, true}) {
        Workbook workbook = dot_workbook();
        DataValidation r = rule(ValidationKind::Whole, ValidationOperator::Between, "1", "10");
        r.allow_blank = allow;
        workbook.sheets[0].validations.push_back(r);
        EXPECT_EQ(check(workbook, "C5"), allow);
        put(workbook, "C5", "'   ");  // only spaces, kept as text
        EXPECT_EQ(check(workbook, "C5"), allow);
    }
}

TEST(DataValidation, CellsOutsideEveryRuleAreValid) {
    Workbook workbook = dot_workbook();
    workbook.sheets[0].validations.push_back(rule(ValidationKind::Whole, ValidationOperator::Equal, "1", ""));
    put(workbook, "D5", "abc");
    EXPECT_TRUE(check(workbook, "D5"));
    EXPECT_TRUE(items(workbook, "D5").empty());
}

TEST(DataValidation, OnlyTheFirstCoveringRuleIsChecked) {
    Workbook workbook = dot_workbook();
    workbook.sheets[0].validations.push_back(rule(ValidationKind::Whole, ValidationOperator::Equal, "1", "", "C5:C6"));
    workbook.sheets[0].validations.push_back(rule(ValidationKind::Whole, ValidationOperator::Equal, "2", "", "C1:C9"));
    put(workbook, "C5", "1");
    EXPECT_TRUE(check(workbook, "C5"));
    put(workbook, "C5", "2");
    EXPECT_FALSE(check(workbook, "C5"));
    put(workbook, "C7", "2");  // only the second rule covers C7
    EXPECT_TRUE(check(workbook, "C7"));
}

TEST(DataValidation, CustomFormulaMovesWithTheCheckedCell) {
    Workbook workbook = dot_workbook();
    // Anchor C3 (the smaller first cell of the two ranges); A3 is tested for C3, A5 for C5.
    DataValidation r = rule(ValidationKind::Custom, ValidationOperator::Between, "=A3>0", "", "C5:C9");
    r.ranges.push_back(*parse_range_ref("C3:C4"));
    workbook.sheets[0].validations.push_back(r);
    put(workbook, "A3", "1");
    put(workbook, "A5", "-1");
    put(workbook, "C3", "x");
    put(workbook, "C5", "x");
    EXPECT_TRUE(check(workbook, "C3"));
    EXPECT_FALSE(check(workbook, "C5"));
    put(workbook, "A5", "7");
    EXPECT_TRUE(check(workbook, "C5"));

    struct Case {
        std::string formula;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"=\"TRUE\"", true}, {"=\"true\"", true}, {"=\"yes\"", false}, {"=2", true},   {"=0", false},
        {"=1/0", false},     {"", true},          {"=", true},         {"=(", true},   {"  =TRUE ", true},
    };
    for (const Case& c : cases) {
        Workbook w = dot_workbook();
        w.sheets[0].validations.push_back(rule(ValidationKind::Custom, ValidationOperator::Between, c.formula, ""));
        put(w, "C5", "x");
        EXPECT_EQ(check(w, "C5"), c.valid) << c.formula;
    }
}

TEST(DataValidation, LiteralListItemsAndMatches) {
    Workbook workbook = dot_workbook();
    workbook.sheets[0].validations.push_back(
        rule(ValidationKind::List, ValidationOperator::Between, "\"Yes,No, Maybe\"", ""));
    EXPECT_EQ(items(workbook, "C5"), (std::vector<std::string>{"Yes", "No", "Maybe"}));
    expect_cases(workbook, {{"yes", true}, {"MAYBE", true}, {"Ye", false}, {"", false}}, "literal list");

    struct ItemsCase {
        std::string formula1;
        std::vector<std::string> expected;
    };
    const std::vector<ItemsCase> cases = {
        {"\"a,,b\"", {"a", "", "b"}},                  // empty entries remain
        {"  \"say \"\"hi\"\", bye\"  ", {"say \"hi\"", "bye"}},
        {"\"\"", {""}},
        {"\"", {}},  // one quote is no literal list and does not parse
    };
    for (const ItemsCase& c : cases) {
        Workbook w = dot_workbook();
        w.sheets[0].validations.push_back(rule(ValidationKind::List, ValidationOperator::Between, c.formula1, ""));
        EXPECT_EQ(items(w, "C5"), c.expected) << c.formula1;
    }
}

TEST(DataValidation, ListItemsFromCellsAndFormulas) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Lists"));
    put(workbook, "A1", "red");
    put(workbook, "A2", "2.5");
    put(workbook, "A4", "blue");
    put(workbook, "A5", "green");
    put(workbook, "B1", "Other", 1);
    put(workbook, "B2", "Place", 1);
    struct Case {
        std::string formula1;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"=$A$1:$A$5", {"red", "2.5", "blue", "green"}},   // A3 is empty and left out
        {"=$A$5:$A$1", {"red", "2.5", "blue", "green"}},   // corners in any order
        {"=($A$1:$A$9)", {"red", "2.5", "blue", "green"}}, // clipped to the used area
        {"=$A:$A", {"red", "2.5", "blue", "green"}},
        {"=lists!$B$1:$B$2", {"Other", "Place"}},          // sheet names ignore case
        {"=Nowhere!$B$1:$B$2", {}},
        {"=$A$3", {""}},                                   // a single cell gives its text even when empty
        {"=A1", {"2.5"}},                                  // relative: moves with the checked cell (below)
        {"=\"x, y\"&\",z\"", {"x", "y", "z"}},             // any other formula: its text split at commas
        {"=1/0", {}},
        {"=$Z$1:$Z$3", {}},                                // beyond the used columns
        {"=SUM(", {}},
    };
    for (const Case& c : cases) {
        Workbook w = workbook;
        w.sheets[0].validations.push_back(
            rule(ValidationKind::List, ValidationOperator::Between, c.formula1, "", "C2:C9"));
        // The rule's anchor is C2, so the relative A1 reads A1 moved down by
        // the checked cell's offset: for C3 that is A2.
        EXPECT_EQ(items(w, "C3"), c.expected) << c.formula1;
    }
}

TEST(DataValidation, ListRuleMatchesNumbersInTheWorkbookLocale) {
    Workbook workbook = dot_workbook();
    workbook.number_locale = number_locale_comma();
    put(workbook, "A1", "1,5");
    put(workbook, "A2", "2,5");
    workbook.sheets[0].validations.push_back(
        rule(ValidationKind::List, ValidationOperator::Between, "=$A$1:$A$5", ""));
    EXPECT_EQ(items(workbook, "C5"), (std::vector<std::string>{"1,5", "2,5"}));
    expect_cases(workbook, {{"2,5", true}, {"3", false}, {"", false}}, "comma list");

    // A number matches an entry that reads as the same number, not only its text.
    Workbook literal = dot_workbook();
    literal.number_locale = number_locale_comma();
    literal.sheets[0].validations.push_back(
        rule(ValidationKind::List, ValidationOperator::Between, "\"2,50;x\"", ""));
    put(literal, "C5", "2,5");
    EXPECT_FALSE(check(literal, "C5"));  // the entries are «2» and «50;x»
    Workbook spaced = dot_workbook();
    spaced.number_locale = number_locale_comma();
    spaced.sheets[0].validations.push_back(rule(ValidationKind::List, ValidationOperator::Between, "=$A$1", ""));
    put(spaced, "A1", "'2,50");
    put(spaced, "C5", "2,5");
    EXPECT_TRUE(check(spaced, "C5"));  // «2,50» reads as 2.5
}

}  // namespace
}  // namespace zorv::sheet
