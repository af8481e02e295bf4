#include "kestrel/fd_io.hpp"

#include "kestrel/system_error.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kestrel::platform {
namespace {

// The reason for errno in `error`, errno itself left as it was.
bool fail(std::string& error) {
    const int saved = errno;
    error = error_text(saved);
    errno = saved;
    return false;
}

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

bool would_block() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

bool write_all(int fd, std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (put == 0) {
            errno = EIO; // nothing taken and no reason given: retrying could spin forever
            return fail(error);
        } else if (would_block()) {
            if (!wait_for(fd, POLLOUT)) {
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
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (would_block()) {
            if (!wait_for(fd, POLLIN)) {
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
