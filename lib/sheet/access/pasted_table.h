// Cells pasted from a table another program put on the clipboard: each table
// cell's text (with the exact number the source gave beside it) and format
// become the cell entries and styles the paste inserts, as for cells copied
// inside the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/column/column.h"
#include "sheet/style/cell_style.h"

namespace zorv::sheet {

struct Workbook;

// A position inside the pasted block.
struct ClipPos {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    bool operator==(const ClipPos&) const = default;
};

// One cell of the table as the clipboard's table reader gives it.
struct TableCellIn {
    std::optional<double> number;  // the exact value the source gave, if any
    std::string text;              // as shown in the table
    ClipPos pos;
    CellStyle style;
};

// The block a paste inserts: entries at relative positions and a copy of
// each non-default style they use.
struct ClipCells {
    std::vector<std::pair<ClipPos, CellEntry>> entries;
    std::vector<std::pair<std::uint32_t, CellStyle>> styles;  // ascending by index
    std::vector<std::uint32_t> col_sizes;                      // as the table reader gave them
    std::uint32_t rows = 1;
    std::uint32_t cols = 1;
};

// The table's cells as a paste block. A text starting with "=" stays text (a
// pasted formula is never parsed); other texts are read as typed input, and
// an exact number the typed reading does not match replaces it. Styles are
// interned into the workbook's table.
ClipCells clip_cells_from_table(Workbook& workbook, std::uint32_t rows, std::uint32_t cols,
                                const std::vector<TableCellIn>& cells, std::vector<std::uint32_t> col_sizes);

}  // namespace zorv::sheet
