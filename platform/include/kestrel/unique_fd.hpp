// The one owner of a file descriptor: it closes the descriptor once, when it goes or when
// asked, and can hand it over.
#pragma once

#include <string>

namespace kestrel::platform {

class unique_fd {
public:
    unique_fd() = default;
    // Takes `fd` over; a negative value (a failed open) owns nothing.
    explicit unique_fd(int fd) noexcept : fd_(fd) {}
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    // Closes what it owns; an error there is lost, so a descriptor whose writes count is
    // closed with close() first.
    ~unique_fd() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it; owns nothing after.
    [[nodiscard]] int release() noexcept;

    // Closes what it owns (ignoring an error) and takes `fd` over.
    void reset(int fd = -1) noexcept;

    // Closes the descriptor and says whether that worked: some file systems report a failed
    // write only here. False with the reason in `error` and errno kept; owns nothing after,
    // even then, as the descriptor is gone either way. Closing nothing succeeds.
    bool close(std::string& error) noexcept;

private:
    int fd_ = -1;
};

} // namespace kestrel::platform
