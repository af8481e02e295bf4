// Small JSON writing helpers for the command line's output.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::cli {

// A quoted JSON string; the text is UTF-8 and passes through but for escapes.
std::string json_string(std::string_view text);

// The shortest decimal that reads back as the same double; "nan", "inf", "-inf" as strings.
std::string json_number(double value);

// The shortest round-trip decimal, with '.' as the decimal mark, for CSV and JSON.
std::string shortest_decimal(double value);

} // namespace kestrel::cli
