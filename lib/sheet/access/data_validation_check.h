// Checking a cell against the data-validation rules of its sheet, and the
// entries a list rule offers in the cell's drop-down. The first rule whose
// ranges contain the cell decides; bounds and custom formulas are evaluated
// for the checked cell, moved from the rule's anchor. Nothing here fails: a
// formula that cannot be used leaves the bound absent or the list empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/column/data_validation.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// A rule and the cell it is checked for.
struct ValidationContext {
    const Workbook* workbook = nullptr;
    std::uint32_t sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t anchor_row = 0;  // the rule's top-left first cell
    std::uint32_t anchor_col = 0;
};

// The first rule of the sheet with a range containing the cell, or null.
const DataValidation* validation_rule_at(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                         std::uint32_t col);

// The smallest (row, column) over the first cells of the rule's ranges.
std::pair<std::uint32_t, std::uint32_t> validation_anchor(const DataValidation& rule);

// The value of a bound or custom formula for the checked cell; nothing for
// an empty text, a lone "=", or text that does not parse.
std::optional<Value> validation_eval_formula(const ValidationContext& context, std::string_view formula);

// True when the cell's value satisfies the first rule covering it, or when
// no rule covers it.
bool validation_check_cell(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col);

// The drop-down entries of the list rule covering the cell; empty when the
// covering rule is no list rule, or none covers it.
std::vector<std::string> validation_list_items(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                               std::uint32_t col);

}  // namespace zorv::sheet
