// Safe replacement of a file: temporary file beside the target, flushed, then
// renamed over it. There is deliberately no fallback that rewrites the target
// in place: a crash or a full disk in the middle of such a write would destroy
// the only copy, so a save that cannot go the safe way fails instead.
#include "io/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

#include "io/file_descriptor.h"

namespace zorv::io {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;
constexpr int kMaxTempAttempts = 8;

Error os_error(int error_number) { return make_error(os_error_text(error_number)); }

// The process's file-creation mask, read without changing it (umask() would
// set it and race with other threads).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 022;
}

// Not io::random_bytes, which stops the program without a random source: a save
// must fail with a message instead, so the user can still save elsewhere.
Result<std::uint64_t> random_u64() {
    std::uint64_t value = 0;
    auto* out = reinterpret_cast<unsigned char*>(&value);
    size_t filled = 0;
    while (filled < sizeof value) {
        ssize_t got = ::getrandom(out + filled, sizeof value - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        filled += static_cast<size_t>(got);
    }
    return value;
}

std::string temp_name(const std::string& base, std::uint64_t random) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
    return "." + base + "." + hex + ".tmp~";
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (written == 0) return make_error("failed to write whole buffer");
        done += static_cast<size_t>(written);
    }
    return {};
}

std::atomic<WriteWarningSink> g_warning_sink{nullptr};
std::atomic<int (*)(int)> g_directory_flush{nullptr};

// Flushes the directory so that the rename itself survives a crash. File
// systems that cannot flush a directory answer EINVAL; that is not a failure.
Status sync_directory(const fs::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    FileDescriptor dir(fd);
    int (*flush)(int) = g_directory_flush.load();
    if ((flush ? flush(dir.get()) : ::fsync(dir.get())) != 0 && errno != EINVAL && errno != EROFS)
        return os_error(errno);
    return {};
}

struct TargetInfo {
    mode_t mode = 0;
    std::optional<std::pair<uid_t, gid_t>> owner;
};

TargetInfo target_info(const fs::path& target) {
    TargetInfo info;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        info.mode = st.st_mode & 07777;
        info.owner = std::make_pair(st.st_uid, st.st_gid);
    } else {
        info.mode = 0666 & ~current_umask();
    }
    return info;
}

// Writes, gives attributes to and flushes the already created temporary file.
Status fill_temp_file(FileDescriptor& file, const TargetInfo& info, std::span<const std::uint8_t> bytes) {
    // Owner first: changing the owner clears set-id bits that the mode then restores.
    if (info.owner && ::fchown(file.get(), info.owner->first, info.owner->second) != 0) {
        // Only a privileged process may give a file away; the save goes on
        // with the saving user as owner.
    }
    if (::fchmod(file.get(), info.mode) != 0) return os_error(errno);
    ZORV_TRY_STATUS(write_all(file.get(), bytes));
    if (::fsync(file.get()) != 0) return os_error(errno);
    if (file.close_now() != 0) return os_error(errno);
    return {};
}

}  // namespace

std::string os_error_text(int error_number) {
    return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

fs::path resolve_link_chain(const fs::path& path) {
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        fs::file_status status = fs::symlink_status(current, ec);
        if (ec || !fs::is_symlink(status)) break;
        fs::path target = fs::read_symlink(current, ec);
        if (ec) break;
        if (target.is_absolute() || !current.has_parent_path())
            current = target;
        else
            current = current.parent_path() / target;
    }
    return current;
}

Status write_file_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path target = resolve_link_chain(path);
    const TargetInfo info = target_info(target);

    fs::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    std::string base = target.filename().string();
    if (base.empty() || base == "." || base == "..") base = "file";

    fs::path temp_path;
    int fd = -1;
    int last_error = EEXIST;
    for (int attempt = 0; attempt < kMaxTempAttempts && fd < 0; ++attempt) {
        std::uint64_t random = ZORV_TRY(random_u64());
        temp_path = directory / temp_name(base, random);
        // 0600 until the bytes are in: nobody else may read a half-written file.
        fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            last_error = errno;
            if (last_error != EEXIST) break;
        }
    }
    if (fd < 0) return os_error(last_error);

    FileDescriptor file(fd);
    Status filled = fill_temp_file(file, info, bytes);
    if (!filled) {
        ::unlink(temp_path.c_str());
        return filled;
    }
    if (::rename(temp_path.c_str(), target.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temp_path.c_str());
        return os_error(error_number);
    }
    // The file is replaced now; a failing flush only weakens its durability
    // against a crash, and reporting the save as failed would be false.
    if (Status synced = sync_directory(directory); !synced) {
        if (WriteWarningSink sink = g_warning_sink.load())
            sink("saved " + target.string() + ", but its folder could not be flushed to disk: " + synced.message());
    }
    return {};
}

void set_write_warning_sink(WriteWarningSink sink) { g_warning_sink.store(sink); }

void set_directory_flush_for_tests(int (*flush)(int fd)) { g_directory_flush.store(flush); }

}  // namespace zorv::io
