// Tables (list objects) of a sheet: a named rectangle with an optional header
// row, an optional totals row and one column record per column. Formulas
// reach a table's parts through structured references; the lookups here are
// the ones that resolution and the table operations share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/addr/addr.h"

namespace zorv::sheet {

// The function of a totals-row cell, numbered as the file attribute names it.
enum class TotalsFunction : std::uint8_t {
    None = 0, Sum = 1, Average = 2, Count = 3, CountNums = 4, Max = 5, Min = 6,
    StdDev = 7, Var = 8, Custom = 9,
};

struct TableColumn {
    std::string name;  // also the text of the column's header cell
    std::optional<std::string> totals_label;
    std::optional<std::string> totals_formula;
    std::optional<std::string> calculated_formula;
    TotalsFunction totals_function = TotalsFunction::None;
    std::uint8_t further = 255;  // no table operation reads it; copies keep it
    bool operator==(const TableColumn&) const = default;
};

struct SheetTable {
    std::uint32_t id = 0;  // unique in the workbook
    std::string name;
    CellRange range;  // the whole table, header and totals rows included
    std::uint8_t header_rows = 0;  // 0 or 1
    std::uint8_t totals_rows = 0;  // 0 or 1
    std::vector<TableColumn> columns;  // one per column of range
    std::string style;                 // built-in style name, "" = none
    bool banded_rows = false;
    bool banded_columns = false;
    bool first_column = false;
    bool last_column = false;
    bool filter_button = false;
    bool operator==(const SheetTable&) const = default;
};

// The data rows: F + H to max(L - T, F + H), L - T stopping at 0; always at
// least one row, even when header and totals leave none.
std::uint32_t table_first_data_row(const SheetTable& table);
std::uint32_t table_last_data_row(const SheetTable& table);

// The first table of the list whose range holds the cell.
std::optional<std::size_t> table_at_cell(std::span<const SheetTable> tables, std::uint32_t row, std::uint32_t col);

// The column named `name`: first by Unicode lower case, failing that by the
// lower-cased names with surrounding spaces trimmed.
std::optional<std::size_t> table_column_index(const SheetTable& table, std::string_view name);

}  // namespace zorv::sheet
