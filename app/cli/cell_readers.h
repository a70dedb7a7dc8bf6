// The cell readers the commands print with: the engine's readers under the
// names the command code uses (raw, JSON and CSV texts, rows in three modes).
#pragma once

#include "sheet/access/cell_readers.h"

namespace zorv::app {

using sheet::CellTextMode;
using sheet::cell_edit_text;
using sheet::cell_json_formula;
using sheet::cell_json_value;
using sheet::csv_field;
using sheet::delimited_field;
using sheet::json_quote;
using sheet::row_texts;
using sheet::value_json;
using sheet::value_raw_text;

}  // namespace zorv::app
