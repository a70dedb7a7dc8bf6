// Crash reports: the report text, names with a counter within one second, the
// 20 kept, the listing order, the log line, and real fatal errors in a child.
#include "app/log/crash.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app/log/log.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

class CrashFolder : public ::testing::Test {
protected:
    test_support::TempDir temp_{"zorv-crash"};
    fs::path root_ = temp_.path(), logs_ = root_ / "logs";
};

TEST(CrashReport, TextLayout) {
    CrashInfo info{"index out of range", "lib/x.cpp:12", "main"};
    EXPECT_EQ(crash_report_text("2026-01-02 03:04:05", info, "0: f\n1: g", "l1\nl2"),
              "Zorvalen 1.1.0 closed unexpectedly\n"
              "When: 2026-01-02 03:04:05\n"
              "System: linux x86_64\n"
              "Thread: main\n"
              "Where: lib/x.cpp:12\n"
              "Message: index out of range\n"
              "\n"
              "Backtrace:\n"
              "0: f\n1: g\n"
              "\n"
              "Last lines of the log:\n"
              "l1\nl2\n");
    EXPECT_EQ(current_thread_label(), "main");
    std::string unnamed, named;
    std::thread([&] { unnamed = current_thread_label(); }).join();
    std::thread([&] {
        name_current_thread("zorvalen-instance");
        named = current_thread_label();
    }).join();
    EXPECT_EQ(unnamed, "?");
    EXPECT_EQ(named, "zorvalen-instance");
    EXPECT_NE(capture_backtrace().find("0: "), std::string::npos);
}

TEST(CrashReport, LastLines) {
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\n";
    std::string tail = last_lines(hundred, 20);
    EXPECT_TRUE(tail.starts_with("line 81\n"));
    EXPECT_TRUE(tail.ends_with("line 100"));
    EXPECT_EQ(last_lines("a\nb\nc\n", 20), "a\nb\nc");
    EXPECT_EQ(last_lines("", 20), "");
}

TEST_F(CrashFolder, ReportAndLogLine) {
    append_log(logs_, "error", "before the crash");
    std::optional<fs::path> report = write_crash_report(logs_, {"boom", "a.cpp:3", "?"}, "0: frame");
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(std::regex_match(report->filename().string(), std::regex(R"(crash-\d{8}-\d{6}\.txt)")));
    std::string text = read_file(*report);
    EXPECT_NE(text.find("Thread: ?\n"), std::string::npos);
    EXPECT_NE(text.find("error: before the crash\n"), std::string::npos);
    EXPECT_TRUE(read_file(logs_ / "zorvalen.log").ends_with("crash: boom (a.cpp:3)\n"));
}

TEST_F(CrashFolder, SameSecondGetsACounter) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        fs::remove_all(logs_);
        auto first = write_crash_report(logs_, {"a", "x:1", "main"}, "");
        auto second = write_crash_report(logs_, {"b", "x:1", "main"}, "");
        ASSERT_TRUE(first && second);
        std::string a = first->stem().string(), b = second->stem().string();
        if (b.substr(0, a.size()) != a) continue;  // the clock ticked between them
        EXPECT_EQ(b, a + "_02");
        return;
    }
    FAIL() << "two reports never fell in the same second";
}

TEST_F(CrashFolder, KeepsTheTwentyNewest) {
    fs::create_directories(logs_ / "crashes");
    for (int i = 0; i < 20; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "crash-20000101-0000%02d.txt", i);
        std::ofstream(logs_ / "crashes" / name) << "old";
    }
    ASSERT_TRUE(write_crash_report(logs_, {"m", "w:1", "main"}, ""));
    std::vector<fs::path> reports = list_crash_reports(logs_);
    ASSERT_EQ(reports.size(), 20u);
    EXPECT_FALSE(fs::exists(logs_ / "crashes" / "crash-20000101-000000.txt"));
    EXPECT_TRUE(fs::exists(logs_ / "crashes" / "crash-20000101-000001.txt"));
}

TEST_F(CrashFolder, ListingOrderAndPattern) {
    fs::create_directories(logs_ / "crashes");
    for (const char* name : {"crash-20240101-000000.txt", "crash-20240101-000000_02.txt", "crash-notes.txt",
                             "crash-notes.log", ".seen", "crash-20250101-000000.txt"})
        std::ofstream(logs_ / "crashes" / name);
    std::vector<std::string> names;
    for (const fs::path& path : list_crash_reports(logs_)) names.push_back(path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"crash-notes.txt", "crash-20250101-000000.txt",
                                               "crash-20240101-000000_02.txt", "crash-20240101-000000.txt"}));
    EXPECT_TRUE(list_crash_reports(root_ / "missing").empty());
}

// The death-test child re-runs the test body with another process id: the
// folder is handed to it through the environment, and each test checks the
// reports only after its one fatal error.
class CrashDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv("ZORV_CRASH_TEST_ROOT")) {
            root_ = inherited;
        } else {
            root_ = fs::temp_directory_path() / ("zorv-crash-death-" + std::to_string(::getpid()));
            fs::remove_all(root_);
            ::setenv("ZORV_CRASH_TEST_ROOT", root_.c_str(), 1);
        }
        ::setenv("ZORVALEN_PORTABLE", "0", 1);
        ::setenv("APPDATA", root_.c_str(), 1);
        logs_ = root_ / "zorvalen" / "logs";
    }
    void TearDown() override {
        ::unsetenv("APPDATA");
        ::unsetenv("ZORV_CRASH_TEST_ROOT");
        fs::remove_all(root_);
    }
    std::string only_report() {
        std::vector<fs::path> reports = list_crash_reports(logs_);
        return reports.size() == 1 ? read_file(reports[0]) : "reports: " + std::to_string(reports.size());
    }
    fs::path root_, logs_;
};

TEST_F(CrashDeathTest, FatalErrorAtASourceLocation) {
    EXPECT_EXIT(fatal_error("impossible state", "lib/a.cpp", 7), ::testing::ExitedWithCode(101), "impossible state");
    std::string text = only_report();
    EXPECT_NE(text.find("Thread: main\nWhere: lib/a.cpp:7\nMessage: impossible state\n"), std::string::npos) << text;
    EXPECT_TRUE(read_file(logs_ / "zorvalen.log").ends_with("crash: impossible state (lib/a.cpp:7)\n"));
}

TEST_F(CrashDeathTest, UncaughtExceptionOnANamedWorker) {
    EXPECT_EXIT(
        {
            install_crash_handler();
            std::thread([] {
                name_current_thread("zorvalen-instance");
                throw std::runtime_error("worker broke");
            }).join();
        },
        ::testing::ExitedWithCode(101), "worker broke");
    std::string text = only_report();
    EXPECT_NE(text.find("Thread: zorvalen-instance\nWhere: unknown\nMessage: worker broke\n"), std::string::npos)
        << text;
}

TEST_F(CrashDeathTest, FaultSignal) {
    EXPECT_EXIT(
        {
            install_crash_handler();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(101), "fatal error in thread 'main'");
    EXPECT_NE(only_report().find("Message: Segmentation fault\n"), std::string::npos) << only_report();
}

// Recursion that no compiler can turn into a loop: each frame keeps a buffer
// alive across the call.
int overflow_stack(int depth) {
    if (depth == -1) return 0;  // never: only keeps the compiler from calling it endless
    volatile char frame[4096];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return overflow_stack(depth + 1) + frame[(depth + 1) % sizeof frame];
}

TEST_F(CrashDeathTest, StackOverflowStillWritesTheReport) {
    append_log(logs_, "error", "before the overflow");
    EXPECT_EXIT(
        {
            install_crash_handler();
            overflow_stack(0);
        },
        ::testing::ExitedWithCode(101), "fatal error in thread 'main' at unknown: Segmentation fault");
    const std::string text = only_report();
    EXPECT_TRUE(text.starts_with("Zorvalen 1.1.0 closed unexpectedly\nWhen: ")) << text;
    EXPECT_NE(text.find("\nSystem: linux x86_64\nThread: main\nWhere: unknown\nMessage: Segmentation fault\n\nBacktrace:\n0: "),
              std::string::npos)
        << text;
    const std::size_t tail = text.find("\n\nLast lines of the log:\n");
    ASSERT_NE(tail, std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" error: before the overflow\n")) << text;
    EXPECT_TRUE(read_file(logs_ / "zorvalen.log").ends_with(" crash: Segmentation fault (unknown)\n"));
}

TEST_F(CrashDeathTest, HandlersRunOnAnAlternateStack) {
    EXPECT_EXIT(
        {
            install_crash_handler();
            struct sigaction action {};
            ::sigaction(SIGSEGV, nullptr, &action);
            stack_t stack {};
            ::sigaltstack(nullptr, &stack);
            const bool ready = (action.sa_flags & SA_ONSTACK) != 0 && (stack.ss_flags & SS_DISABLE) == 0;
            std::exit(ready ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv::app
