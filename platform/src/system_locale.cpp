/*
 * Gives the user's locale name on Windows, and an empty string elsewhere.
 */
#include "kestrel/system_locale.hpp"

#ifdef _WIN32
#include "windows_text.hpp"

#include <array>
#include <windows.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
std::string system_locale_name() {
    std::array<wchar_t, LOCALE_NAME_MAX_LENGTH> name{};
    const int n = ::GetUserDefaultLocaleName(name.data(), static_cast<int>(name.size()));
    // The count includes the terminating zero: "en-US" gives 6, and five characters are kept.
    return n > 1 ? detail::narrow({name.data(), static_cast<std::size_t>(n - 1)}) : std::string();
}
#else
std::string system_locale_name() {
    return {};
}
#endif

} // namespace kestrel::platform
