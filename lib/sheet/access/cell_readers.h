// Small readers of stored cells shared by the batch commands, the views and
// the data-import sources: value texts (raw, JSON, CSV), the texts of a row in
// three modes, tests over ranges, places typed as Sheet!A1, axis edges, and a
// cell as a value of a data-import table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/axis.h"
#include "sheet/column/sheet.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;
struct StyleTable;

// Which text a cell contributes to a printed range.
enum class CellTextMode : std::uint8_t {
    Formatted = 0,  // rendered with its number format, as the sheet shows it
    Raw = 1,        // the stored value without number format
    Formulas = 2,   // as the formula bar shows it for editing
};

// A value without number format: numbers in the General style with ".",
// errors as their code text, an array as its first element, a lambda "#CALC!".
std::string value_raw_text(const Value& value);

// A JSON string literal of the text (control characters escaped, UTF-8 kept).
std::string json_quote(std::string_view text);

// A JSON number for a finite number, true/false, null for Empty, else the
// quoted raw text. Numbers are the shortest text that reads back as the same
// double (0.30000000000000004, 1e+20): scripts read JSON, and the ten digits
// of the General style would change the value they get.
std::string value_json(const Value& value);
// value_json of the cell at (row, col); null for an absent cell.
std::string cell_json_value(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The formula of a formula cell as a JSON string ("=A1+1", "." and ","),
// otherwise cell_json_value; null for a sheet that does not exist.
std::string cell_json_formula(const Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col);

// The text a cell shows for editing: "=" and the formula for formula cells,
// else the typed form of its value; empty for an absent cell.
std::string cell_edit_text(const Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col);

// One text per column first_col..last_col of the row, in the mode; empty for
// an empty span (last before first).
std::vector<std::string> row_texts(const Workbook& workbook, std::size_t sheet, std::uint32_t row,
                                   std::uint32_t first_col, std::uint32_t last_col, CellTextMode mode);

// A CSV field: the text unchanged unless it holds a comma, a double quote, a
// carriage return or a line feed; then quoted with inner quotes doubled.
std::string csv_field(std::string_view text);
// The same with another field separator in place of the comma.
std::string delimited_field(std::string_view text, char separator);

// Whether any stored cell of the range holds a value other than Empty.
bool range_has_value(const Sheet& sheet, const CellRange& range);
// Whether a cell of the row in first_col..last_col holds a Number; false for
// an empty span.
bool row_has_number(const Sheet& sheet, std::uint32_t row, std::uint32_t first_col, std::uint32_t last_col);

// A place typed as "Sheet!A1", "'It''s'!$B$2" or "C3" (on the current sheet).
struct SheetPlace {
    std::uint32_t sheet = 0;
    CellAddr cell;
    bool operator==(const SheetPlace&) const = default;
};
// The place, or none when the sheet or the reference is not found. Sheet
// names match with ASCII letters compared without case.
std::optional<SheetPlace> parse_sheet_place(const Workbook& workbook, std::string_view text,
                                            std::uint32_t current_sheet);

// The leading edges (layout units) of the indices first..last of an axis;
// empty when last is before first.
std::vector<double> axis_edges(const Axis& axis, std::uint32_t first, std::uint32_t last);

// A cell of a data-import table.
struct QueryNull {
    bool operator==(const QueryNull&) const = default;
};
struct QueryDateTime {
    double serial = 0;  // days in the 1900 system
    bool operator==(const QueryDateTime&) const = default;
};
using QueryValue = std::variant<QueryNull, double, std::string, bool, QueryDateTime>;

// The cell as a data-import value: a number under a date or time format is a
// date-time, errors are their text, Empty, arrays and lambdas are null.
QueryValue query_cell_value(const Sheet& sheet, const StyleTable& styles, std::uint32_t row, std::uint32_t col);

}  // namespace zorv::sheet
