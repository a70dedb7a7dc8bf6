// Test helper: a child process with three pipes, served with poll() so a
// chatty child cannot dead-lock against a test still writing its input.
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zorv::test_support {

ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                          const std::vector<std::string>& env) {
    ProcessOutput result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
        return result;
    ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (const std::string& item : env) {
            std::size_t eq = item.find('=');
            if (eq == std::string::npos)
                ::unsetenv(item.c_str());
            else
                ::setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    while (out_open || err_open || in_fd >= 0) {
        pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0},
                         {in_fd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buffer[65536];
        auto drain = [&](int index, int fd, bool& open, std::string& sink) {
            if (!open || fds[index].revents == 0) return;
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                open = false;
            else
                sink.append(buffer, static_cast<std::size_t>(got));
        };
        drain(0, out_pipe[0], out_open, result.out);
        drain(1, err_pipe[0], err_open, result.err);
        if (in_fd >= 0 && fds[2].revents != 0) {
            ssize_t sent = ::write(in_fd, input.data() + written, input.size() - written);
            if (sent > 0) written += static_cast<std::size_t>(sent);
            if (sent < 0 || written == input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return result;
}

}  // namespace zorv::test_support
