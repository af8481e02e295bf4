// The system's reason for a failed call, as text for a message.
#pragma once

#include <string>

namespace kestrel::platform {

// The text for an errno value, as strerror gives it; safe to call from several threads.
std::string error_text(int error_number);

} // namespace kestrel::platform
