// The MCP link. The server side opens one connection per tool call and turns
// every outcome into a tool result; the window side accepts connections,
// checks the handshake and the token line, and hands each call to the frame loop.
#include "app/mcp/link.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/data_folder.h"
#include "app/mcp/endpoint.h"
#include "app/mcp/handshake.h"
#include "app/mcp/json_line.h"
#include "app/mcp/socket.h"
#include "base/threads.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace {

using json = nlohmann::json;
using namespace std::chrono;

constexpr std::size_t kReadBufferBytes = 8 * 1024;
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;  // per connection, after the handshake
constexpr milliseconds kAnswerReadTimeout{35000};
constexpr milliseconds kRequestReadWindow{10000};

// The endpoint file this process wrote, removed again by mcp_link_cleanup.
std::mutex served_mutex;
std::optional<std::filesystem::path> served_endpoint;

McpToolResult failure(std::string_view text) { return McpToolResult{true, std::string(text)}; }

void strip_line_end(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Buffered line reads on the window side, bounded by a deadline and a byte budget.
class ConnectionReader {
public:
    ConnectionReader(int fd, steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

    // A line up to and including its line feed, or what came before the end of
    // the connection; none on a failed read, a passed deadline or nothing at all.
    std::optional<std::string> read_line() {
        std::string line;
        for (;;) {
            std::size_t newline = buffered_.find('\n', start_);
            if (newline != std::string::npos) {
                line.append(buffered_, start_, newline + 1 - start_);
                start_ = newline + 1;
                return line;
            }
            line.append(buffered_, start_, std::string::npos);
            buffered_.clear();
            start_ = 0;
            if (ended_) {
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (!fill()) return std::nullopt;
        }
    }

private:
    bool fill() {
        if (total_ >= kMaxRequestBytes) {
            ended_ = true;  // the budget is spent: as if the connection had ended
            return true;
        }
        for (;;) {
            auto left = ceil<milliseconds>(deadline_ - steady_clock::now());
            if (left.count() <= 0) return false;
            set_receive_timeout(fd_, left);
            char chunk[kReadBufferBytes];
            std::size_t want = std::min(sizeof chunk, kMaxRequestBytes - total_);
            ssize_t got = ::recv(fd_, chunk, want, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (got == 0) {
                ended_ = true;
                return true;
            }
            total_ += static_cast<std::size_t>(got);
            buffered_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
    }

    int fd_;
    steady_clock::time_point deadline_;
    std::string buffered_;
    std::size_t start_ = 0;
    std::size_t total_ = 0;
    bool ended_ = false;
};

void answer(int fd, const McpToolResult& result) {
    json reply = result.is_error ? json{{"error", result.text}} : json{{"text", result.text}};
    (void)send_all(fd, compact_json(reply) + "\n");  // a peer that left gets nothing
}

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// Gives a handler slot back and wakes the listener if it waits for one.
struct SlotReturn {
    std::shared_ptr<McpListenerState> state;
    ~SlotReturn() {
        {
            std::lock_guard lock(state->slots_mutex);
            --state->handlers_alive;
        }
        state->slot_freed.notify_one();
    }
};

}  // namespace

// Reply slot and channel ------------------------------------------------------

void McpReplySlot::send(McpToolResult result) {
    {
        std::lock_guard lock(mutex_);
        if (result_ || abandoned_) return;
        result_ = std::move(result);
    }
    ready_.notify_all();
}

void McpReplySlot::abandon() {
    {
        std::lock_guard lock(mutex_);
        if (result_) return;
        abandoned_ = true;
    }
    ready_.notify_all();
}

std::optional<McpToolResult> McpReplySlot::wait(milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return result_.has_value() || abandoned_; });
    return result_;
}

McpReplier& McpReplier::operator=(McpReplier&& other) noexcept {
    if (this != &other) {
        if (slot_) slot_->abandon();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

McpReplier::~McpReplier() {
    if (slot_) slot_->abandon();
}

void McpReplier::send(McpToolResult result) {
    if (!slot_) return;
    slot_->send(std::move(result));
    slot_.reset();
}

bool McpRequestChannel::send(McpLinkRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(request));
    }
    arrived_.notify_one();
    return true;
}

std::deque<McpLinkRequest> McpRequestChannel::take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
}

std::deque<McpLinkRequest> McpRequestChannel::wait_take(milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    return std::exchange(queue_, {});
}

void McpRequestChannel::close_receiver() {
    std::deque<McpLinkRequest> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped = std::exchange(queue_, {});
    }
    // `dropped` goes out of scope here, outside the lock: its repliers tell the handlers.
}

// Server side -------------------------------------------------------------------

std::optional<std::filesystem::path> mcp_socket_path() {
    const char* from_env = std::getenv("ZORVALEN_MCP_SOCKET");
    if (from_env != nullptr && *from_env != '\0') return std::filesystem::path(from_env);
    std::optional<std::filesystem::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "mcp";
}

McpToolResult mcp_link_call_at(const std::optional<std::filesystem::path>& endpoint_path, const std::string& tool,
                               const json& args) {
    if (!endpoint_path) return failure(kMcpNotRunning);
    std::optional<Endpoint> endpoint = read_endpoint_file(*endpoint_path);
    if (!endpoint) return failure(kMcpNotRunning);
    std::optional<Socket> sock = instance_connect(endpoint->port, endpoint->token, seconds(2));
    if (!sock) return failure(kMcpNotRunning);

    const std::string request = endpoint->token + "\n" + compact_json(json{{"args", args}, {"tool", tool}}) + "\n";
    if (Status sent = send_all(sock->get(), request); !sent) return failure(sent.message());
    set_receive_timeout(sock->get(), kAnswerReadTimeout);

    std::string line;
    char chunk[kReadBufferBytes];
    for (;;) {
        ssize_t got = ::recv(sock->get(), chunk, sizeof chunk, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(kMcpClosed);
        }
        if (got == 0) break;
        std::string_view received(chunk, static_cast<std::size_t>(got));
        std::size_t newline = received.find('\n');
        if (newline != std::string_view::npos) {
            line.append(received.substr(0, newline + 1));
            break;
        }
        line.append(received);
    }
    sock->close();
    if (line.empty() || !io::utf8_valid(line)) return failure(kMcpClosed);
    strip_line_end(line);

    Result<json> parsed = parse_json_line(line);
    if (!parsed) return failure("bad answer: " + parsed.message());
    const json& reply = *parsed;
    if (reply.is_object()) {
        if (auto text = reply.find("text"); text != reply.end() && text->is_string())
            return McpToolResult{false, text->get<std::string>()};
        if (auto error = reply.find("error"); error != reply.end() && error->is_string())
            return McpToolResult{true, error->get<std::string>()};
    }
    return failure("bad answer");
}

McpToolResult mcp_link_call(const std::string& tool, const json& args) {
    return mcp_link_call_at(mcp_socket_path(), tool, args);
}

// Window side -------------------------------------------------------------------

void mcp_link_handle(int connection_fd, std::shared_ptr<McpListenerState> state) {
    Socket connection(connection_fd);
    if (!instance_accept_handshake(connection.get(), state->token)) return;
    Socket writer(::dup(connection.get()));
    if (!writer.valid()) return;
    std::shared_ptr<McpRequestChannel> channel;
    {
        std::lock_guard lock(state->sender_mutex);
        channel = state->channel;
    }

    ConnectionReader reader(connection.get(), steady_clock::now() + kRequestReadWindow);
    std::optional<std::string> token_line = reader.read_line();
    if (!token_line || !io::utf8_valid(*token_line)) return;
    std::string_view token = *token_line;
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ' ||
                              token.back() == '\t' || token.back() == '\f' || token.back() == '\v'))
        token.remove_suffix(1);
    if (!constant_time_equal(token, state->token)) return;

    std::optional<std::string> request_line = reader.read_line();
    if (!request_line || !io::utf8_valid(*request_line)) return;
    strip_line_end(*request_line);
    Result<json> request = parse_json_line(*request_line);
    if (!request) {
        answer(writer.get(), failure("bad request: " + request.message()));
        return;
    }

    std::string tool;
    json args = json::object();
    if (request->is_object()) {
        if (auto it = request->find("tool"); it != request->end() && it->is_string()) tool = it->get<std::string>();
        if (auto it = request->find("args"); it != request->end()) args = *it;
    }

    auto slot = std::make_shared<McpReplySlot>();
    if (!channel || !channel->send(McpLinkRequest{std::move(tool), std::move(args), McpReplier(slot)})) {
        answer(writer.get(), failure(kMcpNotRunning));
        return;
    }
    if (state->request_redraw) state->request_redraw();
    std::optional<McpToolResult> result = slot->wait(state->answer_timeout);
    answer(writer.get(), result ? *result : failure(kMcpNoAnswerInTime));
}

void mcp_link_listen(int listener_fd, std::shared_ptr<McpListenerState> state) {
    for (;;) {
        {
            std::unique_lock lock(state->slots_mutex);
            state->slot_freed.wait(lock, [&] { return state->handlers_alive < state->max_handlers; });
            ++state->handlers_alive;
        }
        int connection = ::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            std::this_thread::sleep_for(milliseconds(50));
            SlotReturn give_back{state};
            continue;
        }
        Result<std::thread> handler = start_thread([connection, state] {
            name_this_thread("zorvalen-ipc");
            SlotReturn give_back{state};
            mcp_link_handle(connection, state);
        });
        if (handler) {
            handler->detach();
        } else {
            ::close(connection);
            SlotReturn give_back{state};
        }
    }
}

std::shared_ptr<McpRequestChannel> mcp_link_start(std::function<void()> request_redraw) {
    // A scripted run keeps out of the way of a real window unless asked.
    if (std::getenv("ZORVALEN_SCRIPT") != nullptr && std::getenv("ZORVALEN_MCP_SOCKET") == nullptr) return nullptr;
    std::optional<std::filesystem::path> path = mcp_socket_path();
    if (!path) return nullptr;
    if (std::optional<Endpoint> existing = read_endpoint_file(*path))
        if (instance_connect(existing->port, existing->token, milliseconds(300))) return nullptr;

    Result<std::pair<Socket, std::uint16_t>> bound = listen_loopback();
    if (!bound) return nullptr;
    auto state = std::make_shared<McpListenerState>();
    state->token = random_token_hex();
    state->request_redraw = std::move(request_redraw);
    if (!write_endpoint_file(*path, bound->second, state->token)) return nullptr;
    auto channel = std::make_shared<McpRequestChannel>();
    state->channel = channel;

    int listener_fd = bound->first.release();
    Result<std::thread> listening = start_thread([listener_fd, state] {
        name_this_thread("zorvalen-mcp");
        mcp_link_listen(listener_fd, state);
    });
    if (listening) {
        listening->detach();
    } else {
        ::close(listener_fd);
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
        return nullptr;
    }
    std::lock_guard lock(served_mutex);
    served_endpoint = *path;
    return channel;
}

void mcp_link_cleanup() {
    std::lock_guard lock(served_mutex);
    if (!served_endpoint) return;
    std::error_code ignored;
    std::filesystem::remove(*served_endpoint, ignored);
    served_endpoint.reset();
}

}  // namespace zorv::app
