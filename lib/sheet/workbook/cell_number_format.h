// The number-format code of cells read along a row or down a column, as the
// sheet view reads the formats of a run of cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

enum class CellRunDirection : uint8_t { AlongRow, DownColumn };

// The shared code of the cell `offset` cells from (row, col) in `direction`;
// "General" for a cell that is not stored or lies beyond the grid.
SharedText cell_number_format(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col,
                              uint32_t offset, CellRunDirection direction);

}  // namespace zorv::sheet
