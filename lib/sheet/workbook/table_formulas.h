// Tables seen from the workbook's formulas: which table (and which data query)
// a cell belongs to, and renames of a table or a table column carried into
// every formula of the workbook as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

struct TableIndex {
    std::uint32_t sheet = 0;
    std::size_t table = 0;

    bool operator==(const TableIndex&) const = default;
};

// The first table of the sheet, in the sheet's order, whose range holds the cell.
std::optional<TableIndex> table_at_cell(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                        std::uint32_t col);

// The first data query that fills the table holding the cell (table names
// compared ignoring ASCII case).
std::optional<std::size_t> query_for_table_at_cell(const Workbook& workbook, std::uint32_t sheet,
                                                   std::uint32_t row, std::uint32_t col);

// Rewrites the structured references naming table `old_name` (any case) to
// `new_name` in every cell formula and defined name, as one undo step. The
// table's own record is renamed by the caller.
Status workbook_rename_table_refs(Workbook& workbook, std::string_view old_name, std::string_view new_name);

// Rewrites column `old_column` of the table to `new_column` in every
// structured reference that means the table: those naming it anywhere, and
// those without a table name in formulas inside it. One undo step.
Status workbook_rename_table_column_refs(Workbook& workbook, TableIndex table, std::string_view old_column,
                                         std::string_view new_column);

}  // namespace zorv::sheet
