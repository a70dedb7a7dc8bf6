// The c element of a worksheet: position, style, value by type, inline and
// shared rich text, and the formula of the f element (shared formulas expanded
// from their masters, array ranges recorded, imported wrappers undone).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/xlsx/read/worksheet_reader.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

// The last formula parsed in a column: a later cell of that column whose text
// is the same but for the rows of its references takes a moved copy of the
// tree instead of a parse of its own.
struct ColumnFormula {
    std::string text;
    std::uint32_t row = 0;
    std::unique_ptr<const sheet::FormulaExpr> expr;
};

// Buffers reused from cell to cell so that reading a cell allocates nothing
// beyond the values it stores.
struct CellScratch {
    std::string value;
    std::string formula;
    std::vector<ColumnFormula> formulas_by_col;
};

// True when `text` reads exactly as `base` with the row of every reference
// moved by `rows`, so that its tree is the base tree moved by `rows`. Texts
// whose reading this cannot be sure of (absolute rows, row ranges, names with
// digits, brackets, non-ASCII) give false and are parsed on their own.
bool formula_text_is_moved_rows(std::string_view base, std::string_view text, std::int64_t rows);

// The reader stands just after the c start tag; consumes through its end tag.
void read_cell(XmlReader& reader, std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
               const WorksheetContext& context, CellScratch& scratch);
void read_empty_cell(std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
                     const WorksheetContext& context);

}  // namespace zorv::io
