#include "kestrel/fd_io.hpp"
#include "kestrel/unique_fd.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrel::platform {
namespace {

// A fresh pipe; `flags` (O_NONBLOCK) go on the end that this side uses, the write end unless
// `on_read_end`.
std::pair<unique_fd, unique_fd> make_pipe(int flags = 0, bool on_read_end = false) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
    }
    const int fd = ends[on_read_end ? 0 : 1];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | flags);
    return {unique_fd(ends[0]), unique_fd(ends[1])};
}

// Bytes that show where they were if one went missing or came twice.
std::string pattern(std::size_t n) {
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return text;
}

// Reads everything from `fd` in small, slow pieces, so that the writer meets a full pipe.
std::string slow_read_all(int fd) {
    std::string got;
    std::array<char, 3000> piece{};
    for (std::size_t reads = 0;; ++reads) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return got;
        }
        got.append(piece.data(), static_cast<std::size_t>(n));
        if (reads % 16 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

struct write_case {
    const char* name;
    int pipe_flags;   // O_NONBLOCK: partial writes and EAGAIN
    bool interrupted; // signals without SA_RESTART: EINTR and short writes
};

class write_all_over_a_pipe : public testing::TestWithParam<write_case> {};

void ignore_signal(int /*signal*/) {}

TEST_P(write_all_over_a_pipe, every_byte_arrives_in_order) {
    const write_case& c = GetParam();
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = ignore_signal; // no SA_RESTART: the write returns early
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);

    auto rw = make_pipe(c.pipe_flags);
    unique_fd& r = rw.first; // a name that lambdas can capture
    unique_fd& w = rw.second;
    const std::string text = pattern(3U << 20U);
    std::atomic<bool> done{false};
    bool written = false;
    int write_errno = 0;
    std::string error;
    std::thread writer([&] {
        written = write_all(w.get(), text, error);
        write_errno = errno;
        w.reset(); // the end of the input for the reader
        done = true;
    });
    const pthread_t writer_thread = writer.native_handle();
    std::thread interrupter([&] {
        while (c.interrupted && !done) {
            ::pthread_kill(writer_thread, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const std::string got = slow_read_all(r.get());
    interrupter.join();
    writer.join();
    ::sigaction(SIGUSR1, &before, nullptr);

    EXPECT_TRUE(written) << error << " (errno " << write_errno << ")";
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text) << "the bytes arrived out of order or changed";
}

INSTANTIATE_TEST_SUITE_P(fd_io, write_all_over_a_pipe,
                         testing::Values(write_case{"blocking", 0, false},
                                         write_case{"non_blocking", O_NONBLOCK, false},
                                         write_case{"blocking_interrupted", 0, true},
                                         write_case{"non_blocking_interrupted", O_NONBLOCK, true}),
                         [](const testing::TestParamInfo<write_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(fd_io, failures_give_the_reason_and_keep_errno) {
    std::string error;
    unique_fd r = make_pipe().first;
    const int closed = r.get();
    ASSERT_TRUE(r.close(error));
    std::array<char, 16> buffer{};

    errno = 0;
    EXPECT_FALSE(write_all(closed, "text", error));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(error, "Bad file descriptor");

    error.clear();
    EXPECT_FALSE(read_some(closed, buffer, error));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(error, "Bad file descriptor");
    error.clear();
    EXPECT_FALSE(read_full(closed, buffer, error));
    EXPECT_EQ(error, "Bad file descriptor");

    // A device that is full, as a disk can be.
    const unique_fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_FALSE(write_all(full.get(), pattern(100000), error));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(error, "No space left on device");

    // Writing nothing asks nothing of the descriptor.
    EXPECT_TRUE(write_all(closed, "", error));
}

TEST(fd_io, reads_wait_for_a_slow_writer_and_stop_at_the_end) {
    // Non-blocking, as a caller may leave a descriptor: the read waits instead of failing.
    auto rw = make_pipe(O_NONBLOCK, true);
    unique_fd& r = rw.first;
    unique_fd& w = rw.second;
    const std::string text = pattern(10000);
    std::thread writer([&, fd = w.get()] {
        std::string error;
        for (std::size_t at = 0; at < text.size(); at += 1234) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_TRUE(write_all(fd, std::string_view(text).substr(at, 1234), error)) << error;
        }
    });
    std::string error;
    std::array<char, 100> first{};
    const auto some = read_some(r.get(), first, error);
    ASSERT_TRUE(some) << error;
    EXPECT_GT(*some, 0U);
    EXPECT_EQ(std::string(first.data(), *some), text.substr(0, *some));

    // Room for more than is left: read_full returns what there was once the writer is gone.
    std::vector<char> rest(text.size());
    std::optional<std::size_t> got;
    std::thread reader([&] { got = read_full(r.get(), rest, error); });
    writer.join();
    w.reset();
    reader.join();
    ASSERT_TRUE(got) << error;
    EXPECT_EQ(*got, text.size() - *some);
    EXPECT_EQ(std::string(rest.data(), *got), text.substr(*some));

    // A full buffer stops the reading, with the rest left in the pipe.
    auto r2w2 = make_pipe();
    unique_fd& r2 = r2w2.first;
    unique_fd& w2 = r2w2.second;
    ASSERT_TRUE(write_all(w2.get(), "0123456789", error));
    std::array<char, 4> four{};
    EXPECT_EQ(read_full(r2.get(), four, error), std::optional<std::size_t>(4));
    EXPECT_EQ(std::string(four.data(), 4), "0123");
}

} // namespace
} // namespace kestrel::platform
