// Safe file replacement: the new bytes arrive whole through links, the old
// file's mode is kept, and a save that fails on the way leaves the old file
// exactly as it was with no temporary file behind.
#include "io/safe_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/tests/support/temp_dir.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string read_text(const fs::path& path) { return test_support::read_file(path); }

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class SafeWriteTest : public ::testing::Test {
protected:
    // Gives back the rights a test took away, so the folder can be removed.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Names in the folder other than `keep`: leftovers of a failed save.
    std::vector<std::string> stray_files(const std::vector<std::string>& keep) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) stray.push_back(name);
        }
        return stray;
    }
    test_support::TempDir temp_{"zorv-safe-write"};
    const fs::path& dir_ = temp_.path();
};

TEST_F(SafeWriteTest, CreatesAndReplacesFilesKeepingTheirMode) {
    fs::path target = dir_ / "Book1.xlsx";
    ASSERT_TRUE(write_file_bytes(target, bytes_of("first")).ok());
    EXPECT_EQ(read_text(target), "first");

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_bytes(target, bytes_of("second, longer content")).ok());
    EXPECT_EQ(read_text(target), "second, longer content");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(write_file_bytes(target, {}).ok());
    EXPECT_EQ(read_text(target), "");
    EXPECT_TRUE(stray_files({"Book1.xlsx"}).empty());
}

TEST_F(SafeWriteTest, ReplacesTheTargetThroughAChainOfLinks) {
    fs::create_directories(dir_ / "real");
    fs::path real = dir_ / "real" / "data.csv";
    write_text(real, "old");
    // link3 -> link2 -> (relative) real/data.csv
    fs::create_symlink("real/data.csv", dir_ / "link2");
    fs::create_symlink(dir_ / "link2", dir_ / "link3");

    ASSERT_TRUE(write_file_bytes(dir_ / "link3", bytes_of("new")).ok());
    EXPECT_EQ(read_text(real), "new");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link3"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link2"));
    EXPECT_EQ(resolve_link_chain(dir_ / "link3"), dir_ / "real/data.csv");
}

TEST_F(SafeWriteTest, ALinkCycleStopsAfterFortyHops) {
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    fs::path end = resolve_link_chain(dir_ / "a");
    EXPECT_TRUE(end == dir_ / "a" || end == dir_ / "b");
}

TEST_F(SafeWriteTest, ATargetThatIsADirectoryFailsAndIsLeftAlone) {
    fs::create_directories(dir_ / "folder");
    write_text(dir_ / "folder" / "inside.txt", "keep");
    Status status = write_file_bytes(dir_ / "folder", bytes_of("new"));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("(os error "), std::string::npos) << status.message();
    EXPECT_EQ(read_text(dir_ / "folder" / "inside.txt"), "keep");
    EXPECT_TRUE(stray_files({"folder"}).empty());
}

TEST_F(SafeWriteTest, AMissingDirectoryGivesTheSystemText) {
    Status status = write_file_bytes(dir_ / "nowhere" / "x.txt", bytes_of("x"));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), os_error_text(ENOENT));
    EXPECT_NE(status.message().find(" (os error 2)"), std::string::npos);
}

TEST_F(SafeWriteTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    fs::path target = dir_ / "report.docx";
    write_text(target, "precious old content");

    // A file-size limit makes the write stop after 1 KiB, as a full disk would.
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Status status = write_file_bytes(target, std::vector<std::uint8_t>(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), os_error_text(EFBIG));
    EXPECT_EQ(read_text(target), "precious old content");
    EXPECT_TRUE(stray_files({"report.docx"}).empty());
}

std::vector<std::string> g_warnings;

TEST_F(SafeWriteTest, AFailingFolderFlushAfterTheRenameIsAWarningNotAFailure) {
    fs::path target = dir_ / "book.xlsx";
    write_text(target, "old");
    g_warnings.clear();
    set_write_warning_sink([](std::string_view message) { g_warnings.emplace_back(message); });
    set_directory_flush_for_tests([](int) {
        errno = EIO;
        return -1;
    });
    const Status status = write_file_bytes(target, bytes_of("new"));
    set_directory_flush_for_tests(nullptr);
    set_write_warning_sink(nullptr);

    // The file was replaced, so the save succeeded; the flush failure is logged.
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(read_text(target), "new");
    EXPECT_TRUE(stray_files({"book.xlsx"}).empty());
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find(target.string()), std::string::npos) << g_warnings[0];
    EXPECT_NE(g_warnings[0].find(os_error_text(EIO)), std::string::npos) << g_warnings[0];

    // Without a sink the warning is dropped and the save still succeeds.
    set_directory_flush_for_tests([](int) {
        errno = EIO;
        return -1;
    });
    const Status quiet = write_file_bytes(target, bytes_of("newer"));
    set_directory_flush_for_tests(nullptr);
    EXPECT_TRUE(quiet.ok());
    EXPECT_EQ(read_text(target), "newer");
}

// Permissions do not bind the superuser, so as root the write runs in a child
// that dropped to the unprivileged "nobody" user, to whom the folder is handed.
// Gives the write's error text, or "" when it succeeded.
std::string write_unprivileged(const fs::path& dir, const fs::path& target, const std::string& text) {
    if (::geteuid() != 0) {
        const Status status = write_file_bytes(target, bytes_of(text));
        return status.ok() ? std::string() : status.message();
    }
    constexpr uid_t kNobody = 65534;
    if (::chown(dir.c_str(), kNobody, kNobody) != 0) return "chown failed";
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = "could not drop privileges";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            const Status status = write_file_bytes(target, bytes_of(text));
            answer = status.ok() ? std::string() : status.message();
        }
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

TEST_F(SafeWriteTest, AReadOnlyDirectoryKeepsTheOldFile) {
    fs::path target = dir_ / "locked.txt";
    write_text(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The same writer may write while the folder is writable ...
    ASSERT_EQ(write_unprivileged(dir_, target, "new"), "");
    ASSERT_EQ(read_text(target), "new");
    // ... and is refused, keeping the old file whole, once it is not.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string refused = write_unprivileged(dir_, target, "newer");
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(refused, os_error_text(EACCES));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_TRUE(stray_files({"locked.txt"}).empty());
}

}  // namespace
}  // namespace zorv::io
