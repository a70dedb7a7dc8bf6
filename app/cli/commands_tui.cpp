// The `tui` command. The terminal editor is not part of this build, so after
// checking its arguments the command fails and says so.
#include "app/cli/commands_tui.h"

namespace zorv::app {

CommandResult run_tui_command(const std::vector<std::string>& positional) {
    if (positional.size() >= 2) return usage_error("unexpected argument '" + positional[1] + "'");
    return command_failed("tui: not available in this build");
}

}  // namespace zorv::app
