// What the tests ask of the system that the programs never need.
#pragma once

#include <optional>
#include <string>

namespace kestrel::platform {

// Makes a named pipe (FIFO) at `path`; false where the system has none (Windows), or with
// errno set.
bool make_named_pipe(const std::string& path);

// Whether the tests can make symbolic links: not on Windows, where that takes a privilege and
// Qt makes shortcut files instead.
bool has_symbolic_links();

// Whether a folder's permission bits keep this process from writing into it: not for root,
// nor on Windows, where a folder's read-only attribute stops nothing.
bool folder_modes_bind();

// The bytes this process has read through the system so far, or nothing where it cannot say.
std::optional<long long> bytes_read_so_far();

} // namespace kestrel::platform
