// Program entry: turns the process's command line into a run of the program
// and its exit status.
#pragma once

namespace zorv::app {

int run_main(int argc, char** argv);

}  // namespace zorv::app
