// Stream buffers over a file descriptor that keep the system's reason for a failed read or
// write, which the standard streams drop.
#pragma once

#include <array>
#include <ios>
#include <streambuf>

namespace kestrel::cli {

// Writes whole buffers, retrying on EINTR and waiting out EAGAIN. After the first failure
// every write fails at once and error() keeps that failure's errno.
class fd_outbuf final : public std::streambuf {
public:
    explicit fd_outbuf(int fd) : fd_(fd) { setp(buf_.data(), buf_.data() + buf_.size()); }
    fd_outbuf(const fd_outbuf&) = delete;
    fd_outbuf& operator=(const fd_outbuf&) = delete;
    ~fd_outbuf() override { sync(); }

    [[nodiscard]] int error() const { return error_; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool write_all(const char* s, std::size_t n);
    bool drain();

    int fd_;
    int error_ = 0;
    std::array<char, 64U << 10U> buf_{};
};

// Reads as one read(2) does, retrying on EINTR and waiting out EAGAIN. A failed read throws
// std::system_error with the errno, so that a reader can tell it from the end of the input.
class fd_inbuf final : public std::streambuf {
public:
    explicit fd_inbuf(int fd) : fd_(fd) { setg(buf_.data(), buf_.data(), buf_.data()); }
    fd_inbuf(const fd_inbuf&) = delete;
    fd_inbuf& operator=(const fd_inbuf&) = delete;

protected:
    int_type underflow() override;
    // Hands out what one read(2) gives, so that a pipe's rows are not held back.
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    std::size_t read_some(char* s, std::size_t n);

    int fd_;
    std::array<char, 4096> buf_{};
};

// The errno behind a failed output stream when it writes to a descriptor; 0 otherwise.
int output_errno(const std::ios& stream);

} // namespace kestrel::cli
