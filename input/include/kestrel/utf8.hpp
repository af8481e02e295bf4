// The one UTF-8 decoder: telling well-formed UTF-8 from bytes that only look like it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrel {

// The bytes at the start of `s` (not empty): a well-formed UTF-8 sequence of `length` bytes
// encoding `code_point`, or else (`complete` false) the longest start of one, at least one
// byte, which one replacement character stands for, as Unicode recommends.
struct utf8_scan {
    std::size_t length;
    bool complete;
    char32_t code_point; // U+FFFD when not complete
};

utf8_scan scan_utf8(std::string_view s);

} // namespace kestrel
