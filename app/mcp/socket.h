// Loopback TCP sockets and the few blocking operations the endpoint handshake
// and the MCP link need (time-outs in milliseconds).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/file_descriptor.h"

namespace zorv::app {

// A socket is owned like any other descriptor.
using Socket = io::FileDescriptor;

// Connects to 127.0.0.1:port, giving up after the time-out.
std::optional<Socket> connect_loopback(std::uint16_t port, std::chrono::nanoseconds timeout);

// A listener bound to 127.0.0.1 on a port the system picks; gives it and the port.
Result<std::pair<Socket, std::uint16_t>> listen_loopback();

// Receive time-out; zero clears it. Gives false when the system refuses.
bool set_receive_timeout(int fd, std::chrono::milliseconds timeout);

// Writes all bytes, retrying partial and interrupted writes; the error text on failure.
Status send_all(int fd, std::string_view bytes);

}  // namespace zorv::app
