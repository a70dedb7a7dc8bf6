// The hand-over channel without the window: the caller that sends its files,
// and the listener's accept loop and connection handler, which check the
// handshake and the token line before a single item reaches the window.
#include "app/instance/instance.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/data_folder.h"
#include "app/log/crash.h"
#include "app/mcp/endpoint.h"
#include "app/mcp/handshake.h"
#include "base/threads.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

std::mutex g_owned_mutex;
std::optional<fs::path> g_owned_file;

std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

void release_slot(InstanceListener& listener) {
    {
        std::lock_guard lock(listener.slots_mutex);
        --listener.connections;
    }
    listener.slot_freed.notify_one();
}

}  // namespace

std::optional<fs::path> instance_file_path() {
    std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "instance";
}

std::string build_handover_request(std::string_view token, const std::vector<std::string>& args,
                                   const fs::path& cwd) {
    std::string request(token);
    request += '\n';
    for (const std::string& arg : args) {
        std::string text = io::utf8_lossy(arg);
        if (text.starts_with("--") || arg.empty()) {
            request.append(text);
        } else {
            fs::path absolute = (cwd / fs::path(arg)).lexically_normal();
            request.append(io::utf8_lossy(absolute.native()));
        }
        request += '\n';
    }
    return request;
}

bool hand_over_files(const fs::path& instance_file, const std::vector<std::string>& args) {
    // A line feed inside an argument would split it into two items on the
    // other side (a file name could pose as an option): such a start never hands over.
    for (const std::string& arg : args)
        if (arg.find('\n') != std::string::npos || arg.find('\r') != std::string::npos) return false;
    std::optional<Endpoint> endpoint = read_endpoint_file(instance_file);
    if (!endpoint) return false;
    std::optional<Socket> connection = instance_connect(endpoint->port, endpoint->token, std::chrono::seconds(2));
    if (!connection) return false;
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return false;
    std::string request = build_handover_request(endpoint->token, args, cwd);
    return send_all(connection->get(), request).ok();
}

std::optional<std::vector<std::string>> instance_request_items(std::string_view request, std::string_view token) {
    if (request.empty() || !io::utf8_valid(request)) return std::nullopt;
    std::size_t lf = request.find('\n');
    std::string_view first = without_cr(request.substr(0, lf));
    if (lf == std::string_view::npos) first = request;
    if (!constant_time_equal(first, token)) return std::nullopt;
    std::vector<std::string> items;
    std::string_view rest = lf == std::string_view::npos ? std::string_view() : request.substr(lf + 1);
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = end == std::string_view::npos ? rest : without_cr(rest.substr(0, end));
        if (!line.empty()) items.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return items;
}

std::optional<std::string> read_instance_request(int fd, int deadline_ms) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(deadline_ms);
    std::string request;
    char buffer[4096];
    while (request.size() < kInstanceRequestMaxBytes) {
        auto left = ceil<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        set_receive_timeout(fd, left);
        std::size_t want = std::min(sizeof buffer, kInstanceRequestMaxBytes - request.size());
        ssize_t got = ::recv(fd, buffer, want, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;  // time-out or receive error
        }
        if (got == 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    return request;
}

void instance_handle_connection(Socket connection, const std::shared_ptr<InstanceListener>& listener) {
    if (!instance_accept_handshake(connection.get(), listener->token)) return;
    std::optional<std::string> request = read_instance_request(connection.get());
    if (!request) return;
    std::optional<std::vector<std::string>> items = instance_request_items(*request, listener->token);
    if (!items) return;
    std::lock_guard lock(listener->delivery_mutex);
    if (listener->deliver) listener->deliver(std::move(*items));
    if (listener->raise_window) listener->raise_window();
}

void instance_listen(Socket listener_socket, std::shared_ptr<InstanceListener> listener) {
    for (;;) {
        {
            std::unique_lock lock(listener->slots_mutex);
            listener->slot_freed.wait(lock, [&] { return listener->connections < kInstanceMaxConnections; });
            ++listener->connections;
        }
        sockaddr_storage peer{};
        socklen_t peer_size = sizeof peer;
        int fd = ::accept4(listener_socket.get(), reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_CLOEXEC);
        if (fd < 0) {
            int error = errno;
            release_slot(*listener);
            if (error == EBADF || error == EINVAL || error == ENOTSOCK) return;  // the listener is gone
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        Socket connection(fd);
        if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) {
            connection.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release_slot(*listener);
            continue;
        }
        Result<std::thread> handler = start_thread([connection = std::move(connection), listener]() mutable {
            name_current_thread("zorvalen-ipc");
            instance_handle_connection(std::move(connection), listener);
            release_slot(*listener);
        });
        if (handler) handler->detach();
        else release_slot(*listener);  // the connection closed with the work that did not start
    }
}

bool start_instance_listener(const fs::path& instance_file, std::shared_ptr<InstanceListener> listener) {
    if (std::optional<Endpoint> running = read_endpoint_file(instance_file)) {
        if (instance_connect(running->port, running->token, std::chrono::milliseconds(300))) return false;
    }
    Result<std::pair<Socket, std::uint16_t>> bound = listen_loopback();
    if (!bound) return false;
    listener->token = random_token_hex();
    if (instance_file.has_parent_path()) create_private_dir(instance_file.parent_path());
    if (!write_endpoint_file(instance_file, bound->second, listener->token)) return false;
    Result<std::thread> listening = start_thread([socket = std::move(bound->first), listener]() mutable {
        name_current_thread("zorvalen-instance");
        instance_listen(std::move(socket), listener);
    });
    if (!listening) return false;
    listening->detach();
    std::lock_guard lock(g_owned_mutex);
    g_owned_file = instance_file;
    return true;
}

void remove_instance_file() {
    std::lock_guard lock(g_owned_mutex);
    if (!g_owned_file) return;
    std::error_code ec;
    fs::remove(*g_owned_file, ec);
    g_owned_file.reset();
}

}  // namespace zorv::app
