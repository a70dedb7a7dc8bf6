// The get, set and eval commands: print cells of a workbook, type values into
// cells and save, and compute one formula on a workbook (or an empty one).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "sheet/access/typed_input.h"
#include "sheet/addr/addr.h"
#include "sheet/workbook/workbook.h"

namespace zorv::app {

CommandResult cli_get(const ParsedArgs& args);
CommandResult cli_set(const ParsedArgs& args);
CommandResult cli_eval(const ParsedArgs& args);

// set's edits: types each CELL VALUE pair of `pairs` into the workbook with
// the English number conventions and sheet protection enforced, then puts the
// workbook's own conventions back. `file` is the path as typed, for messages.
// Exit 0, or the failure that ends the command; nothing is saved here.
CommandResult set_cell_pairs(sheet::Workbook& workbook, std::uint32_t default_sheet, const std::string& file,
                             std::span<const std::string> pairs);

// Every cell of the range, row by row and left to right, paired with `text`.
std::vector<sheet::CellInput> range_cells(const sheet::CellRange& range, const std::string& text);

}  // namespace zorv::app
