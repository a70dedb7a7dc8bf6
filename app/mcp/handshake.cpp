// Token handshake: nonces from the system's random source, SHA-256 proofs,
// line reads with a 2-second deadline, and constant-time comparison.
#include "app/mcp/handshake.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "app/mcp/socket.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string to_hex(const unsigned char* bytes, std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

bool fill_random(unsigned char* buffer, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        ssize_t got = ::getrandom(buffer + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string random_token_hex() {
    unsigned char bytes[16];
    // Without the system's random source there is no safe token; stopping is the only sound answer.
    if (!fill_random(bytes, sizeof bytes)) std::abort();
    return to_hex(bytes, sizeof bytes);
}

std::string instance_request_digest(std::string_view label, std::string_view token, std::string_view nonce) {
    std::string text;
    text.reserve(label.size() + token.size() + nonce.size() + 2);
    text.append(label).append("\n").append(token).append("\n").append(nonce);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    return to_hex(digest, length);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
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
