// The c element of a worksheet: position, style, value by type, inline and
// shared rich text, and the formula of the f element (shared formulas expanded
// from their masters, array ranges recorded, imported wrappers undone).
#pragma once

#include <string>
#include <string_view>

#include "io/xlsx/read/worksheet_reader.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

// Buffers reused from cell to cell so that reading a cell allocates nothing
// beyond the values it stores.
struct CellScratch {
    std::string value;
    std::string formula;
};

// The reader stands just after the c start tag; consumes through its end tag.
void read_cell(XmlReader& reader, std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
               const WorksheetContext& context, CellScratch& scratch);
void read_empty_cell(std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
                     const WorksheetContext& context);

}  // namespace zorv::io
