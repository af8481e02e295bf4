// Number texts of the record beyond the shown thresholds, in the user's number conventions.
#pragma once

#include "kestrel/display.hpp"

#include <string>

namespace kestrel::record_numbers {

// The shortest decimal that reads back as the same double: positional with its integer
// digits grouped from 1e-5 to 1e16, with an exponent ("1.5e-07") beyond.
std::string shortest(double value, const number_conventions& conventions);

// At most `digits` significant digits, trailing zeros dropped unless `keep_zeros` (so that
// every ratio shows the same precision: 1.190, not 1.19).
std::string significant(double value, int digits, const number_conventions& conventions,
                        bool keep_zeros = false);

// A power in W as dBm (10 log10 W + 30) to two decimals, with its unit; 0 W is minus
// infinity, and a negative power has no level in dBm.
std::string dbm(double watts, const number_conventions& conventions);

// A height in m to the centimetre, rounded up: a minimum must not be shown lower than it is.
std::string height_up(double metres, const number_conventions& conventions);

} // namespace kestrel::record_numbers
