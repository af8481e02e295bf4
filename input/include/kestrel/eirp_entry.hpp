// The installation's EIRP as typed: watts, or a number with the unit W, dBW or dBm.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

enum class power_unit { w, dbw, dbm };

// "W", "dBW", "dBm".
std::string_view unit_name(power_unit unit);

// The number as parse_entry reads a box (',' or '.'), then optionally a unit, with or
// without spaces before it, its letters in any case ("43dBm", "13 dbw", "5 W"); `unit`
// when none is given. dBW: 10^(x / 10) W; dBm: 10^((x - 30) / 10) W. The watts, finite
// and at least 0; nothing otherwise, with the reason (quoting the text) in `error`.
std::optional<double> parse_eirp(std::string_view text, std::string* error,
                                 power_unit unit = power_unit::w);

// The EIRP as its text gives it, with its unit, for a record: "65 dBm" for "65dBm" or for
// "65" in dBm; empty when it is in plain watts, which the record shows anyway.
std::string eirp_as_given(std::string_view text, power_unit unit = power_unit::w);

} // namespace kestrel
