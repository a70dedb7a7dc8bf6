// A table of a sheet: a named rectangle whose formulas may refer to it and
// its columns through structured references, with the options of its look
// and one column record per column (the names structured references use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/value/value.h"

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
    SharedText name;
    CellRange range;  // the whole table, header and totals rows included
    SharedText style_name;
    bool banded_rows = false;
    bool banded_columns = false;
    bool first_column = false;
    bool last_column = false;
    bool header_row_shown = true;   // the first row of range is the header row
    bool totals_row_shown = false;  // the last row of range is the totals row
    std::vector<TableColumn> columns;  // one per column of range, left to right
};

// The data rows: F + H to max(L - T, F + H), L - T stopping at 0 (H and T
// are 1 for a shown header or totals row); always at least one row, even
// when header and totals leave none.
std::uint32_t table_first_data_row(const SheetTable& table);
std::uint32_t table_last_data_row(const SheetTable& table);

// The column named `name`: first by Unicode lower case, failing that by the
// lower-cased names with surrounding white space trimmed.
std::optional<std::size_t> table_column_index(const SheetTable& table, std::string_view name);

}  // namespace zorv::sheet
