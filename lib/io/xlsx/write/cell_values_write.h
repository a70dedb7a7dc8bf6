// Small services of the worksheet writer: the v element of a value, the
// number and error texts of cells, and the reference list of an sqref.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Integral values below 1e15 in magnitude as integers (-0 as 0); others in
// the shortest decimal text that reads back the same, never with an exponent.
std::string cell_number_text(double value);

// The error text a file may carry. "#CIRC!" and "#CONNECT!" exist in no file
// format and are written as "#VALUE!".
std::string_view cell_error_file_text(sheet::CellError error);

// Appends <v>…</v> for a number, text, bool or error; nothing for the rest.
void write_cached_value(std::string& out, const sheet::Value& value);

// "A1 B2:C3": the ranges' A1 texts joined by one space.
std::string sqref_text(std::span<const sheet::CellRange> ranges);

// Whether the formula calls, anywhere in its tree, a function of another
// spreadsheet program (ids 474 to 502), which the file format does not define.
bool formula_calls_foreign_function(const sheet::FormulaExpr& expr);

// The spill areas of the sheet's formulas that call functions of other
// spreadsheet programs, in column-then-row order; blocked spills are skipped.
std::vector<sheet::CellRange> foreign_array_spills(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                                   const sheet::Sheet& sheet);

}  // namespace zorv::io
