// Typed cell input: entering typed texts into cells as one undo step (what
// each text stands for is read by value/typed_number.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// One typed text for one cell.
struct CellInput {
    uint32_t row = 0;
    uint32_t col = 0;
    std::string text;
};

// Writes all inputs as one Edit step labelled "undo.edit". Formulas are parsed
// (R1C1 text converted first when the workbook uses R1C1), references to other
// workbooks are registered in the workbook's external links within the same
// undo step, and an implied number format is given to cells whose style still
// has the format "General". Errors: a sheet position that names no sheet, a
// position beyond the grid, or a refused edit (read-only workbook, protected
// sheet; `edit_refused` is then set as well).
Status enter_cell_inputs(Workbook& workbook, uint32_t sheet, std::span<const CellInput> inputs);
Status enter_cell_input(Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col, std::string_view text);

}  // namespace zorv::sheet
