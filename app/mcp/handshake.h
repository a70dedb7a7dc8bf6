// The token handshake of the loopback channels: each side proves it knows the
// endpoint file's token by hashing it with the other side's fresh nonce.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::app {

// Proof labels: distinct ASCII texts (17 and 15 characters), the same in every process.
inline constexpr std::string_view kListenerProofLabel = "zorvalen-listener";
inline constexpr std::string_view kCallerProofLabel = "zorvalen-caller";

// 16 bytes from the system's random source as 32 lowercase hexadecimal digits.
std::string random_token_hex();

// SHA-256 of "label\ntoken\nnonce" as 64 lowercase hexadecimal digits.
std::string instance_request_digest(std::string_view label, std::string_view token, std::string_view nonce);

// Compares two texts without letting the time taken depend on where they differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// One handshake line: read a byte at a time up to a line feed within 2 seconds;
// none on time-out, failure, end of connection, 128 bytes without a line feed
// or bytes that are not UTF-8. The line feed is not part of the line.
std::optional<std::string> read_line_with_timeout(int fd);

// The listener's half of the handshake on an accepted connection. On success
// the receive time-out is left at 2000 ms.
bool instance_accept_handshake(int fd, std::string_view token);

}  // namespace zorv::app
