// The `tui` command: the terminal editor on one file or a new workbook.
#pragma once

#include <string>
#include <vector>

#include "app/cli/command.h"

namespace zorv::app {

CommandResult run_tui_command(const std::vector<std::string>& positional);

}  // namespace zorv::app
