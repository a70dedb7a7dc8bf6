// The worksheet elements that set how a sheet prints and shows: page margins,
// print options, page setup, header and footer, page breaks, the details of the
// sheet view (zoom, grid lines, split, selections) and the outline and format
// flags. Called by the worksheet reader for each element of the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "io/xml/xml_reader.h"
#include "sheet/column/sheet.h"

namespace zorv::io {

// What the reader remembers between elements of one stretch.
struct SheetSettingsCursor {
    std::uint8_t break_kind = 0;  // 1 inside rowBreaks, 2 inside colBreaks
};

// Reads the element into the sheet's settings. True when the element is one
// only this reader handles (the caller skips its own handling); false for the
// elements the caller also reads (sheetView, pane, outlinePr, sheetFormatPr)
// and for all others.
bool read_sheet_setting(XmlReader& reader, std::string_view local, std::string_view attrs, bool is_start,
                        SheetSettingsCursor& cursor, sheet::Sheet& sheet);

// One defined name of the print area or print titles into the sheet's page
// setup. False when the name's text is not a list of references the page setup
// can hold (the caller then knows the name would be lost).
bool apply_print_name(sheet::PageSetup& setup, std::string_view name, std::string_view formula);

// The references of a "sqref" list (space separated); items that do not read are skipped.
std::vector<sheet::CellRange> parse_sqref_list(std::string_view text);

}  // namespace zorv::io
