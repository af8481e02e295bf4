// Category codes as the command line and the batch read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel::cli {

// "1" to the highest code; nothing for anything else. Inline: a batch reads three a row.
inline std::optional<std::int32_t> category_code(std::string_view text, int highest) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + highest) {
        return text[0] - '0';
    }
    return std::nullopt;
}

// "--acc must be 1, 2, 3 or 4, not '5'", with the given name in front.
std::string category_error(std::string_view name, std::string_view text, int highest);

// The window never lets these two be chosen together.
inline constexpr std::string_view incompatible_categories =
    "Accessibility category 2 cannot be combined with directivity category 3: "
    "N/A (Line of sight is usually required)";

} // namespace kestrel::cli
