#include "kestrel/locale_conventions.hpp"

#include "icu_conventions.hpp"
#include "kestrel/system_locale.hpp"

#include <algorithm>
#include <cstdlib>

namespace kestrel {
namespace {

// The locales whose conventions are the display's defaults (CLDR's English ones, which the
// tests check against ICU): answered without loading ICU, since they are what a start with
// no locale set, or an English one, asks for.
bool english_defaults(const std::string& id) {
    return id == "en" || id == "en_US" || id == "C" || id == "POSIX";
}

} // namespace

std::string user_number_locale() {
    const char* value = nullptr;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    std::string name;
    if (value != nullptr) {
        name = value;
        name = name.substr(0, name.find_first_of(".@"));
    } else {
        // Where the settings are the system's (Windows), not the environment's: "fr-FR".
        name = platform::system_locale_name();
        std::replace(name.begin(), name.end(), '-', '_');
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en";
    }
    return name;
}

std::optional<number_conventions> conventions_for_locale(std::string_view name) {
    std::string id(name);
    for (char& ch : id) {
        if (ch == '-') {
            ch = '_';
        }
    }
    if (english_defaults(id)) {
        return number_conventions{};
    }
    return detail::icu_conventions(id);
}

number_conventions user_number_conventions() {
    if (auto conv = conventions_for_locale(user_number_locale())) {
        return *conv;
    }
    return number_conventions{}; // the defaults are the English ones
}

} // namespace kestrel
