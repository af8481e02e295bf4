// The single calculation: one installation from the options, its answer on stdout (text or
// JSON), its notes on stderr, and its record when asked for.
#pragma once

#include "options.hpp"

#include <iosfwd>

namespace kestrel::cli {

// The exit status: 0 computed, 1 the request failed, 2 the record could not be written or
// the output failed. Throws usage_error for options that do not fit together.
int run_single(const option_values& given, std::ostream& out, std::ostream& err);

} // namespace kestrel::cli
