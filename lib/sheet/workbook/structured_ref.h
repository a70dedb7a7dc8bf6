// Structured references resolved to cells: a table (named, or the one around
// the formula), a column or run of columns, and the rows the items name
// (#All, #Data, #Headers, #Totals, #This Row). Only the table records are
// read, never cell contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/eval_source.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// The first table, in sheet order then list order, whose name equals `name`
// in Unicode lower case (no trimming): (sheet index, table index).
std::optional<std::pair<std::uint32_t, std::size_t>> find_table_by_name(const Workbook& workbook,
                                                                        std::string_view name);

// The sheet and range that `ref`, written in the formula of cell (row, col)
// of sheet `sheet`, names; nothing when it names nothing (an unknown table or
// column, a header or totals row the table lacks, "#This Row" outside the
// data rows or into another sheet's table).
std::optional<SheetArea> structured_ref_range(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                              std::uint32_t col, const StructRef& ref);

}  // namespace zorv::sheet
