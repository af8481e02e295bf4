// The number conventions of any locale ICU has data for, from ICU loaded on first use.
#pragma once

#include "kestrel/display.hpp"

#include <optional>
#include <string>

namespace kestrel::detail {

// `id` is a locale name with underscores ("de_DE"); nothing when ICU has no data for its
// language or cannot be loaded.
std::optional<number_conventions> icu_conventions(const std::string& id);

} // namespace kestrel::detail
