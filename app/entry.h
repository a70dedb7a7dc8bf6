// Program entry: turns the process's command line into a run of the program
// and its exit status (a batch command, a hand-over to a running window, or
// the window of this process).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zorv::app {

// What the entry hands to the window's start-up.
struct StartupArgs {
    std::vector<std::string> files;  // arguments after the program name, as the system gave them
    bool script = false;             // ZORVALEN_SCRIPT present
    std::chrono::steady_clock::time_point started;
};

int run_main(int argc, char** argv);

// The message printed when the command line asks for the window.
inline constexpr const char* kWindowUnavailable =
    "zorvalen: the window is not available in this build; run 'zorvalen help' for the commands";

}  // namespace zorv::app
