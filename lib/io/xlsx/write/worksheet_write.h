// One worksheet part: the frame and element order, the sheet properties,
// view, format and columns, and the sheet data with every stored cell.
#pragma once

#include <cstdint>
#include <string>

#include "io/xlsx/write/shared_strings_write.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// XML fragments the package writer prepares for a sheet; copied unchanged.
struct WorksheetFragments {
    std::string hyperlinks_xml;
    std::string drawing_xml;
    std::string legacy_drawing_xml;
    std::string ole_objects_xml;
};

// The worksheet part text of the sheet at `sheet_index`. Registers its texts
// in `strings`; reads everything else.
std::string write_xlsx_worksheet(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                 const sheet::Sheet& sheet, const WorksheetFragments& fragments,
                                 SharedStringsTable& strings);

// The part text and whether it wrote a dynamic-array formula (cm="1"), which
// needs the package's metadata part.
struct WorksheetPart {
    std::string text;
    bool uses_dynamic_arrays = false;
};
WorksheetPart write_xlsx_worksheet_part(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                        const sheet::Sheet& sheet, const WorksheetFragments& fragments,
                                        SharedStringsTable& strings);

// "15" or "8.43": a 32-bit float in its shortest form, never an exponent.
std::string float32_text(float value);
// x rounded to two decimals, halves away from zero, in single precision.
float round2(float value);

}  // namespace zorv::io
