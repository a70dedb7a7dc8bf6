// Token handshake: nonces from the system's random source, SHA-256 proofs,
// line reads with a 2-second deadline, and constant-time comparison.
#include "app/mcp/handshake.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "app/mcp/socket.h"
#include "io/crypto/hash.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string to_hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace

// The random source, the digest and the comparison are the package
// encryption's own, so the program has one copy of each secret-handling routine.
std::string random_token_hex() {
    // Without the system's random source there is no safe token: random_bytes stops the program.
    return to_hex(io::random_bytes(16));
}

std::string instance_request_digest(std::string_view label, std::string_view token, std::string_view nonce) {
    std::string text;
    text.reserve(label.size() + token.size() + nonce.size() + 2);
    text.append(label).append("\n").append(token).append("\n").append(nonce);
    return to_hex(io::hash_bytes(io::HashAlg::Sha256, io::as_bytes(text)));
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    return io::bytes_equal_secure(io::as_bytes(a), io::as_bytes(b));
}

std::optional<std::string> read_line_with_timeout(int fd) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    std::string line;
    for (;;) {
        auto left = ceil<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        set_receive_timeout(fd, left);
        char byte = 0;
        ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return std::nullopt;
        if (byte == '\n') break;
        if (line.size() >= 127) return std::nullopt;  // a 128th byte without a line feed
        line += byte;
    }
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (io::utf8_valid_prefix(bytes) != line.size()) return std::nullopt;
    return line;
}

bool instance_accept_handshake(int fd, std::string_view token) {
    std::optional<std::string> caller_nonce = read_line_with_timeout(fd);
    if (!caller_nonce) return false;
    const std::string listener_nonce = random_token_hex();
    std::string message = instance_request_digest(kListenerProofLabel, token, *caller_nonce);
    message.append("\n").append(listener_nonce).append("\n");
    if (!send_all(fd, message)) return false;
    std::optional<std::string> caller_proof = read_line_with_timeout(fd);
    if (!caller_proof) return false;
    if (!constant_time_equal(*caller_proof, instance_request_digest(kCallerProofLabel, token, listener_nonce)))
        return false;
    set_receive_timeout(fd, std::chrono::milliseconds(2000));
    return true;
}

}  // namespace zorv::app
