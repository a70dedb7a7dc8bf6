// The hand-over channel without a window: request text, request checks, and
// real loopback connections through the handshake to the listener's delivery.
#include "app/instance/instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "app/mcp/endpoint.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

TEST(HandoverRequest, OptionsAsTheyAreOthersAbsolute) {
    std::string request =
        build_handover_request("tok", {"--new-sheet", "sub/../book.xlsx", "/abs/./x.ods", "-x"}, "/work/dir");
    EXPECT_EQ(request, "tok\n--new-sheet\n/work/dir/book.xlsx\n/abs/x.ods\n/work/dir/-x\n");
}

TEST(HandoverRequest, ItemsAreCheckedAgainstTheToken) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string request;
        std::optional<std::vector<std::string>> items;
    };
    const Case cases[] = {
        {token + "\n", std::vector<std::string>{}},
        {token, std::vector<std::string>{}},
        {token + "\r\n/a\r\n\n\n--new-doc\n/b", std::vector<std::string>{"/a", "--new-doc", "/b"}},
        {token.substr(0, 31) + "0\n/a\n", std::nullopt},
        {token + "x\n/a\n", std::nullopt},
        {token + "\n/a\xFF\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(instance_request_items(c.request, token), c.items) << c.request;
}

TEST(HandoverRequest, ReadsAtMost64KiBWithinTheDeadline) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Socket reader(pair[0]), writer(pair[1]);
    std::thread sender([&] {
        std::string big(70000, 'a');
        (void)send_all(writer.get(), big);
        writer.close();
    });
    std::optional<std::string> request = read_instance_request(reader.get());
    sender.join();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->size(), kInstanceRequestMaxBytes);

    int idle[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, idle), 0);
    Socket quiet_reader(idle[0]), quiet_writer(idle[1]);
    ASSERT_TRUE(send_all(quiet_writer.get(), "token\n/a\n").ok());
    EXPECT_EQ(read_instance_request(quiet_reader.get(), 200), std::nullopt);  // never closed: dropped
}

// A listener on a loopback port whose deliveries the test can wait for.
class RunningListener : public ::testing::Test {
protected:
    void SetUp() override {
        auto bound = listen_loopback();
        ASSERT_TRUE(bound.ok());
        port_ = bound->second;
        listener_fd_ = bound->first.get();
        state_ = std::make_shared<InstanceListener>();
        state_->token = "00112233445566778899aabbccddeeff";
        state_->deliver = [this](std::vector<std::string> items) {
            std::lock_guard lock(mutex_);
            delivered_.push_back(std::move(items));
        };
        state_->raise_window = [this] {
            std::lock_guard lock(mutex_);
            ++raised_;
            arrived_.notify_all();
        };
        thread_ = std::thread([socket = std::move(bound->first), state = state_]() mutable {
            instance_listen(std::move(socket), state);
        });
    }
    void TearDown() override {
        ::shutdown(listener_fd_, SHUT_RDWR);  // wakes the accept loop, which then returns
        thread_.join();
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return raised_ >= count; });
    }
    test_support::TempDir temp_{"zorv-instance"};
    const fs::path& dir_ = temp_.path();
    std::uint16_t port_ = 0;
    int listener_fd_ = -1;
    std::shared_ptr<InstanceListener> state_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<std::string>> delivered_;
    std::size_t raised_ = 0;
};

TEST_F(RunningListener, FilesAreHandedOverAndTheWindowRaised) {
    fs::path file = dir_ / "instance";
    ASSERT_TRUE(write_endpoint_file(file, port_, state_->token).ok());
    ASSERT_TRUE(hand_over_files(file, {"--new-doc", "book.xlsx"}));
    ASSERT_TRUE(wait_for(1));
    EXPECT_EQ(delivered_[0],
              (std::vector<std::string>{"--new-doc", (fs::current_path() / "book.xlsx").string()}));
    EXPECT_EQ(raised_, 1u);

    ASSERT_TRUE(hand_over_files(file, {}));  // only the token: nothing opened, window still raised
    ASSERT_TRUE(wait_for(2));
    EXPECT_TRUE(delivered_[1].empty());
    EXPECT_EQ(raised_, 2u);
}

TEST_F(RunningListener, WrongTokenOrUnsafeArgumentsHandNothingOver) {
    fs::path file = dir_ / "instance";
    ASSERT_TRUE(write_endpoint_file(file, port_, "ffffffffffffffffffffffffffffffff").ok());
    EXPECT_FALSE(hand_over_files(file, {"/a.xlsx"}));
    ASSERT_TRUE(write_endpoint_file(file, port_, state_->token).ok());
    EXPECT_FALSE(hand_over_files(file, {"evil\n--new-doc"}));
    EXPECT_FALSE(hand_over_files(dir_ / "missing", {"/a.xlsx"}));

    // A caller that knows the token but sends a different first line is dropped.
    std::optional<Socket> connection = instance_connect(port_, state_->token, std::chrono::seconds(2));
    ASSERT_TRUE(connection.has_value());
    ASSERT_TRUE(send_all(connection->get(), "not the token\n/a.xlsx\n").ok());
    connection->close();
    ASSERT_TRUE(hand_over_files(file, {"/b.xlsx"}));
    ASSERT_TRUE(wait_for(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex_);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0], std::vector<std::string>{"/b.xlsx"});
}

// The real program: a start with files hands them to the listening window and
// exits 0; with ZORVALEN_NEW_WINDOW it wants its own window, which this build lacks.
TEST_F(RunningListener, TheProgramHandsItsFilesOver) {
    ASSERT_TRUE(fs::exists(ZORVALEN_EXE)) << "the program is not built";
    ASSERT_TRUE(write_endpoint_file(dir_ / "zorvalen" / "instance", port_, state_->token).ok());
    auto run = [&](const std::string& extra_env, const std::string& args) {
        return std::system(("cd '" + dir_.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" + dir_.string() +
                            "' ZORVALEN_PORTABLE=0 " + extra_env + " " + ZORVALEN_EXE + " " + args + " 2>/dev/null")
                               .c_str());
    };
    int status = run("", "sub/../book.xlsx --new-sheet");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(wait_for(1));
    EXPECT_EQ(delivered_[0], (std::vector<std::string>{(dir_ / "book.xlsx").string(), "--new-sheet"}));

    status = run("ZORVALEN_NEW_WINDOW=", "book.xlsx");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex_);
    EXPECT_EQ(delivered_.size(), 1u);
}

TEST(InstanceStart, ReplacesAStaleFileAndDefersToALiveWindow) {
    test_support::TempDir dir("zorv-instance-start");
    fs::path file = dir / "data" / "instance";
    std::uint16_t dead_port = 0;
    {
        auto bound = listen_loopback();  // closed at once: nothing answers there
        ASSERT_TRUE(bound.ok());
        dead_port = bound->second;
    }
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(write_endpoint_file(file, dead_port, "stale").ok());
    auto first = std::make_shared<InstanceListener>();
    ASSERT_TRUE(start_instance_listener(file, first));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::optional<Endpoint> endpoint = read_endpoint_file(file);
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(endpoint->token, first->token);
    EXPECT_EQ(first->token.size(), 32u);

    auto second = std::make_shared<InstanceListener>();
    EXPECT_FALSE(start_instance_listener(file, second));  // the first window answers
    EXPECT_EQ(read_endpoint_file(file)->token, first->token);

    // The probe's connection is served on a detached thread: let it finish
    // before the test's objects go away (the accept loop itself holds one slot).
    {
        std::unique_lock lock(first->slots_mutex);
        first->slot_freed.wait_for(lock, std::chrono::seconds(10), [&] { return first->connections <= 1; });
    }
    remove_instance_file();
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace zorv::app
