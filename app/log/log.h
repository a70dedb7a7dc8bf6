// The log: one plain-text file `zorvalen.log` in the folder `logs` of the data
// folder, one line per entry ("time level: message"), rotated before it grows
// past 1 MiB with three older copies. Writing it never fails visibly.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorv::app {

inline constexpr std::uintmax_t kLogRotateBytes = 1048576;

// The folder `logs` of the data folder; empty when there is no data folder.
std::filesystem::path log_folder();

// Appends one line of the given level ("error", "warning", "crash") to
// `zorvalen.log` in `folder`, rotating a full log first. Errors are swallowed.
void append_log(const std::filesystem::path& folder, std::string_view level, std::string_view message);

// Append an "error" / "warning" line to the log of the data folder; nothing
// without a data folder.
void log_error(std::string_view message);
void log_warning(std::string_view message);

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string log_timestamp();

struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Local civil time of an instant (daylight saving included; UTC when the
// system cannot tell); instants before 1970 count as 1970-01-01 00:00 UTC and
// the year is limited to 9999.
LocalDateTime local_datetime(std::chrono::system_clock::time_point when);

// The line written for a message: "{time} {level}: {message}\n", each "\n" of
// the message replaced by " | ".
std::string log_line(std::string_view timestamp, std::string_view level, std::string_view message);

}  // namespace zorv::app
