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

// A batch of `csv` on standard input, with more options.
inline outcome batch(const std::string& csv, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--batch", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_with(args, csv);
}

} // namespace kestrel::cli
