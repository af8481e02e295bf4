// The command line kestrel-eirp, callable in-process so that tests can drive it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kestrel::cli {

// Runs the command line on its arguments (without the program name). Returns the exit
// status: 0 computed, 1 the request (or a batch row) failed, 2 a usage or input error.
// A batch shows its progress on `err` only when that is a terminal.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool err_is_terminal = false);

} // namespace kestrel::cli
