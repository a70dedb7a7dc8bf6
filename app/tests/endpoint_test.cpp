// Endpoint files and the token handshake: parsing and private writing of the
// file, and both halves of the handshake against real and hostile peers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/mcp/endpoint.h"
#include "app/mcp/handshake.h"
#include "app/mcp/socket.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test_support::TempDir;

TEST(EndpointFile, ParsesPortAndToken) {
    struct Case {
        std::string text;
        bool valid;
        std::uint16_t port;
        std::string token;
    };
    const Case cases[] = {
        {"8080 abc\n", true, 8080, "abc"},
        {"+8080 abc\n", true, 8080, "abc"},
        {"  8080 abc  \r\n", true, 8080, "abc"},
        {"8080  abc\n", true, 8080, " abc"},
        {"0 t", true, 0, "t"},
        {"65535 t", true, 65535, "t"},
        {"8080 ", false, 0, ""},  // trimmed to "8080": no blank left
        {"-8080 abc\n", false, 0, ""},
        {"8080abc\n", false, 0, ""},
        {"65536 abc\n", false, 0, ""},
        {"99999999999999999999 abc", false, 0, ""},
        {"", false, 0, ""},
        {"+ abc", false, 0, ""},
        {"80 80 abc", true, 80, "80 abc"},
        {"\xff\xfe 1", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<Endpoint> endpoint = parse_endpoint_text(c.text);
        ASSERT_EQ(endpoint.has_value(), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(endpoint->port, c.port) << c.text;
        EXPECT_EQ(endpoint->token, c.token) << c.text;
    }
}

TEST(EndpointFile, WrittenPrivateAndReadBack) {
    TempDir dir;
    const fs::path path = dir.path() / "sub" / "mcp";
    ASSERT_TRUE(write_endpoint_file(path, 50123, "0123456789abcdef0123456789abcdef").ok());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "50123 0123456789abcdef0123456789abcdef\n");
    std::optional<Endpoint> endpoint = read_endpoint_file(path);
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(endpoint->port, 50123);
    EXPECT_EQ(endpoint->token, "0123456789abcdef0123456789abcdef");
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(EndpointFile, WritingReplacesALinkInsteadOfFollowingIt) {
    TempDir dir;
    const fs::path victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "keep me";
    const fs::path path = dir.path() / "mcp";
    fs::create_symlink(victim, path);
    ASSERT_TRUE(write_endpoint_file(path, 1, "t").ok());
    EXPECT_FALSE(fs::is_symlink(path));
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
}

TEST(EndpointFile, OnlySmallRegularFilesAreRead) {
    TempDir dir;
    EXPECT_FALSE(read_endpoint_file(dir.path() / "missing").has_value());
    EXPECT_FALSE(read_endpoint_file(dir.path()).has_value());  // a folder
    const fs::path big = dir.path() / "big";
    std::ofstream(big) << "8080 " << std::string(5000, 'a') << "\n";
    EXPECT_FALSE(read_endpoint_file(big).has_value());
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_endpoint_file(fifo).has_value());  // and does not block
}

TEST(Handshake, ProofsAndTokens) {
    const std::string token = random_token_hex();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(token, random_token_hex());
    EXPECT_EQ(kListenerProofLabel.size(), 17u);
    EXPECT_EQ(kCallerProofLabel.size(), 15u);
    // SHA-256 of "a\nb\nc".
    EXPECT_EQ(instance_request_digest("a", "b", "c"),
              "ea7fb08b7a2dc4619ffb7c7bb38d95a2047935fa165d71b12efd3852a2e6d0cc");
    EXPECT_TRUE(constant_time_equal("abc", "abc"));
    EXPECT_FALSE(constant_time_equal("abc", "abd"));
    EXPECT_FALSE(constant_time_equal("abc", "ab"));
}

// A one-connection listener on loopback whose behaviour the test chooses.
class FakeListener {
public:
    explicit FakeListener(std::function<void(int)> serve) {
        auto bound = listen_loopback();
        port_ = bound->second;
        listener_ = std::move(bound->first);
        thread_ = std::thread([this, serve] {
            Socket connection(::accept(listener_.get(), nullptr, nullptr));
            if (connection.valid()) serve(connection.get());
        });
    }
    ~FakeListener() { thread_.join(); }
    std::uint16_t port() const { return port_; }

private:
    Socket listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

TEST(Handshake, BothHalvesAgreeAndCarryTheRequest) {
    const std::string token = random_token_hex();
    std::string received;
    bool accepted = false;
    {
        FakeListener listener([&](int fd) {
            accepted = instance_accept_handshake(fd, token);
            if (accepted) received = read_line_with_timeout(fd).value_or("(none)");
        });
        std::optional<Socket> sock = instance_connect(listener.port(), token, seconds(2));
        ASSERT_TRUE(sock.has_value());
        ASSERT_TRUE(send_all(sock->get(), "hello\n").ok());
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(received, "hello");
}

TEST(Handshake, WrongTokenIsRefusedByTheListener) {
    const std::string token = random_token_hex();
    bool accepted = true;
    {
        // The listener refuses the caller's proof; the caller already got the
        // listener's proof wrong and gives up first.
        FakeListener listener([&](int fd) { accepted = instance_accept_handshake(fd, token); });
        EXPECT_FALSE(instance_connect(listener.port(), " " + token, seconds(2)).has_value());
    }
    EXPECT_FALSE(accepted);
}

TEST(Handshake, CallerWithWrongProofIsClosedWithoutAnswer) {
    const std::string token = random_token_hex();
    bool accepted = true;
    FakeListener listener([&](int fd) { accepted = instance_accept_handshake(fd, token); });
    std::optional<Socket> sock = connect_loopback(listener.port(), seconds(2));
    ASSERT_TRUE(sock.has_value());
    ASSERT_TRUE(send_all(sock->get(), random_token_hex() + "\n").ok());
    ASSERT_TRUE(read_line_with_timeout(sock->get()).has_value());
    ASSERT_TRUE(read_line_with_timeout(sock->get()).has_value());
    ASSERT_TRUE(send_all(sock->get(), std::string(64, '0') + "\n").ok());
    char byte;
    set_receive_timeout(sock->get(), milliseconds(3000));
    EXPECT_EQ(::recv(sock->get(), &byte, 1, 0), 0);  // closed, nothing said
}

TEST(Handshake, CallerRefusesHostileListeners) {
    const std::string token = random_token_hex();
    struct Case {
        const char* what;
        std::function<void(int)> serve;
    };
    const Case cases[] = {
        {"wrong proof",
         [&](int fd) {
             (void)read_line_with_timeout(fd);
             (void)send_all(fd, std::string(64, 'a') + "\n" + random_token_hex() + "\n");
             // The caller must not answer a wrong proof with its own.
             set_receive_timeout(fd, milliseconds(500));
             char byte;
             EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
         }},
        {"proof line of 128 bytes", [&](int fd) {
             std::optional<std::string> nonce = read_line_with_timeout(fd);
             (void)send_all(fd, instance_request_digest(kListenerProofLabel, token, nonce.value_or("")) +
                                    std::string(64, 'x') + "\n");
         }},
        {"closes at once", [](int) {}},
    };
    for (const Case& c : cases) {
        FakeListener listener(c.serve);
        EXPECT_FALSE(instance_connect(listener.port(), token, seconds(2)).has_value()) << c.what;
    }
}

TEST(Handshake, SilentListenerTimesOut) {
    auto bound = listen_loopback();
    ASSERT_TRUE(bound.ok());
    // Nobody accepts: the connection completes in the backlog and stays silent.
    auto start = steady_clock::now();
    EXPECT_FALSE(instance_connect(bound->second, "t", seconds(2)).has_value());
    auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(1900));
    EXPECT_LT(took, milliseconds(3500));
}

TEST(Handshake, ClosedPortGivesNothing) {
    auto bound = listen_loopback();
    ASSERT_TRUE(bound.ok());
    std::uint16_t port = bound->second;
    bound->first.close();
    EXPECT_FALSE(instance_connect(port, "t", milliseconds(300)).has_value());
}

}  // namespace
}  // namespace zorv::app
