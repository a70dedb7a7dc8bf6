// Crash reports. The handler runs on the failing thread: it prints a short
// report on standard error, writes the crash report (best effort: a fault
// signal may leave the heap unusable) and the log line, then ends the process
// with status 101. Reports are created exclusively so two faults never share one.
#include "app/log/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "app/data_folder.h"
#include "app/log/log.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

std::string two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string report_stem(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "crash-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the file only when no entry of that name exists (no link followed).
bool write_new_file(const fs::path& path, std::string_view text, bool& name_taken) {
    name_taken = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        name_taken = errno == EEXIST;
        return false;
    }
    bool ok = true;
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return ok;
}

std::string demangled_frame(const char* symbol) {
    // glibc form: "binary(mangled+0x1f) [0xaddr]"
    std::string line(symbol);
    std::size_t open = line.find('(');
    std::size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) return line;
    std::string out = std::string(readable) + " (" + line.substr(0, open) + ")";
    std::free(readable);
    return out;
}

std::atomic<bool> g_handling{false};

thread_local std::string t_thread_name;

[[noreturn]] void handle_fatal(const CrashInfo& info) {
    // A second fault while reporting the first ends the process at once.
    if (g_handling.exchange(true)) ::_exit(101);
    std::string header = "zorvalen: fatal error in thread '" + info.thread + "' at " + info.where;
    if (!info.message.empty()) header += ": " + info.message;
    header += "\n";
    (void)!::write(STDERR_FILENO, header.data(), header.size());
    if (std::optional<fs::path> data = data_dir()) write_crash_report(*data / "logs", info, capture_backtrace());
    ::_exit(101);
}

void on_terminate() {
    CrashInfo info;
    info.where = "unknown";
    info.thread = current_thread_label();
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            info.message = e.what();
        } catch (...) {
            // An error value that is not text gives an empty message.
        }
    }
    handle_fatal(info);
}

void on_fault_signal(int signal_number) {
    CrashInfo info;
    info.where = "unknown";
    info.thread = current_thread_label();
    const char* name = ::sigdescr_np(signal_number);
    info.message = name != nullptr ? name : "fatal signal";
    handle_fatal(info);
}

}  // namespace

void name_current_thread(std::string_view name) {
    t_thread_name = std::string(name);
    std::string system_name(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), system_name.c_str());
}

std::string current_thread_label() {
    if (!t_thread_name.empty()) return t_thread_name;
    if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return "main";
    char name[64] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0 || name[0] == '\0') return "?";
    // A thread nobody named carries the name of the process it was started in.
    char process_name[64] = {};
    std::ifstream comm("/proc/self/comm");
    comm.getline(process_name, sizeof process_name);
    if (std::strcmp(name, process_name) == 0) return "?";
    return name;
}

std::string capture_backtrace() {
    void* frames[64];
    int count = ::backtrace(frames, 64);
    if (count <= 0) return "unsupported backtrace";
    char** symbols = ::backtrace_symbols(frames, count);
    if (symbols == nullptr) return "unsupported backtrace";
    std::string text;
    // Frame 0 is this function; the handler's own frames follow in a crash.
    for (int i = 1; i < count; ++i) {
        if (!text.empty()) text += '\n';
        text += std::to_string(i - 1) + ": " + demangled_frame(symbols[i]);
    }
    std::free(symbols);
    return text;
}

std::string last_lines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        lines.push_back(text.substr(0, lf));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += '\n';
        out.append(lines[i]);
    }
    return out;
}

std::string crash_report_text(std::string_view when, const CrashInfo& info, std::string_view backtrace,
                              std::string_view log_tail) {
    std::string text = "Zorvalen " ZORV_VERSION " closed unexpectedly\n";
    text.append("When: ").append(when).append("\n");
    text.append("System: linux x86_64\n");
    text.append("Thread: ").append(info.thread).append("\n");
    text.append("Where: ").append(info.where).append("\n");
    text.append("Message: ").append(info.message).append("\n");
    text.append("\nBacktrace:\n").append(backtrace).append("\n");
    text.append("\nLast lines of the log:\n").append(log_tail).append("\n");
    return text;
}

std::vector<fs::path> list_crash_reports(const fs::path& logs) {
    std::vector<fs::path> reports;
    std::error_code ec;
    for (fs::directory_iterator it(logs / "crashes", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with("crash-") && name.ends_with(".txt")) reports.push_back(it->path());
    }
    std::sort(reports.begin(), reports.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
    return reports;
}

std::optional<fs::path> write_crash_report(const fs::path& logs, const CrashInfo& info, std::string_view backtrace) {
    std::string tail = last_lines(read_text(logs / "zorvalen.log"), kCrashLogLines);
    std::string text = crash_report_text(log_timestamp(), info, backtrace, tail);
    std::optional<fs::path> written;
    fs::path folder = logs / "crashes";
    if (create_private_dir(folder)) {
        std::string stem = report_stem(local_datetime(std::chrono::system_clock::now()));
        for (int counter = 1; counter < 10000 && !written; ++counter) {
            fs::path path = folder / (stem + (counter == 1 ? "" : "_" + two_digits(counter)) + ".txt");
            bool taken = false;
            if (write_new_file(path, text, taken)) written = path;
            else if (!taken) break;
        }
        if (written) {
            std::vector<fs::path> reports = list_crash_reports(logs);
            std::error_code ec;
            for (std::size_t i = kCrashReportsKept; i < reports.size(); ++i) fs::remove(reports[i], ec);
        }
    }
    append_log(logs, "crash", info.message + " (" + info.where + ")");
    return written;
}

void install_crash_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::set_terminate(on_terminate);
        for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal_number, on_fault_signal);
    });
}

void fatal_error(std::string_view message, const char* file, int line) {
    CrashInfo info;
    info.message = std::string(message);
    info.where = std::string(file) + ":" + std::to_string(line);
    info.thread = current_thread_label();
    handle_fatal(info);
}

}  // namespace zorv::app
