// Where the running program's own file is.
#pragma once

#include <string>

namespace kestrel::platform {

// The folder that holds the running program, with '/' between its parts on every system;
// empty when the system cannot say.
std::string program_folder();

} // namespace kestrel::platform
