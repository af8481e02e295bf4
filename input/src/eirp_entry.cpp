#include "kestrel/eirp_entry.hpp"

#include "kestrel/entry.hpp"
#include "kestrel/powers_of_ten.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace kestrel {
namespace {

bool is_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

std::optional<double> fail(std::string* error, std::string_view text, const std::string& why) {
    if (error != nullptr) {
        *error = "EIRP \"" + std::string(text) + "\" " + why;
    }
    return std::nullopt;
}

// Without the spaces and tabs at either end.
std::string_view without_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The readings of a number in watts that has the shape of digit grouping (one to three
// digits, then groups of a separator and exactly three digits: "5,000", "15.803",
// "12,000,000"), as the end of the message that refuses it; nothing for any other text. A
// spreadsheet's "#,##0" writes 5000 so, and read as a decimal it would be 5 W.
std::optional<std::string> grouping_readings(std::string_view number) {
    number = without_blanks(number);
    std::size_t lead = 0;
    while (lead < number.size() && is_digit(number[lead])) {
        ++lead;
    }
    if (lead < 1 || lead > 3 || number[0] == '0' || lead == number.size()) {
        return std::nullopt;
    }
    const char separator = number[lead];
    if (separator != ',' && separator != '.') {
        return std::nullopt;
    }
    std::string grouped(number.substr(0, lead));
    std::size_t groups = 0;
    for (std::size_t i = lead; i < number.size(); i += 4, ++groups) {
        if (number[i] != separator || i + 4 > number.size() || !is_digit(number[i + 1]) ||
            !is_digit(number[i + 2]) || !is_digit(number[i + 3])) {
            return std::nullopt;
        }
        grouped.append(number.substr(i + 1, 3));
    }
    if (groups > 1) {
        return "write " + grouped + "; digits are not grouped";
    }
    // The decimal reading written so that it cannot be taken for grouping.
    std::string decimals(number.substr(lead + 1, 3));
    while (decimals.size() > 1 && decimals.back() == '0') {
        decimals.pop_back();
    }
    if (decimals.size() == 3) {
        decimals += '0';
    }
    return "write " + grouped + " or " + std::string(number.substr(0, lead)) + "." + decimals;
}

// A text split into its number and the run of letters at its end, which names the unit.
struct unit_split {
    std::string_view number;
    std::string_view suffix;
    std::optional<power_unit> unit; // the suffix's, when it names one
};

unit_split split_unit(std::string_view text) {
    if (!text.empty() && is_digit(text.back())) {
        return {text, {}, std::nullopt}; // a number alone, as most are given
    }
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r'))) {
        --end;
    }
    std::size_t letters = end;
    while (letters > 0 && is_letter(text[letters - 1])) {
        --letters;
    }
    unit_split out{text.substr(0, letters), text.substr(letters, end - letters), std::nullopt};
    using namespace std::string_view_literals;
    for (const auto& [name, u] :
         {std::pair{"w"sv, power_unit::w}, std::pair{"dbw"sv, power_unit::dbw},
          std::pair{"dbm"sv, power_unit::dbm}}) {
        if (same_letters(out.suffix, name)) {
            out.unit = u;
        }
    }
    return out;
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

std::string eirp_as_given(std::string_view text, power_unit unit) {
    const unit_split split = split_unit(text);
    unit = split.unit.value_or(unit);
    const std::string_view number = without_blanks(split.number);
    if (unit == power_unit::w || number.empty()) {
        return {};
    }
    return std::string(number) + " " + std::string(unit_name(unit));
}

std::optional<double> parse_eirp(std::string_view text, std::string* error, power_unit unit) {
    // The unit is the run of letters at the end; the number before it is read as a box is.
    const unit_split split = split_unit(text);
    const std::optional<double> x = parse_entry(split.number);
    if (split.unit) {
        unit = *split.unit;
    } else if (!split.suffix.empty() && x) {
        return fail(error, text, "has an unknown unit: give W, dBW or dBm");
    }
    if (unit == power_unit::w) {
        if (const auto readings = grouping_readings(split.number)) {
            return fail(error, text, "is ambiguous: " + *readings);
        }
    }
    if (!x) {
        return fail(error, text, "is not a number");
    }
    double watts = *x;
    if (unit == power_unit::dbw) {
        watts = kestrel::pow10(*x / 10.0);
    } else if (unit == power_unit::dbm) {
        watts = kestrel::pow10((*x - 30.0) / 10.0);
    } else if (watts < 0.0) {
        return fail(error, text, "is negative: an EIRP is at least 0 W");
    }
    if (!std::isfinite(watts)) {
        return fail(error, text, "is too large to compute with");
    }
    return watts;
}

} // namespace kestrel
