// Loopback TCP sockets: connect with a time-out, bind to an ephemeral port,
// receive time-outs and complete writes.
#include "app/mcp/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorv::app {

namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

std::optional<Socket> connect_loopback(std::uint16_t port, std::chrono::nanoseconds timeout) {
    Socket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.valid()) return std::nullopt;
    sockaddr_in address = loopback_address(port);
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return std::nullopt;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd waiting{sock.get(), POLLOUT, 0};
            int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return std::nullopt;
    }
    int flags = ::fcntl(sock.get(), F_GETFL);
    if (flags < 0 || ::fcntl(sock.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
    return sock;
}

Result<std::pair<Socket, std::uint16_t>> listen_loopback() {
    Socket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.valid()) return make_error(std::strerror(errno));
    sockaddr_in address = loopback_address(0);
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return make_error(std::strerror(errno));
    if (::listen(sock.get(), 64) != 0) return make_error(std::strerror(errno));
    socklen_t length = sizeof address;
    if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return make_error(std::strerror(errno));
    std::uint16_t port = ntohs(address.sin_port);
    return std::pair<Socket, std::uint16_t>{std::move(sock), port};
}

bool set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
    timeval value{};
    if (timeout.count() > 0) {
        value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    }
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0;
}

Status send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return make_error(std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

}  // namespace zorv::app
