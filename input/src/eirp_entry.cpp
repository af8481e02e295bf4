#include "kestrel/eirp_entry.hpp"

#include "kestrel/entry.hpp"

#include <cmath>

namespace kestrel {
namespace {

bool is_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

char lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool same_letters(std::string_view text, std::string_view lower_name) {
    if (text.size() != lower_name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lower_name[i]) {
            return false;
        }
    }
    return true;
}

std::optional<double> fail(std::string* error, std::string_view text, std::string_view why) {
    if (error != nullptr) {
        *error = "EIRP \"" + std::string(text) + "\" " + std::string(why);
    }
    return std::nullopt;
}

} // namespace

std::string_view unit_name(power_unit unit) {
    switch (unit) {
    case power_unit::w:
        return "W";
    case power_unit::dbw:
        return "dBW";
    case power_unit::dbm:
        return "dBm";
    }
    return {};
}

std::optional<double> parse_eirp(std::string_view text, std::string* error, power_unit unit) {
    // The unit is the run of letters at the end; the number before it is read as a box is.
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r'))) {
        --end;
    }
    std::size_t letters = end;
    while (letters > 0 && is_letter(text[letters - 1])) {
        --letters;
    }
    const std::string_view suffix = text.substr(letters, end - letters);
    const std::optional<double> x = parse_entry(text.substr(0, letters));
    if (!x) {
        return fail(error, text, "is not a number");
    }
    if (same_letters(suffix, "w")) {
        unit = power_unit::w;
    } else if (same_letters(suffix, "dbw")) {
        unit = power_unit::dbw;
    } else if (same_letters(suffix, "dbm")) {
        unit = power_unit::dbm;
    } else if (!suffix.empty()) {
        return fail(error, text, "has an unknown unit: give W, dBW or dBm");
    }

    double watts = *x;
    if (unit == power_unit::dbw) {
        watts = std::pow(10.0, *x / 10.0);
    } else if (unit == power_unit::dbm) {
        watts = std::pow(10.0, (*x - 30.0) / 10.0);
    } else if (watts < 0.0) {
        return fail(error, text, "is negative: an EIRP is at least 0 W");
    }
    if (!std::isfinite(watts)) {
        return fail(error, text, "is too large to compute with");
    }
    return watts;
}

} // namespace kestrel
