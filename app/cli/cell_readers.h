// Small readers of cells for the commands: the plain text of a value, the JSON
// form of a value, and the texts of one row of cells in one of three modes
// (as shown, raw values, or as typed for editing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/column/sheet.h"
#include "sheet/value/value.h"
#include "sheet/workbook/workbook.h"

namespace zorv::app {

// Which text a cell contributes to a printed range.
enum class CellTextMode : std::uint8_t {
    Formatted = 0,  // rendered with its number format, as the sheet shows it
    Raw = 1,        // the stored value without number format
    Formulas = 2,   // as the formula bar shows it for editing
};

// A value without number format: numbers in the General style with ".",
// errors as their code text, an array as its first element, a lambda "#CALC!".
std::string value_raw_text(const sheet::Value& value);

// A JSON string literal of the text.
std::string json_quote(std::string_view text);

// A JSON number for a finite number (the shortest text that reads back as the
// same double: 0.1, 1e+20), true/false, null for Empty, else the quoted raw text.
std::string value_json(const sheet::Value& value);
// value_json of the cell at (row, col); null for an absent cell.
std::string cell_json_value(const sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The formula of a formula cell as a JSON string ("=A1+1", "." and ","),
// otherwise cell_json_value; null for a sheet that does not exist.
std::string cell_json_formula(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                              std::uint32_t col);

// The text a cell shows for editing: "=" and the formula for formula cells,
// else the typed form of its value; empty for an absent cell.
std::string cell_edit_text(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col);

// One text per column first_col..last_col of the row, in the mode.
std::vector<std::string> row_texts(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                                   std::uint32_t first_col, std::uint32_t last_col, CellTextMode mode);

}  // namespace zorv::app
