// Advanced-filter row test. A row passes the criteria when every condition
// of some criteria row holds; unique records then compare what the row shows
// (lowercase display texts), so 10 and 10.0 shown differently are distinct.
#include "sheet/access/advanced_filter.h"

#include <utility>

#include "sheet/access/cell_input.h"
#include "sheet/formula/formula.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/formula_at_cell.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

bool condition_holds(const AdvancedFilterRun& run, const AdvancedCriterion& criterion, std::uint32_t row) {
    if (const auto* column = std::get_if<AdvancedColumnCondition>(&criterion)) {
        return criteria_match(column->criteria, sheet_value_ref(run.workbook->sheets[run.sheet], row, column->column));
    }
    const auto& formula = std::get<AdvancedFormulaCondition>(criterion).formula;
    if (!formula) return false;
    // Moved here with the bounded move: a reference pushed off the grid is #REF!, never wrapped.
    FormulaExpr moved = *formula;
    ref_shift(moved, static_cast<std::int64_t>(row) - run.first_data_row, 0);
    const Value result = evaluate_formula_at_cell(*run.workbook, run.sheet, moved, row, run.list.first_col, row,
                                                  run.list.first_col);
    if (result.is_bool()) return result.as_bool();
    return result.is_number() && result.as_number() != 0;
}

bool passes_criteria(const AdvancedFilterRun& run, std::uint32_t row) {
    for (const auto& criteria_row : run.criteria) {
        bool all = true;
        for (const AdvancedCriterion& criterion : criteria_row) {
            if (!condition_holds(run, criterion, row)) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

std::string row_key(const AdvancedFilterRun& run, std::uint32_t row) {
    std::string key;
    for (std::uint32_t col = run.list.first_col; col <= run.list.last_col; ++col) {
        const std::string text = to_lower_unicode(cell_display_text(*run.workbook, run.sheet, row, col).text);
        key += std::to_string(text.size());
        key += ':';
        key += text;
    }
    return key;
}

}  // namespace

AdvancedFilterOutcome advanced_filter_row_test(AdvancedFilterRun& run, std::uint32_t row) {
    if (!run.workbook || run.sheet >= run.workbook->sheets.size()) return {false, row};
    if (run.has_criteria && !passes_criteria(run, row)) return {false, row};
    if (run.unique_only && !run.seen.insert(row_key(run, row)).second) return {false, row};
    return {true, row};
}

}  // namespace zorv::sheet
