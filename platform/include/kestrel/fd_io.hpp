// Whole writes and retried reads on a file descriptor: a signal, or a descriptor left
// non-blocking by whoever handed it over, never loses or truncates data.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrel::platform {

// Writes all of `bytes`, retrying on EINTR and after short writes, and waiting when the
// descriptor would block. False with the reason in `error` and errno kept (EIO for
// a write that took nothing); how much went out before is then unknown.
bool write_all(int fd, std::string_view bytes, std::string& error);

// One read(2) into `buffer`, retried on EINTR and waited out when it would block: the bytes
// read, 0 at the end of the input, nothing with the reason in `error` and errno kept.
std::optional<std::size_t> read_some(int fd, std::span<char> buffer, std::string& error);

// Reads until `buffer` is full or the input ends: the bytes read, nothing with the reason in
// `error` and errno kept.
std::optional<std::size_t> read_full(int fd, std::span<char> buffer, std::string& error);

} // namespace kestrel::platform
