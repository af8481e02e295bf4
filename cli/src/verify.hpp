// Checks a record against this version: reads the inputs and results a record's PDF carries
// in its metadata, without Qt, computes them again and names what differs.
#pragma once

#include <iosfwd>
#include <string>

namespace kestrel::cli {

// 0 when the record's results stand, 1 when some differ (each named on `out`), 2 when the
// file cannot be read or is not a record (the reason on `err`).
int run_verify(const std::string& path, std::ostream& out, std::ostream& err);

} // namespace kestrel::cli
