// Endpoint files and the caller's half of the handshake. The file names where
// the window listens and the secret token it expects, so it is written private
// and whole, and read only when it is a small regular file.
#include "app/mcp/endpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/mcp/handshake.h"
#include "io/file_descriptor.h"
#include "io/text/utf8.h"
#include "sheet/value/ascii_text.h"

namespace zorv::app {

namespace {

namespace fs = std::filesystem;

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string system_error_text() { return std::strerror(errno); }

}  // namespace

std::optional<Endpoint> parse_endpoint_text(std::string_view text) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (io::utf8_valid_prefix(bytes) != text.size()) return std::nullopt;
    text = sheet::ascii_trimmed(text);
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::optional<std::uint16_t> port = parse_port(text.substr(0, blank));
    if (!port) return std::nullopt;
    return Endpoint{*port, std::string(text.substr(blank + 1))};
}

std::optional<Endpoint> read_endpoint_file(const fs::path& path) {
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    io::FileDescriptor owner(fd);  // closes the descriptor on every path
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uintmax_t>(info.st_size) > kEndpointFileMaxBytes)
        return std::nullopt;
    std::string text;
    char buffer[1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kEndpointFileMaxBytes) return std::nullopt;  // grew while being read
    }
    return parse_endpoint_text(text);
}

Status write_endpoint_file(const fs::path& path, std::uint16_t port, std::string_view token) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);  // a failure shows below
    const std::string content = std::to_string(port) + " " + std::string(token) + "\n";

    // Not io::write_file_bytes: that one writes through links and keeps the old mode,
    // while a file holding a token must stay 0600 and replace a link, never follow it.
    // mkstemp creates the temporary file new (O_EXCL) with mode 0600; rename then
    // replaces whatever is at the path, a link included, without following it.
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return make_error(path.string() + ": " + system_error_text());
    io::FileDescriptor owner(fd);
    auto fail = [&](std::string message) -> Status {
        owner.close();
        ::unlink(temp.c_str());
        return make_error(std::move(message));
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return fail(path.string() + ": " + system_error_text());
    std::string_view rest = content;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(path.string() + ": " + system_error_text());
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) return fail(path.string() + ": " + system_error_text());
    owner.close();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string message = path.string() + ": " + system_error_text();
        ::unlink(temp.c_str());
        return make_error(std::move(message));
    }
    return {};
}

std::optional<Socket> instance_connect(std::uint16_t port, std::string_view token, std::chrono::nanoseconds timeout) {
    std::optional<Socket> sock = connect_loopback(port, timeout);
    if (!sock) return std::nullopt;
    set_receive_timeout(sock->get(), std::chrono::milliseconds(2000));

    const std::string caller_nonce = random_token_hex();
    if (!send_all(sock->get(), caller_nonce + "\n")) return std::nullopt;

    std::optional<std::string> listener_proof = read_line_with_timeout(sock->get());
    if (!listener_proof ||
        !constant_time_equal(*listener_proof, instance_request_digest(kListenerProofLabel, token, caller_nonce)))
        return std::nullopt;
    std::optional<std::string> listener_nonce = read_line_with_timeout(sock->get());
    if (!listener_nonce) return std::nullopt;
    if (!send_all(sock->get(), instance_request_digest(kCallerProofLabel, token, *listener_nonce) + "\n"))
        return std::nullopt;
    set_receive_timeout(sock->get(), std::chrono::milliseconds(0));
    return sock;
}

}  // namespace zorv::app
