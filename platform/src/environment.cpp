/*
 * Sets and removes variables through the C runtime on Windows and through setenv and unsetenv
 * elsewhere, replacing a value already there and turning the calls' zero for success into true.
 */
#include "kestrel/environment.hpp"

#include <cstdlib>

namespace kestrel::platform {

#ifdef _WIN32
bool set_environment(const std::string& name, const std::string& value) {
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

bool unset_environment(const std::string& name) {
    return ::_putenv_s(name.c_str(), "") == 0;
}
#else
bool set_environment(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_environment(const std::string& name) {
    return ::unsetenv(name.c_str()) == 0;
}
#endif

} // namespace kestrel::platform
