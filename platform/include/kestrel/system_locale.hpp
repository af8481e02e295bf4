// The user's locale as the system's settings give it, for when no locale variable is set.
#pragma once

#include <string>

namespace kestrel::platform {

// A BCP 47 name such as "fr-FR" from the Windows user's settings; empty elsewhere, where the
// environment's variables are the settings.
std::string system_locale_name();

} // namespace kestrel::platform
