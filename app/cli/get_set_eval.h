// The get, set and eval commands: print cells of a workbook, type values into
// cells and save, and compute one formula on a workbook (or an empty one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "sheet/addr/addr.h"
#include "sheet/workbook/typed_input.h"

namespace zorv::app {

CommandResult cli_get(const ParsedArgs& args);
CommandResult cli_set(const ParsedArgs& args);
CommandResult cli_eval(const ParsedArgs& args);

// Every cell of the range, row by row and left to right, paired with `text`.
std::vector<sheet::CellInput> range_cells(const sheet::CellRange& range, const std::string& text);

}  // namespace zorv::app
