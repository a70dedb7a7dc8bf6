// The log line format, rotation with three copies, concurrent writers and a
// log folder that cannot be created.
#include "app/log/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// The log folder itself does not exist yet: writing the log must create it.
class LogFolder : public ::testing::Test {
protected:
    test_support::TempDir temp_{"zorv-log"};
    fs::path log(const char* suffix = "") const { return dir_ / (std::string("zorvalen.log") + suffix); }
    void fill(const fs::path& path, std::uintmax_t size) const {
        fs::create_directories(dir_);
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    }
    fs::path dir_ = temp_ / "logs";
};

TEST(LogLine, JoinsLinesAndKeepsCarriageReturns) {
    EXPECT_EQ(log_line("2026-03-04 09:05:07", "warning", "first\nsecond\r"),
              "2026-03-04 09:05:07 warning: first | second\r\n");
    EXPECT_TRUE(std::regex_match(log_timestamp(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(LogLine, LocalTimeLimits) {
    LocalDateTime early = local_datetime(std::chrono::system_clock::time_point(std::chrono::seconds(-100000)));
    EXPECT_GE(early.year, 1969);  // clamped to the epoch, then shifted to local time
}

TEST_F(LogFolder, AppendsOneLinePerCall) {
    append_log(dir_, "error", "two\nlines");
    append_log(dir_, "crash", "boom");
    std::string text = read_file(log());
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+ \S+ error: two \| lines\n\S+ \S+ crash: boom\n)"))) << text;
}

TEST_F(LogFolder, RotatesAtOneMebibyte) {
    fill(log(), kLogRotateBytes - 1);
    append_log(dir_, "error", "a");
    EXPECT_FALSE(fs::exists(log(".1")));

    fill(log(), kLogRotateBytes);
    append_log(dir_, "error", "b");
    EXPECT_EQ(fs::file_size(log(".1")), kLogRotateBytes);
    EXPECT_FALSE(fs::exists(log(".2")));
    EXPECT_TRUE(read_file(log()).ends_with("error: b\n"));
    EXPECT_EQ(read_file(log()).find('\n'), read_file(log()).size() - 1);
}

TEST_F(LogFolder, KeepsThreeCopies) {
    fill(log(), kLogRotateBytes);
    std::ofstream(log(".1")) << "one";
    std::ofstream(log(".2")) << "two";
    std::ofstream(log(".3")) << "three";
    append_log(dir_, "warning", "new");
    EXPECT_EQ(read_file(log(".3")), "two");
    EXPECT_EQ(read_file(log(".2")), "one");
    EXPECT_EQ(fs::file_size(log(".1")), kLogRotateBytes);
    EXPECT_FALSE(fs::exists(log(".4")));
}

TEST_F(LogFolder, ConcurrentWritersNeverInterleave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) append_log(dir_, "error", std::string(200, static_cast<char>('a' + t)));
        });
    for (auto& thread : threads) thread.join();
    std::ifstream in(log());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        std::string tail = line.substr(line.size() - 200);
        EXPECT_EQ(tail, std::string(200, tail[0]));
    }
    EXPECT_EQ(count, 200);
}

TEST_F(LogFolder, UnwritableFolderIsIgnored) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "file");
    append_log(dir_ / "file" / "logs", "error", "lost");  // a file stands where a folder should be
    EXPECT_FALSE(fs::exists(dir_ / "file" / "logs"));
}

}  // namespace
}  // namespace zorv::app
