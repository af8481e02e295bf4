// Numbers as the command line's CSV output writes them.
#pragma once

#include <string>

namespace kestrel::cli {

// Appends the shortest decimal that reads back as the same double, with '.' as the
// decimal mark whatever the locale; "nan", "inf" and "-inf" for the others.
void append_number(std::string& out, double value);

} // namespace kestrel::cli
