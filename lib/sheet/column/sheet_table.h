// A table of a sheet: a named rectangle whose formulas may refer to it and
// its columns through structured references, with the options of its look.
#pragma once

#include "sheet/addr/addr.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct SheetTable {
    SharedText name;
    CellRange range;
    SharedText style_name;
    bool banded_rows = false;
    bool banded_columns = false;
    bool first_column = false;
    bool last_column = false;
    bool header_row_shown = true;
    bool totals_row_shown = false;
};

}  // namespace zorv::sheet
