// The single calculation: one installation from the options, its answer on stdout (text or
// JSON), its notes on stderr, and its record when asked for.
#pragma once

#include "kestrel/record_data.hpp"
#include "options.hpp"

#include <iosfwd>
#include <optional>
#include <string>

namespace kestrel::cli {

// The exit status: 0 computed, 1 the request failed, 2 the record could not be written or
// the output failed. Throws usage_error for options that do not fit together.
int run_single(const option_values& given, std::ostream& out, std::ostream& err);

// An EIRP from a transmitter power (W, or with dBm or dBW), a gain in dBi and losses in dB
// (empty: 0 dB): P + G - L in dB, in W. Nothing, with the reason, when a part cannot be read.
std::optional<double> eirp_of_parts(const std::string& power, const std::string& gain,
                                    const std::string& loss, eirp_parts& parts, std::string& error);

} // namespace kestrel::cli
