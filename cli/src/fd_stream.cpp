/*
 * Moves bytes between stream buffers and a file descriptor through the platform read and write
 * calls, keeping the errno of a failure. Output gathers in a buffer that drain() empties when it
 * is full or synced, and the first failed write sticks. Input is handed out from the buffer before
 * the descriptor is read again.
 */
#include "fd_stream.hpp"

#include "kestrel/fd_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace kestrel::cli {

bool fd_outbuf::write_all(const char* s, std::size_t n) {
    // A later write would leave a gap in the output and overwrite the first errno.
    if (error_ != 0) {
        return false;
    }
    std::string reason; // the errno is what the caller names
    if (!platform::write_all(fd_, std::string_view(s, n), reason)) {
        error_ = errno;
    }
    return error_ == 0;
}

bool fd_outbuf::drain() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    // The pointers are reset before the write, so after a failure the buffered text is dropped,
    // not retried.
    setp(buf_.data(), buf_.data() + buf_.size());
    return write_all(buf_.data(), n);
}

fd_outbuf::int_type fd_outbuf::overflow(int_type ch) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize fd_outbuf::xsputn(const char* s, std::streamsize n) {
    if (error_ != 0) {
        return 0;
    }
    const auto size = static_cast<std::size_t>(n);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // Too big for the buffer: what is buffered first, then the text straight through.
    if (!drain()) {
        return 0;
    }
    // With the 65536-byte buffer now empty, 65535 bytes are copied into it, while 65536 go
    // straight to the descriptor.
    if (size < buf_.size()) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    return write_all(s, size) ? n : 0;
}

int fd_outbuf::sync() {
    return drain() ? 0 : -1;
}

std::size_t fd_inbuf::read_some(char* s, std::size_t n) {
    std::string reason;
    const std::optional<std::size_t> got = platform::read_some(fd_, {s, n}, reason);
    if (!got) {
        throw std::system_error(errno, std::generic_category());
    }
    return *got;
}

fd_inbuf::int_type fd_inbuf::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const std::size_t got = read_some(buf_.data(), buf_.size());
    // A read of 0 bytes leaves the get area empty, so the next call reads the descriptor again.
    setg(buf_.data(), buf_.data(), buf_.data() + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize fd_inbuf::xsgetn(char* s, std::streamsize n) {
    if (n <= 0) {
        return 0;
    }
    // May return fewer than n: with 30 bytes buffered and 100 asked for, it gives 30 without a
    // read that could block.
    if (gptr() < egptr()) {
        const auto k = std::min<std::streamsize>(n, egptr() - gptr());
        std::memcpy(s, gptr(), static_cast<std::size_t>(k));
        gbump(static_cast<int>(k));
        return k;
    }
    return static_cast<std::streamsize>(read_some(s, static_cast<std::size_t>(n)));
}

int output_errno(const std::ios& stream) {
    // The cast gives null for any other kind of buffer, or for none.
    const auto* buf = dynamic_cast<const fd_outbuf*>(stream.rdbuf());
    return buf != nullptr ? buf->error() : 0;
}

} // namespace kestrel::cli
