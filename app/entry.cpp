// Program entry: version and help until the command dispatcher takes over.
#include "app/entry.h"

#include <cstdio>
#include <cstring>

namespace zorv::app {

int run_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zorvalen %s\n", ZORV_VERSION);
        return 0;
    }
    std::printf("Usage: zorvalen [FILE...] | zorvalen <command> [ARGS]\n");
    return 0;
}

}  // namespace zorv::app
