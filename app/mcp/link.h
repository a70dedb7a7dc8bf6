// The MCP link: one loopback TCP connection per tool call from `zorvalen mcp`
// to the running window, opened with the endpoint file's token handshake.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zorv::app {

struct McpToolResult {
    bool is_error = false;
    std::string text;
};

inline constexpr std::string_view kMcpNotRunning =
    "Zorvalen is not running: open it (with the files to work on) and try again.";
inline constexpr std::string_view kMcpClosed = "Zorvalen closed the connection.";
inline constexpr std::string_view kMcpNoAnswerInTime = "Zorvalen did not answer in time.";
inline constexpr std::string_view kMcpTurnedOff =
    "Connections from AI assistants are turned off in Zorvalen: File > AI Assistants (MCP).";

// The endpoint file: ZORVALEN_MCP_SOCKET when set and not empty, else `mcp`
// in the data folder; none without a data folder.
std::optional<std::filesystem::path> mcp_socket_path();

// Server side: sends one call and turns every outcome into a result.
McpToolResult mcp_link_call(const std::string& tool, const nlohmann::json& args);
// The same with an explicit endpoint path (none: not running).
McpToolResult mcp_link_call_at(const std::optional<std::filesystem::path>& endpoint, const std::string& tool,
                               const nlohmann::json& args);

// Window side ---------------------------------------------------------------

// One reply, sent once by the frame loop and awaited by a handler thread.
class McpReplySlot {
public:
    void send(McpToolResult result);
    void abandon();  // the frame loop dropped the request without answer
    // None when no reply came within the time-out or the request was dropped.
    std::optional<McpToolResult> wait(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<McpToolResult> result_;
    bool abandoned_ = false;
};

// The frame loop's end of one reply channel; dropping it unanswered tells the
// waiting handler at once.
class McpReplier {
public:
    explicit McpReplier(std::shared_ptr<McpReplySlot> slot) : slot_(std::move(slot)) {}
    McpReplier(McpReplier&&) noexcept = default;
    McpReplier& operator=(McpReplier&& other) noexcept;
    McpReplier(const McpReplier&) = delete;
    McpReplier& operator=(const McpReplier&) = delete;
    ~McpReplier();

    void send(McpToolResult result);

private:
    std::shared_ptr<McpReplySlot> slot_;
};

struct McpLinkRequest {
    std::string tool;
    nlohmann::json args;
    McpReplier reply;
};

// Unbounded request channel: many handler threads send, the frame loop receives.
class McpRequestChannel {
public:
    bool send(McpLinkRequest request);  // false once the receiving end is closed
    std::deque<McpLinkRequest> take_all();
    // Waits up to timeout for at least one request.
    std::deque<McpLinkRequest> wait_take(std::chrono::milliseconds timeout);
    void close_receiver();

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<McpLinkRequest> queue_;
    bool closed_ = false;
};

// What the listener and its handler threads share.
struct McpListenerState {
    std::string token;
    std::function<void()> request_redraw;
    std::mutex sender_mutex;
    std::shared_ptr<McpRequestChannel> channel;
    // How long a handler waits for the frame loop (30 s in the program).
    std::chrono::milliseconds answer_timeout{30000};
    // Handler slots: at most `max_handlers` connections are handled at once.
    std::mutex slots_mutex;
    std::condition_variable slot_freed;
    int handlers_alive = 0;
    int max_handlers = 32;
};

// Starts the window's side: writes the endpoint file and starts the listener
// thread. Gives the request channel's receiving end, or none when the link does not start.
std::shared_ptr<McpRequestChannel> mcp_link_start(std::function<void()> request_redraw);

// Body of the listener thread: accepts connections without end.
void mcp_link_listen(int listener_fd, std::shared_ptr<McpListenerState> state);

// Handles one accepted connection (owns and closes connection_fd).
void mcp_link_handle(int connection_fd, std::shared_ptr<McpListenerState> state);

// Removes the endpoint file if this process wrote it.
void mcp_link_cleanup();

}  // namespace zorv::app
