// Runs the command line in-process and keeps what it printed.
#pragma once

#include "cli.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace kestrel::cli {

struct outcome {
    int status;
    std::string out;
    std::string err;
};

inline outcome run_with(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run(args, in, out, err);
    return {status, out.str(), err.str()};
}

} // namespace kestrel::cli
