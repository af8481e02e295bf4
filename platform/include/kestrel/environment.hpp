// Setting and removing the process's environment variables.
#pragma once

#include <string>

namespace kestrel::platform {

// False when the system refused.
bool set_environment(const std::string& name, const std::string& value);

// Removes `name`: on Windows the same as setting it empty, which there cannot be told apart.
bool unset_environment(const std::string& name);

} // namespace kestrel::platform
