// The log file: every call takes the process-wide lock, rotates a full log,
// then opens, appends one whole line and closes, so a crash loses nothing
// logged before it and two threads never interleave within a line.
#include "app/log/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "app/data_folder.h"
#include "io/file_descriptor.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

void rotate_if_full(const fs::path& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size < kLogRotateBytes) return;
    auto copy = [&](int n) { return fs::path(path.string() + "." + std::to_string(n)); };
    fs::remove(copy(3), ec);
    fs::rename(copy(2), copy(3), ec);
    fs::rename(copy(1), copy(2), ec);
    fs::rename(path, copy(1), ec);
}

void write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

fs::path log_folder() {
    std::optional<fs::path> data = data_dir();
    return data ? *data / "logs" : fs::path();
}

std::string log_line(std::string_view timestamp, std::string_view level, std::string_view message) {
    std::string line;
    line.reserve(timestamp.size() + level.size() + message.size() + 8);
    line.append(timestamp).append(" ").append(level).append(": ");
    for (char c : message) {
        if (c == '\n')
            line += " | ";
        else
            line += c;
    }
    line += '\n';
    return line;
}

void append_log(const fs::path& folder, std::string_view level, std::string_view message) {
    std::lock_guard lock(log_mutex());
    create_private_dir(folder);
    fs::path path = folder / "zorvalen.log";
    rotate_if_full(path);
    std::string line = log_line(log_timestamp(), level, message);
    io::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return;
    write_whole(fd.get(), line);
}

void log_error(std::string_view message) {
    fs::path folder = log_folder();
    if (!folder.empty()) append_log(folder, "error", message);
}

void log_warning(std::string_view message) {
    fs::path folder = log_folder();
    if (!folder.empty()) append_log(folder, "warning", message);
}

LocalDateTime local_datetime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    std::int64_t seconds = duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    if (seconds < 0) seconds = 0;
    constexpr std::int64_t kLatest = 253402300799;  // 9999-12-31 23:59:59 UTC
    if (seconds > kLatest) seconds = kLatest;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (::localtime_r(&t, &parts) == nullptr && ::gmtime_r(&t, &parts) == nullptr) return {};
    LocalDateTime out;
    out.year = parts.tm_year + 1900;
    if (out.year > 9999) return {9999, 12, 31, 23, 59, 59};
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    return out;
}

std::string log_timestamp() {
    LocalDateTime t = local_datetime(std::chrono::system_clock::now());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace zorv::app
