#include "kestrel/unique_fd.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace kestrel::platform {
namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

// Both ends of a fresh pipe, each owned.
std::pair<unique_fd, unique_fd> make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
    }
    return {unique_fd(ends[0]), unique_fd(ends[1])};
}

TEST(unique_fd, closes_what_it_owns_once_and_only_that) {
    auto [r, w] = make_pipe();
    const int fd = r.get();
    {
        const unique_fd owner(r.release());
        EXPECT_FALSE(r.valid());
        EXPECT_TRUE(is_open(fd));
    }
    EXPECT_FALSE(is_open(fd));
    EXPECT_TRUE(is_open(w.get())); // the other end is another owner's

    const unique_fd none;
    const unique_fd failed_open(-1);
    EXPECT_FALSE(none.valid());
    EXPECT_FALSE(failed_open.valid());
}

TEST(unique_fd, moves_hand_the_descriptor_over) {
    auto [r, w] = make_pipe();
    const int read_end = r.get();
    const int write_end = w.get();

    unique_fd moved(std::move(r));
    EXPECT_EQ(moved.get(), read_end);
    EXPECT_EQ(r.get(), -1); // NOLINT(bugprone-use-after-move): the moved-from state is the point

    // Assigning over an owner closes what it held before.
    moved = std::move(w);
    EXPECT_EQ(moved.get(), write_end);
    EXPECT_FALSE(is_open(read_end));
    EXPECT_TRUE(is_open(write_end));

    // A self-move keeps the descriptor open and owned.
    unique_fd& same = moved;
    moved = std::move(same);
    EXPECT_EQ(moved.get(), write_end);
    EXPECT_TRUE(is_open(write_end));
}

TEST(unique_fd, release_and_reset) {
    auto [r, w] = make_pipe();
    const int fd = r.release();
    EXPECT_TRUE(is_open(fd));
    w.reset(fd); // the write end is closed, the read end taken over
    EXPECT_EQ(w.get(), fd);
    w.reset(fd); // taking over what it owns already must not close it
    EXPECT_TRUE(is_open(fd));
    errno = ENOENT;
    w.reset();
    EXPECT_EQ(errno, ENOENT); // a caller's errno survives the clean-up
    EXPECT_FALSE(is_open(fd));
}

TEST(unique_fd, close_reports_success_and_failure) {
    auto [r, w] = make_pipe();
    std::string error;
    const int fd = r.get();
    EXPECT_TRUE(r.close(error));
    EXPECT_FALSE(r.valid());
    EXPECT_FALSE(is_open(fd));
    EXPECT_TRUE(r.close(error)); // nothing left to close
    EXPECT_EQ(error, "");

    // Closed behind the owner's back: the owner's own close sees EBADF and says so.
    ASSERT_EQ(::close(w.get()), 0);
    errno = 0;
    EXPECT_FALSE(w.close(error));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(error, "Bad file descriptor");
    EXPECT_FALSE(w.valid()); // and it does not try again
}

} // namespace
} // namespace kestrel::platform
