// Endpoint files of the loopback channels ("port token\n", written by the
// listening window) and the caller's side of connecting with the handshake.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/mcp/socket.h"
#include "base/result.h"

namespace zorv::app {

struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
};

// Endpoint files are tiny; anything larger is not one.
inline constexpr std::uintmax_t kEndpointFileMaxBytes = 4096;

// The port and token of an endpoint file; none when the file is missing, not a
// regular file, larger than 4 KiB, not UTF-8 or not of the form "port token".
std::optional<Endpoint> read_endpoint_file(const std::filesystem::path& path);

// Parses the text of an endpoint file (what read_endpoint_file does after reading).
std::optional<Endpoint> parse_endpoint_text(std::string_view text);

// Writes "port token\n" whole and private (mode 0600) through a temporary file
// renamed over the path, never following a link at the path.
Status write_endpoint_file(const std::filesystem::path& path, std::uint16_t port, std::string_view token);

// Connects to 127.0.0.1:port and runs the caller's half of the handshake.
// Gives the socket with the receive time-out cleared, or none on any failure.
std::optional<Socket> instance_connect(std::uint16_t port, std::string_view token, std::chrono::nanoseconds timeout);

}  // namespace zorv::app
