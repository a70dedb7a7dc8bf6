// The crash handler: on a fatal error (an uncaught exception, an abort, a
// fault signal) of the window process it writes a report into `crashes` in the
// log folder, keeps the 20 newest, and adds a "crash" line to the log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::app {

inline constexpr std::size_t kCrashReportsKept = 20;
inline constexpr std::size_t kCrashLogLines = 20;

struct CrashInfo {
    std::string message;  // empty when the error carries no text
    std::string where;    // "{file}:{line}", or "unknown" when not known
    std::string thread;   // "main", the thread's name, or "?"
};

// Installs the handler once per process (terminate handler and fault signals,
// the latter on an alternate signal stack of the installing thread). Fatal
// errors then exit with status 101 after the report.
void install_crash_handler();

// Gives the calling thread its own alternate signal stack (once), so that an
// overflow of that thread's stack can still be reported. Threads that run
// deep recursion call it when they start.
void install_alternate_signal_stack();

// Reports a fatal programming error at a source location and ends the process
// with status 101 through the crash handler.
[[noreturn]] void fatal_error(std::string_view message, const char* file, int line);

// Writes the report and the log line for one fatal error into `logs` (the log
// folder). Gives the report's path, or none when no report could be written.
std::optional<std::filesystem::path> write_crash_report(const std::filesystem::path& logs, const CrashInfo& info,
                                                        std::string_view backtrace);

// The report text (see write_crash_report); `log_tail` is the last log lines joined by "\n".
std::string crash_report_text(std::string_view when, const CrashInfo& info, std::string_view backtrace,
                              std::string_view log_tail);

// The last `count` lines of a text, joined by "\n".
std::string last_lines(std::string_view text, std::size_t count);

// Reports in `logs`/crashes named "crash-*.txt", newest first (descending
// byte order of the path); empty when the folder is missing.
std::vector<std::filesystem::path> list_crash_reports(const std::filesystem::path& logs);

// Names the current thread for crash reports (full name) and for the system
// (its first 15 bytes, the limit of thread names here).
void name_current_thread(std::string_view name);

// The name of the current thread as a report shows it.
std::string current_thread_label();

// The current thread's stack, one numbered frame per line.
std::string capture_backtrace();

}  // namespace zorv::app
