// Crash reports. The handler runs on the failing thread: it prints a short
// report on standard error, writes the crash report and the log line, then
// ends the process with status 101. Reports are created exclusively so two
// faults never share one. A fault signal may come from a corrupted heap or an
// exhausted stack, so its handler runs on an alternate signal stack and uses
// only async-signal-safe calls on what was prepared when it was installed.
#include "app/log/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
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

// What the fault-signal handler needs, prepared at installation: the log
// folder as an open descriptor, the local time offset, the process name and
// room for texts, since nothing may be allocated or looked up in the handler.
struct SignalReportState {
    int logs_fd = -1;
    long utc_offset = 0;  // seconds east of UTC when the handler was installed
    char process_name[17] = {};
    char log_tail[65536];
    char text[8192];
};
SignalReportState g_signal_state;
constexpr std::size_t kAltStackBytes = 256 * 1024;

// A text assembled in a fixed buffer, cut when it is full.
struct FixedText {
    char* data;
    std::size_t capacity;
    std::size_t size = 0;
    FixedText& add(std::string_view part) {
        const std::size_t n = std::min(part.size(), capacity - size);
        if (n == 0) return *this;
        std::memcpy(data + size, part.data(), n);
        size += n;
        return *this;
    }
    FixedText& number(long value, int width) {
        char digits[24];
        int count = 0;
        unsigned long rest = value < 0 ? 0 : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && count < 20);
        while (count < width) digits[count++] = '0';
        while (count > 0) add(std::string_view(&digits[--count], 1));
        return *this;
    }
};

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Local civil time from the clock and the offset taken at installation
// (days to date by the proleptic Gregorian calendar).
LocalDateTime signal_safe_now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long seconds = static_cast<long long>(now.tv_sec) + g_signal_state.utc_offset;
    if (seconds < 0) seconds = 0;
    const long long days = seconds / 86400, in_day = seconds % 86400;
    const long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    LocalDateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(in_day / 3600);
    t.minute = static_cast<int>(in_day / 60 % 60);
    t.second = static_cast<int>(in_day % 60);
    return t;
}

FixedText& add_timestamp(FixedText& out, const LocalDateTime& t) {
    out.number(t.year, 4).add("-").number(t.month, 2).add("-").number(t.day, 2).add(" ");
    return out.number(t.hour, 2).add(":").number(t.minute, 2).add(":").number(t.second, 2);
}

// The thread's name as a report shows it, without allocating.
const char* signal_safe_thread_label(char (&buffer)[17]) {
    if (!t_thread_name.empty()) return t_thread_name.c_str();
    if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return "main";
    if (::prctl(PR_GET_NAME, buffer, 0, 0, 0) != 0 || buffer[0] == '\0') return "?";
    if (std::strcmp(buffer, g_signal_state.process_name) == 0) return "?";
    return buffer;
}

// The last lines of the log, read into the prepared buffer.
std::string_view signal_safe_log_tail() {
    const int fd = ::openat(g_signal_state.logs_fd, "zorvalen.log", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    char* buffer = g_signal_state.log_tail;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const off_t start = end > static_cast<off_t>(sizeof g_signal_state.log_tail)
                            ? end - static_cast<off_t>(sizeof g_signal_state.log_tail)
                            : 0;
    std::size_t size = 0;
    if (end >= 0 && ::lseek(fd, start, SEEK_SET) == start) {
        while (size < sizeof g_signal_state.log_tail) {
            const ssize_t n = ::read(fd, buffer + size, sizeof g_signal_state.log_tail - size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            size += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    std::string_view text(buffer, size);
    if (text.ends_with('\n')) text.remove_suffix(1);
    std::size_t from = text.size(), lines = 0;
    while (from > 0) {
        if (text[from - 1] == '\n' && ++lines == kCrashLogLines) break;
        --from;
    }
    return text.substr(from);
}

// Creates crashes/crash-{stamp}[_NN].txt under the log folder exclusively.
int signal_safe_create_report(const LocalDateTime& when) {
    const int logs = g_signal_state.logs_fd;
    ::mkdirat(logs, "crashes", 0700);
    const int crashes = ::openat(logs, "crashes", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (crashes < 0) return -1;
    int fd = -1;
    for (int counter = 1; counter < 10000 && fd < 0; ++counter) {
        char name[64];
        FixedText path{name, sizeof name - 1};
        path.add("crash-").number(when.year, 4).number(when.month, 2).number(when.day, 2).add("-");
        path.number(when.hour, 2).number(when.minute, 2).number(when.second, 2);
        if (counter > 1) path.add("_").number(counter, 2);
        path.add(".txt");
        name[path.size] = '\0';
        fd = ::openat(crashes, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    ::close(crashes);
    return fd;
}

void on_fault_signal(int signal_number) {
    // A second fault while reporting the first ends the process at once.
    if (g_handling.exchange(true)) ::_exit(101);
    const char* name = ::sigdescr_np(signal_number);
    const std::string_view message = name != nullptr ? name : "fatal signal";
    char name_buffer[17] = {};
    const std::string_view thread = signal_safe_thread_label(name_buffer);

    FixedText out{g_signal_state.text, sizeof g_signal_state.text};
    out.add("zorvalen: fatal error in thread '").add(thread).add("' at unknown: ").add(message).add("\n");
    write_all(STDERR_FILENO, out.data, out.size);
    if (g_signal_state.logs_fd < 0) ::_exit(101);

    const LocalDateTime when = signal_safe_now();
    const std::string_view tail = signal_safe_log_tail();
    if (const int report = signal_safe_create_report(when); report >= 0) {
        out.size = 0;
        out.add("Zorvalen " ZORV_VERSION " closed unexpectedly\nWhen: ");
        add_timestamp(out, when).add("\nSystem: linux x86_64\nThread: ").add(thread);
        out.add("\nWhere: unknown\nMessage: ").add(message).add("\n\nBacktrace:\n");
        write_all(report, out.data, out.size);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        for (int i = 1; i < count; ++i) {
            out.size = 0;
            out.number(i - 1, 1).add(": ");
            write_all(report, out.data, out.size);
            ::backtrace_symbols_fd(&frames[i], 1, report);  // one line, no allocation
        }
        if (count <= 1) write_all(report, "unsupported backtrace\n", 22);
        out.size = 0;
        out.add("\nLast lines of the log:\n").add(tail).add("\n");
        write_all(report, out.data, out.size);
        ::close(report);
    }
    const int log = ::openat(g_signal_state.logs_fd, "zorvalen.log",
                             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log >= 0) {
        out.size = 0;
        add_timestamp(out, when).add(" crash: ").add(message).add(" (unknown)\n");
        write_all(log, out.data, out.size);
        ::close(log);
    }
    ::_exit(101);
}

// Prepares what the fault-signal handler uses and gives the calling thread an
// alternate signal stack, so a stack overflow can still be reported.
void prepare_signal_reports() {
    if (std::optional<fs::path> data = data_dir()) {
        const fs::path logs = *data / "logs";
        if (create_private_dir(logs))
            g_signal_state.logs_fd = ::open(logs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (g_signal_state.logs_fd >= 0) {
            // Reports of earlier crashes beyond the kept number go now.
            std::vector<fs::path> reports = list_crash_reports(logs);
            std::error_code ec;
            for (std::size_t i = kCrashReportsKept; i < reports.size(); ++i) fs::remove(reports[i], ec);
        }
    }
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) != nullptr) g_signal_state.utc_offset = local.tm_gmtoff;
    ::prctl(PR_GET_NAME, g_signal_state.process_name, 0, 0, 0);
    // The first backtrace loads the unwinder, which allocates: not in the handler.
    void* frames[2];
    ::backtrace(frames, 2);
    install_alternate_signal_stack();
}

}  // namespace

void install_alternate_signal_stack() {
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) ::munmap(memory, kAltStackBytes);
}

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
        prepare_signal_reports();
        struct sigaction action {};
        action.sa_handler = on_fault_signal;
        action.sa_flags = SA_ONSTACK;
        sigfillset(&action.sa_mask);
        for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::sigaction(signal_number, &action, nullptr);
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
