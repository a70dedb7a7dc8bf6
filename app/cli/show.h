// How a range of cells becomes text on standard output: the cell texts of a
// grid and the five output formats table, csv, tsv, json and md. Every format
// is UTF-8 with LF line ends and no byte-order mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cell_readers.h"
#include "base/result.h"
#include "sheet/addr/addr.h"
#include "sheet/value/value.h"
#include "sheet/workbook/workbook.h"

namespace zorv::app {

// Rows of cell texts, each row as wide as the range.
using CellGrid = std::vector<std::vector<std::string>>;

// Same as value_raw_text.
std::string value_plain_text(const sheet::Value& value);

// The range in the named format; the error (a usage error for the commands)
// "unknown format '{}' (table, csv, tsv, json, md)" for any other name.
Result<std::string> print_cells(const sheet::Workbook& workbook, std::uint32_t sheet, const sheet::CellRange& range,
                                std::string_view format, CellTextMode mode);

CellGrid cell_texts(const sheet::Workbook& workbook, std::uint32_t sheet, const sheet::CellRange& range,
                    CellTextMode mode);
// The aligned table with column letters and row numbers; numbers right-aligned.
std::string cells_as_table(const CellGrid& grid, const sheet::Workbook& workbook, std::uint32_t sheet,
                           const sheet::CellRange& range);
// CSV with ',' or TSV with '\t'; texts guarded against formula injection and quoted.
std::string cells_as_delimited(const CellGrid& grid, char separator);
std::string cells_as_markdown(const CellGrid& grid);
// The values (not the texts) of the range as a JSON array of rows; in the
// formulas mode a formula cell gives its formula instead of its value.
std::string cells_as_json(const sheet::Workbook& workbook, std::uint32_t sheet, const sheet::CellRange& range,
                          CellTextMode mode = CellTextMode::Raw);

// A whole sheet's used area as text for export: "md", "csv", "tsv", else the table.
std::string sheet_to_text(const sheet::Workbook& workbook, std::uint32_t sheet, std::string_view format);

// The text a spreadsheet reading CSV will not take for a formula: "=", "@"
// (and "+" or "-" before "!", "(" or "|") get an apostrophe in front.
std::string csv_safe_text(std::string_view text);

// Terminal columns of a text: East Asian wide characters 2, combining and
// zero-width ones 0, controls 1 (CR directly before LF 0).
std::size_t text_display_width(std::string_view text);

}  // namespace zorv::app
