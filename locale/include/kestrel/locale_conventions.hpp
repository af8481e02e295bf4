// Fills the display's number conventions from a locale's CLDR data, through ICU.
#pragma once

#include "kestrel/display.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The locale whose number conventions the user has asked for: LC_ALL, then LC_NUMERIC,
// then LANG, without encoding or modifier ("de_DE.UTF-8@euro" gives "de_DE"). The C and
// POSIX locales, and no setting at all, give "en".
std::string user_number_locale();

// The conventions of a locale named like "de_DE" or "de-DE"; nothing when ICU has no data
// for its language, or cannot be loaded. Digits are always the Latin ones the display
// writes. English, C and POSIX are answered without ICU.
std::optional<number_conventions> conventions_for_locale(std::string_view name);

// The user's conventions; plain "en" ones when the user's locale is unknown.
number_conventions user_number_conventions();

} // namespace kestrel
