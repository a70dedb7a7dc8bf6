// Program entry: prepares the process (data folder), runs a batch command when
// the first argument names one, installs the crash handler, hands files to a
// running window, and otherwise starts the window, which this build lacks.
#include "app/entry.h"

#include <cstdio>
#include <cstdlib>

#include "app/cli/dispatch.h"
#include "app/data_folder.h"
#include "app/instance/instance.h"
#include "app/log/crash.h"
#include "app/log/log.h"
#include "io/safe_write.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace {

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

int run_main(int argc, char** argv) {
    StartupArgs startup;
    startup.started = std::chrono::steady_clock::now();

    // Only before any other thread exists may the environment change; the
    // locale variables come from the system's own session here, so LANG and
    // LC_MESSAGES are left as they are.
    if (!portable_data_dir()) move_earlier_data_folder();

    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        startup.files.emplace_back(argv[i]);
        texts.push_back(io::utf8_lossy(std::string_view(argv[i])));
    }
    io::set_write_warning_sink(&log_warning);
    CliDispatch dispatched = cli_dispatch(texts);
    if (dispatched.handled) return dispatched.status;

    install_crash_handler();
    startup.script = env_present("ZORVALEN_SCRIPT");

    if (!startup.script && !env_present("ZORVALEN_NEW_WINDOW") && !startup.files.empty()) {
        if (std::optional<std::filesystem::path> instance = instance_file_path())
            if (hand_over_files(*instance, startup.files)) return 0;
    }

    std::fprintf(stderr, "%s\n", kWindowUnavailable);
    return 1;
}

}  // namespace zorv::app
