// An owned file descriptor for the file routines of this layer: closed on every
// road out of a function, so an early error return never leaks one.
#pragma once

#include <unistd.h>

namespace zorv::io {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the result, since a delayed write error may only
    // show at close.
    int close_now() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace zorv::io
