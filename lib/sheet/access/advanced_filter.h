// The row test of the advanced filter: each data row of a list is tried
// against criteria rows (column conditions and formula conditions written
// for the first data row), and with unique records only the first of rows
// that look the same passes. One run keeps its state across rows, which are
// tested top to bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/criteria.h"

namespace zorv::sheet {

struct Workbook;

// A condition on one list column (an absolute sheet column).
struct AdvancedColumnCondition {
    Criteria criteria;
    std::uint32_t column = 0;
};

// A formula written for the first data row; it holds when it gives TRUE or
// a number other than 0.
struct AdvancedFormulaCondition {
    std::shared_ptr<const FormulaExpr> formula;
};

using AdvancedCriterion = std::variant<AdvancedColumnCondition, AdvancedFormulaCondition>;

// The state of one filter run.
struct AdvancedFilterRun {
    const Workbook* workbook = nullptr;
    std::uint32_t sheet = 0;            // the list's sheet
    CellRange list;                     // headers in its first row
    std::uint32_t first_data_row = 0;   // the row after the headers
    std::vector<std::vector<AdvancedCriterion>> criteria;
    bool has_criteria = false;
    bool unique_only = false;
    // Keys of the rows that passed so far: each column's lowercase display
    // text, length-prefixed so that no two different rows share a key.
    std::unordered_set<std::string> seen;
};

struct AdvancedFilterOutcome {
    bool passes = false;
    std::uint32_t row = 0;
};

// Tests one data row; call once per row, top to bottom.
AdvancedFilterOutcome advanced_filter_row_test(AdvancedFilterRun& run, std::uint32_t row);

}  // namespace zorv::sheet
