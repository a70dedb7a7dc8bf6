// Point lookup of a cell anywhere in a workbook by sheet index, row and
// column: the read every view, command and reader starts from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheet/column/column.h"

namespace zorv::sheet {

struct Workbook;

// The stored cell, or null when the sheet index, column or row holds none.
const CellEntry* cell_get(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col);

// Its value; the shared Empty for an absent cell.
const Value& cell_value_ref(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col);

}  // namespace zorv::sheet
