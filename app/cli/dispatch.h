// Command-line dispatch: recognises a command word as the first argument and
// runs that command without a window. Anything else is left to the window.
#pragma once

#include <string>
#include <vector>

namespace zorv::app {

struct CliDispatch {
    bool handled = false;  // false: no command word; start the window, ignore status
    int status = 0;        // exit status when handled: 0, 1 or 2
};

// args: the command-line arguments after the program name.
CliDispatch cli_dispatch(const std::vector<std::string>& args);

// The main usage text printed by `help` (29 lines).
std::string main_usage();

}  // namespace zorv::app
