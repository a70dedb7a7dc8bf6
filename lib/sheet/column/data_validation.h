// A data-validation rule of a sheet: the ranges it covers, what it allows
// and the texts shown around it. Formula texts are kept in stored form (point
// as decimal separator); their relative references are written for the
// rule's anchor, the top-left first cell of its ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/addr/addr.h"

namespace zorv::sheet {

// What a rule allows; the codes follow the order of the file formats' names.
enum class ValidationKind : std::uint8_t {
    None = 0,  // any value
    Whole = 1,
    Decimal = 2,
    List = 3,
    Date = 4,
    Time = 5,
    TextLength = 6,
    Custom = 7,
};

enum class ValidationOperator : std::uint8_t {
    Between = 0,
    NotBetween = 1,
    Equal = 2,
    NotEqual = 3,
    GreaterThan = 4,
    LessThan = 5,
    GreaterThanOrEqual = 6,
    LessThanOrEqual = 7,
};

struct DataValidation {
    std::vector<CellRange> ranges;
    std::string formula1;  // may be empty; an optional leading "="
    std::string formula2;
    std::string prompt_title;
    std::string prompt_text;
    std::string error_title;
    std::string error_text;
    bool allow_blank = false;  // an empty cell counts as valid
    bool in_cell_dropdown = true;
    bool show_prompt = false;
    bool show_error = false;
    std::uint8_t error_style = 0;  // 0 stop, 1 warning, 2 information
    ValidationKind kind = ValidationKind::None;
    ValidationOperator op = ValidationOperator::Between;

    bool operator==(const DataValidation&) const = default;
};

}  // namespace zorv::sheet
