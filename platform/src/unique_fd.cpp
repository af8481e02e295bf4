#include "kestrel/unique_fd.hpp"

#include "kestrel/system_error.hpp"

#include <cerrno>
#include <unistd.h>

namespace kestrel::platform {

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

int unique_fd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void unique_fd::reset(int fd) noexcept {
    const int old = fd_;
    fd_ = fd;
    if (old >= 0 && old != fd) {
        const int saved = errno; // a caller's errno survives the clean-up
        ::close(old);
        errno = saved;
    }
}

bool unique_fd::close(std::string& error) noexcept {
    const int fd = release();
    // Never retried, even on EINTR: Linux has let the number go by then, and another
    // thread may already have it.
    if (fd < 0 || ::close(fd) == 0) {
        return true;
    }
    const int saved = errno;
    try {
        error = error_text(saved);
    } catch (...) {
        error.clear(); // out of memory for the text: errno still says why
    }
    errno = saved;
    return false;
}

} // namespace kestrel::platform
