// The descriptor owner: closes once, on every road, and hands ownership over on
// a move or a release.
#include "io/file_descriptor.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <utility>

namespace zorv::io {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesWhenItGoesOutOfScope) {
    int raw = -1;
    {
        FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        raw = fd.get();
        EXPECT_TRUE(is_open(raw));
    }
    EXPECT_FALSE(is_open(raw));
}

TEST(FileDescriptor, MovesHandOverOwnership) {
    FileDescriptor first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int raw = first.get();
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    FileDescriptor third(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int replaced = third.get();
    third = std::move(second);  // closes what third held
    EXPECT_FALSE(is_open(replaced));
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(is_open(raw));
}

TEST(FileDescriptor, ReleaseLeavesTheDescriptorOpen) {
    int raw = -1;
    {
        FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = fd.release();
        EXPECT_FALSE(fd.valid());
    }
    EXPECT_TRUE(is_open(raw));
    FileDescriptor again(raw);
    EXPECT_EQ(again.close_now(), 0);
    EXPECT_FALSE(is_open(raw));
    EXPECT_FALSE(again.valid());
}

}  // namespace
}  // namespace zorv::io
