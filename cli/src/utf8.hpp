// Telling well-formed UTF-8 from bytes that only look like it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrel::cli {

// The bytes at the start of `s` (not empty): a well-formed UTF-8 sequence of `length` bytes,
// or else the longest start of one (at least one byte), which one replacement character
// stands for, as Unicode recommends.
struct utf8_scan {
    std::size_t length;
    bool complete;
};

utf8_scan scan_utf8(std::string_view s);

} // namespace kestrel::cli
