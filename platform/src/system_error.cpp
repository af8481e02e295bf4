/*
 * Turns an errno value into the standard library's message text.
 */
#include "kestrel/system_error.hpp"

#include <system_error>

namespace kestrel::platform {

std::string error_text(int error_number) {
    return std::generic_category().message(error_number);
}

} // namespace kestrel::platform
