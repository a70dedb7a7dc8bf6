// Single-instance hand-over: a starting process hands its files to the window
// already running, over a loopback connection named in the data folder's
// `instance` file and opened with the token handshake. This is the part that
// needs no window: the caller, the endpoint file and the listener's loop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/mcp/socket.h"

namespace zorv::app {

inline constexpr std::size_t kInstanceRequestMaxBytes = 65536;
inline constexpr int kInstanceMaxConnections = 32;

// `instance` in the data folder; none without a data folder.
std::optional<std::filesystem::path> instance_file_path();

// The request a caller sends after the handshake: the token line, then one
// line per argument; "--" options as they are, anything else made absolute
// against `cwd` (with "." and ".." removed).
std::string build_handover_request(std::string_view token, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd);

// Hands the arguments to the running window named by `instance_file` (2 s to
// connect). True when the request was written whole.
bool hand_over_files(const std::filesystem::path& instance_file, const std::vector<std::string>& args);

// The items of a request text, or none when it is empty, not UTF-8, or its
// first line is not the token. Empty lines are skipped; CR LF counts as LF.
std::optional<std::vector<std::string>> instance_request_items(std::string_view request, std::string_view token);

// Reads a request until the caller closes its end: at most 65,536 bytes,
// all within `deadline_ms`; none on time-out or receive error.
std::optional<std::string> read_instance_request(int fd, int deadline_ms = 5000);

// What the listener thread and its connection threads share.
struct InstanceListener {
    std::string token;
    // Receives the items of one request, in order (the window's request channel).
    std::function<void(std::vector<std::string>)> deliver;
    // Brings the window to the front and asks for a redraw.
    std::function<void()> raise_window;
    std::mutex delivery_mutex;
    std::mutex slots_mutex;
    std::condition_variable slot_freed;
    int connections = 0;
};

// Handles one accepted connection: handshake, request, token check, delivery.
void instance_handle_connection(Socket connection, const std::shared_ptr<InstanceListener>& listener);

// Accept loop over a listening socket: at most 32 connections at a time, one
// thread "zorvalen-ipc" each. Returns only when the listener socket fails for
// good (it is closed), which in the program means never.
void instance_listen(Socket listener_socket, std::shared_ptr<InstanceListener> listener);

// The window's start of the channel: when no live window answers at
// `instance_file`, binds a loopback listener, writes the file (0600) and starts
// the thread "zorvalen-instance". False when this process does not listen.
bool start_instance_listener(const std::filesystem::path& instance_file, std::shared_ptr<InstanceListener> listener);

// Deletes the instance file when this process wrote it; errors are ignored.
void remove_instance_file();

}  // namespace zorv::app
