// Small JSON writing helpers for the command line's output.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::cli {

// A quoted JSON string, always valid UTF-8: the text passes through but for escapes, and
// each ill-formed UTF-8 sequence in it becomes U+FFFD.
std::string json_string(std::string_view text);

// The shortest decimal that reads back as the same double; null for a non-finite value, so
// that a number field always holds a number or nothing.
std::string json_number(double value);

} // namespace kestrel::cli
