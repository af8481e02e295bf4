#include "kestrel/fd_io.hpp"

#include "kestrel/system_error.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#ifdef _WIN32
#include <io.h>
#include <thread>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace kestrel::platform {
namespace {

// The reason for errno in `error`, errno itself left as it was.
bool fail(std::string& error) {
    const int saved = errno;
    error = error_text(saved);
    errno = saved;
    return false;
}

#ifdef _WIN32
// The C runtime's descriptors always block: there is nothing to wait for.
constexpr short readable = 1;
constexpr short writable = 2;

bool wait_for(int /*fd*/, short /*events*/) {
    std::this_thread::yield();
    return true;
}

// At most INT_MAX bytes a call, as the runtime's count is an unsigned int.
long long put(int fd, std::string_view bytes) {
    return ::_write(fd, bytes.data(),
                    static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX)));
}

long long get(int fd, std::span<char> buffer) {
    return ::_read(fd, buffer.data(),
                   static_cast<unsigned>(std::min<std::size_t>(buffer.size(), INT_MAX)));
}
#else
constexpr short readable = POLLIN;
constexpr short writable = POLLOUT;

// A descriptor left non-blocking gives EAGAIN: wait for it as a blocking one would have
// waited. False, with errno set, only when poll itself fails.
bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        if (::poll(&p, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

long long put(int fd, std::string_view bytes) {
    return ::write(fd, bytes.data(), bytes.size());
}

long long get(int fd, std::span<char> buffer) {
    return ::read(fd, buffer.data(), buffer.size());
}
#endif

bool would_block() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

bool write_all(int fd, std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const long long taken = put(fd, bytes);
        if (taken > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(taken));
        } else if (taken == 0) {
            errno = EIO; // nothing taken and no reason given: retrying could spin forever
            return fail(error);
        } else if (would_block()) {
            if (!wait_for(fd, writable)) {
                return fail(error);
            }
        } else if (errno != EINTR) {
            return fail(error);
        }
    }
    return true;
}

std::optional<std::size_t> read_some(int fd, std::span<char> buffer, std::string& error) {
    for (;;) {
        const long long got = get(fd, buffer);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (would_block()) {
            if (!wait_for(fd, readable)) {
                fail(error);
                return std::nullopt;
            }
        } else if (errno != EINTR) {
            fail(error);
            return std::nullopt;
        }
    }
}

std::optional<std::size_t> read_full(int fd, std::span<char> buffer, std::string& error) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::optional<std::size_t> got = read_some(fd, buffer.subspan(done), error);
        if (!got) {
            return std::nullopt;
        }
        if (*got == 0) {
            break;
        }
        done += *got;
    }
    return done;
}

} // namespace kestrel::platform
