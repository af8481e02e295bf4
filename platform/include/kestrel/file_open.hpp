// Opening an existing file to read: binary, and kept from the programs this one starts.
#pragma once

#include <string>

namespace kestrel::platform {

// A descriptor to read `path` from, or -1 with errno set. With `never_block`, opening a
// named pipe or a terminal neither waits for a writer nor takes the terminal over; the
// descriptor then reads as usual. A folder either opens (to be told by its type) or fails
// with EISDIR, as systems differ.
int open_to_read(const std::string& path, bool never_block = false);

} // namespace kestrel::platform
