// The MCP link: the server side's call against small fake windows that speak
// the handshake, and the window side's handler and listener against real calls.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app/mcp/endpoint.h"
#include "app/mcp/handshake.h"
#include "app/mcp/json_line.h"
#include "app/mcp/link.h"
#include "app/mcp/socket.h"
#include "app/tests/support/scoped_env.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono;

using test_support::TempDir;

// A fake window for one connection: writes its endpoint file, runs the
// listener's half of the handshake, reads the two request lines and answers.
class FakeWindow {
public:
    explicit FakeWindow(std::function<void(int fd, const std::string& token_line, const std::string& request)> serve) {
        auto bound = listen_loopback();
        listener_ = std::move(bound->first);
        token_ = random_token_hex();
        endpoint_ = dir_.path() / "mcp";
        EXPECT_TRUE(write_endpoint_file(endpoint_, bound->second, token_).ok());
        thread_ = std::thread([this, serve] {
            Socket connection(::accept(listener_.get(), nullptr, nullptr));
            if (!connection.valid() || !instance_accept_handshake(connection.get(), token_)) return;
            std::string token_line = read_line_with_timeout(connection.get()).value_or("");
            std::string request = read_line_with_timeout(connection.get()).value_or("");
            serve(connection.get(), token_line, request);
        });
    }
    ~FakeWindow() { thread_.join(); }
    const fs::path& endpoint() const { return endpoint_; }
    const std::string& token() const { return token_; }

private:
    TempDir dir_;
    Socket listener_;
    std::string token_;
    fs::path endpoint_;
    std::thread thread_;
};

TEST(McpLinkCall, NotRunningWithoutAUsableWindow) {
    TempDir dir;
    const std::string not_running(kMcpNotRunning);
    McpToolResult none = mcp_link_call_at(std::nullopt, "undo", json::object());
    EXPECT_TRUE(none.is_error);
    EXPECT_EQ(none.text, not_running);
    EXPECT_EQ(mcp_link_call_at(dir.path() / "missing", "undo", json::object()).text, not_running);

    auto bound = listen_loopback();
    std::uint16_t port = bound->second;
    bound->first.close();
    ASSERT_TRUE(write_endpoint_file(dir.path() / "stale", port, "t").ok());
    McpToolResult stale = mcp_link_call_at(dir.path() / "stale", "undo", json::object());
    EXPECT_TRUE(stale.is_error);
    EXPECT_EQ(stale.text, not_running);
}

TEST(McpLinkCall, SendsTokenAndRequestThenReadsTheAnswer) {
    std::string seen_token, seen_request;
    McpToolResult result;
    {
        FakeWindow window([&](int fd, const std::string& token_line, const std::string& request) {
            seen_token = token_line;
            seen_request = request;
            (void)send_all(fd, "{\"text\":\"3 sheets\"}\n");
        });
        result = mcp_link_call_at(window.endpoint(), "read_range", json{{"range", "A1:B2"}});
        EXPECT_EQ(seen_token, window.token());
    }
    EXPECT_EQ(seen_request, "{\"args\":{\"range\":\"A1:B2\"},\"tool\":\"read_range\"}");
    EXPECT_FALSE(result.is_error);
    EXPECT_EQ(result.text, "3 sheets");
}

TEST(McpLinkCall, EveryAnswerBecomesAResult) {
    struct Case {
        std::string answer;
        bool is_error;
        std::string text;  // a prefix when it ends in "..."
    };
    const Case cases[] = {
        {"{\"error\":\"no such sheet\"}\n", true, "no such sheet"},
        {"{\"error\":\"e\",\"text\":\"t\"}\r\n", false, "t"},
        {"{\"text\":\"no line feed\"}", false, "no line feed"},
        {"{\"text\":5}\n", true, "bad answer"},
        {"[1]\n", true, "bad answer"},
        {"not json\n", true, "bad answer: ..."},
        {"", true, "Zorvalen closed the connection."},
        {"{\"text\":\"\xff\"}\n", true, "Zorvalen closed the connection."},
        {"{\"text\":\"" + std::string(100000, 'x') + "\"}\n", false, std::string(100000, 'x')},
    };
    for (const Case& c : cases) {
        McpToolResult result;
        {
            FakeWindow window([&](int fd, const std::string&, const std::string&) { (void)send_all(fd, c.answer); });
            result = mcp_link_call_at(window.endpoint(), "undo", json::object());
        }
        EXPECT_EQ(result.is_error, c.is_error) << c.answer.substr(0, 40);
        if (c.text.size() > 3 && c.text.substr(c.text.size() - 3) == "...")
            EXPECT_EQ(result.text.rfind(c.text.substr(0, c.text.size() - 3), 0), 0u) << result.text;
        else
            EXPECT_EQ(result.text, c.text);
    }
}

// The window side, driven by a test client over a real connection.
class WindowSide : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = std::make_shared<McpListenerState>();
        state_->token = random_token_hex();
        state_->channel = std::make_shared<McpRequestChannel>();
        state_->answer_timeout = milliseconds(300);
        state_->request_redraw = [this] { ++redraws_; };
        auto bound = listen_loopback();
        ASSERT_TRUE(bound.ok());
        port_ = bound->second;
        listener_ = std::move(bound->first);
        server_ = std::thread([this] {
            int fd = ::accept(listener_.get(), nullptr, nullptr);
            if (fd >= 0) mcp_link_handle(fd, state_);
        });
    }
    void TearDown() override {
        if (server_.joinable()) server_.join();
    }

    // Connects, sends the given bytes after the handshake and reads all of the answer.
    std::string exchange(const std::string& bytes, const std::string& token) {
        std::optional<Socket> sock = instance_connect(port_, token, seconds(2));
        if (!sock) return "(no connection)";
        (void)send_all(sock->get(), bytes);
        ::shutdown(sock->get(), SHUT_WR);
        set_receive_timeout(sock->get(), milliseconds(5000));
        std::string answer;
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(sock->get(), buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
        return answer;
    }

    std::shared_ptr<McpListenerState> state_;
    Socket listener_;
    std::uint16_t port_ = 0;
    std::thread server_;
    std::atomic<int> redraws_{0};
};

TEST_F(WindowSide, HandsTheCallToTheFrameLoopAndAnswers) {
    std::thread frame_loop([this] {
        for (McpLinkRequest& request : state_->channel->wait_take(seconds(5))) {
            EXPECT_EQ(request.tool, "read_text");
            EXPECT_EQ(request.args, json::parse(R"({"count":2})"));
            request.reply.send({false, "two paragraphs"});
        }
    });
    std::string answer =
        exchange(state_->token + "  \n{\"tool\":\"read_text\",\"args\":{\"count\":2}}\n", state_->token);
    frame_loop.join();
    EXPECT_EQ(answer, "{\"text\":\"two paragraphs\"}\n");
    EXPECT_EQ(redraws_, 1);
}

TEST_F(WindowSide, MissingMembersBecomeAnEmptyNameAndObject) {
    std::thread frame_loop([this] {
        for (McpLinkRequest& request : state_->channel->wait_take(seconds(5))) {
            EXPECT_EQ(request.tool, "");
            EXPECT_EQ(request.args, json::object());
            request.reply.send({true, std::string(kMcpTurnedOff)});
        }
    });
    std::string answer = exchange(state_->token + "\n{\"tool\":7}\n", state_->token);
    frame_loop.join();
    EXPECT_EQ(answer, "{\"error\":\"" + std::string(kMcpTurnedOff) + "\"}\n");
}

TEST_F(WindowSide, BadRequestLineIsAnsweredWithItsFault) {
    std::string answer = exchange(state_->token + "\n{oops\n", state_->token);
    json reply = json::parse(answer);
    EXPECT_EQ(reply["error"].get<std::string>().rfind("bad request: ", 0), 0u) << answer;
}

TEST_F(WindowSide, WrongTokenLineIsClosedWithoutAnswer) {
    EXPECT_EQ(exchange("0123\n{\"tool\":\"undo\"}\n", state_->token), "");
    EXPECT_TRUE(state_->channel->take_all().empty());
}

TEST_F(WindowSide, FailedHandshakeNeverReachesTheRequest) {
    EXPECT_EQ(exchange(state_->token + "\n{\"tool\":\"undo\"}\n", "not-the-token"), "(no connection)");
    EXPECT_TRUE(state_->channel->take_all().empty());
}

TEST_F(WindowSide, SilentFrameLoopGivesTheTimeOutText) {
    std::string answer = exchange(state_->token + "\n{\"tool\":\"undo\"}\n", state_->token);
    EXPECT_EQ(answer, "{\"error\":\"Zorvalen did not answer in time.\"}\n");
}

TEST_F(WindowSide, DroppedRequestAnswersAtOnce) {
    std::thread frame_loop([this] { (void)state_->channel->wait_take(seconds(5)); });  // dropped unanswered
    state_->answer_timeout = seconds(20);
    auto start = steady_clock::now();
    std::string answer = exchange(state_->token + "\n{\"tool\":\"undo\"}\n", state_->token);
    frame_loop.join();
    EXPECT_EQ(answer, "{\"error\":\"Zorvalen did not answer in time.\"}\n");
    EXPECT_LT(steady_clock::now() - start, seconds(5));
}

TEST_F(WindowSide, ClosedFrameLoopMeansNotRunning) {
    state_->channel->close_receiver();
    std::string answer = exchange(state_->token + "\n{\"tool\":\"undo\"}\n", state_->token);
    EXPECT_EQ(answer, "{\"error\":\"" + std::string(kMcpNotRunning) + "\"}\n");
}

TEST(McpLinkListen, HandlerSlotsBoundTheConnectionsHandledAtOnce) {
    auto state = std::make_shared<McpListenerState>();
    state->token = random_token_hex();
    state->channel = std::make_shared<McpRequestChannel>();
    state->max_handlers = 1;  // 32 in the program; one shows the same rule
    auto bound = listen_loopback();
    ASSERT_TRUE(bound.ok());
    const std::uint16_t port = bound->second;
    std::thread(mcp_link_listen, bound->first.release(), state).detach();  // runs for the rest of the process

    auto call = [&](const std::string& tool) {
        std::optional<Socket> sock = instance_connect(port, state->token, seconds(2));
        if (!sock) return std::string("(no connection)");
        (void)send_all(sock->get(), state->token + "\n{\"tool\":\"" + tool + "\"}\n");
        set_receive_timeout(sock->get(), milliseconds(5000));
        std::string answer;
        char buffer[256];
        ssize_t got;
        while ((got = ::recv(sock->get(), buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
        return answer;
    };
    std::string first_answer, second_answer;
    std::thread first([&] { first_answer = call("undo"); });
    std::deque<McpLinkRequest> held = state->channel->wait_take(seconds(5));
    ASSERT_EQ(held.size(), 1u);
    std::thread second([&] { second_answer = call("redo"); });
    // While the only handler waits on the frame loop, the second call is not taken up.
    EXPECT_TRUE(state->channel->wait_take(milliseconds(400)).empty());
    held.front().reply.send({false, "undone"});
    std::deque<McpLinkRequest> next = state->channel->wait_take(seconds(5));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next.front().tool, "redo");
    next.front().reply.send({false, "redone"});
    first.join();
    second.join();
    EXPECT_EQ(first_answer, "{\"text\":\"undone\"}\n");
    EXPECT_EQ(second_answer, "{\"text\":\"redone\"}\n");
}

TEST(McpLinkStart, WholeRoundTripThroughTheEndpointFile) {
    TempDir dir;
    const fs::path endpoint = dir.path() / "nested" / "mcp";
    test_support::ScopedEnv socket_variable("ZORVALEN_MCP_SOCKET", endpoint.string());
    std::shared_ptr<McpRequestChannel> channel = mcp_link_start([] {});
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(fs::exists(endpoint));
    // A second window finds the first one alive and does not serve the link.
    EXPECT_EQ(mcp_link_start([] {}), nullptr);

    std::thread frame_loop([&] {
        for (int answered = 0; answered < 2;)
            for (McpLinkRequest& request : channel->wait_take(seconds(5))) {
                request.reply.send({false, request.tool + " done"});
                ++answered;
            }
    });
    McpToolResult first = mcp_link_call("undo", json::object());
    McpToolResult second = mcp_link_call("redo", json::object());
    frame_loop.join();
    EXPECT_FALSE(first.is_error);
    EXPECT_EQ(first.text, "undo done");
    EXPECT_EQ(second.text, "redo done");

    mcp_link_cleanup();
    EXPECT_FALSE(fs::exists(endpoint));
    EXPECT_EQ(mcp_link_call("undo", json::object()).text, std::string(kMcpNotRunning));
}

TEST(McpLinkStart, EmptySocketVariableCountsAsUnset) {
    test_support::ScopedEnv socket_variable("ZORVALEN_MCP_SOCKET", "");
    std::optional<fs::path> path = mcp_socket_path();
    if (path) EXPECT_EQ(path->filename(), "mcp");
    ::setenv("ZORVALEN_MCP_SOCKET", "/some/where", 1);
    EXPECT_EQ(mcp_socket_path(), fs::path("/some/where"));
}

}  // namespace
}  // namespace zorv::app
