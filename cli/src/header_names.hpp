// Header names as spreadsheets write them: case and surrounding spaces ignored, and a unit in
// parentheses or brackets after the name ("eirp (W)", "EIRP [dBm]", "f (MHz)") read as the
// column's unit.
#pragma once

#include "kestrel/entry.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrel::cli {

// Without the spaces and tabs at either end, as a cell or a header name is compared.
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A header field split into its name and the unit after it, both trimmed; the unit is
// empty when none is written. `bracketed` when the field ends in a bracketed text at all.
struct header_name {
    std::string_view name;
    std::string_view unit;
    bool bracketed = false;
};
header_name split_header_name(std::string_view field);

// The units a column takes, folded to a canonical spelling: "W", "dBm", "dBW", "MHz", "m",
// "dB", "deg"; nothing for a unit this program does not know. ASCII letters in any case,
// "°" and "degrees" for "deg".
std::optional<std::string> canonical_unit(std::string_view unit);

} // namespace kestrel::cli
