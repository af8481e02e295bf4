/*
 * Splits a spreadsheet header into a name and a bracketed unit, and folds the spellings of a unit
 * to one canonical form. The two steps are independent: the split does not check that the
 * bracketed text is a known unit, and the folding expects a unit already without brackets and
 * outer spaces, as the split returns it.
 */
#include "header_names.hpp"

#include "kestrel/entry.hpp"

#include <algorithm>
#include <array>

namespace kestrel::cli {
header_name split_header_name(std::string_view field) {
    const std::string_view text = trim(field);
    // The size test comes first because back() on an empty view is undefined.
    if (text.size() >= 2 && (text.back() == ')' || text.back() == ']')) {
        const char open = text.back() == ')' ? '(' : '[';
        // The last opening bracket counts, so "a (b) (W)" gives the name "a (b)" and the unit "W".
        const std::size_t at = text.rfind(open);
        // A field that is nothing but a bracketed text, such as "(W)", stays whole as the name, so
        // a split never yields an empty name.
        if (at != std::string_view::npos && at > 0) {
            // The length leaves out both brackets: "f (MHz)" has size 7 and `at` 2, so 7 - 2 - 2 =
            // 3 characters, "MHz". "f ()" gives an empty unit but still counts as bracketed.
            return {trim(text.substr(0, at)), trim(text.substr(at + 1, text.size() - at - 2)),
                    true};
        }
    }
    return {text, {}, false};
}

std::optional<std::string> canonical_unit(std::string_view unit) {
    struct spelling {
        std::string_view folded;
        std::string_view canonical;
    };
    static constexpr std::array<spelling, 10> known{{{"w", "W"},
                                                     {"dbm", "dBm"},
                                                     {"dbw", "dBW"},
                                                     {"mhz", "MHz"},
                                                     {"m", "m"},
                                                     {"db", "dB"},
                                                     {"deg", "deg"},
                                                     {"degrees", "deg"},
                                                     {"\xC2\xB0", "deg"},
                                                     {"watts", "W"}}};
    // Several spellings may lead to one canonical form, so "watts" and "w" both give "W" and
    // callers can compare the results directly.
    for (const spelling& s : known) {
        if (same_letters(unit, s.folded)) {
            return std::string(s.canonical);
        }
    }
    return std::nullopt;
}

} // namespace kestrel::cli
