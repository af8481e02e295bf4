// format_eirp against a rendering of its documented rules built another way: printf's
// digits, decimal rounding on the text, grouping from the right.
#include "check.hpp"
#include "kestrel/display.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using kestrel::number_conventions;

std::array<number_conventions, 5> conventions() {
    number_conventions en;
    number_conventions de;
    de.decimal_separator = ",";
    de.group_separator = ".";
    number_conventions fr;
    fr.decimal_separator = ",";
    fr.group_separator = "\u202F";
    fr.minus_sign = "\u2212";
    number_conventions in; // lakh grouping
    in.secondary_group = 2;
    number_conventions plain;
    plain.primary_group = 0;
    plain.nan_text = "nan";
    return {en, de, fr, in, plain};
}

// Adds one unit in the last place of a string of digits; true when it carried out of it.
bool increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

std::string reference(double value, const number_conventions& conv) {
    if (std::fabs(value) < 1e16) {
        value = std::nearbyint(value * 100.0) / 100.0; // cents, ties to even, on the double
    }
    if (std::isnan(value)) {
        return conv.nan_text;
    }
    if (std::isinf(value)) {
        return value > 0 ? conv.infinity_text : conv.negative_infinity_text;
    }
    // Fifteen significant digits, then the exact decimal they stand for.
    char sci[64];
    std::snprintf(sci, sizeof sci, "%.14e", std::fabs(value));
    std::string digits = std::string(1, sci[0]) + std::string(sci + 2, 14);
    const int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        digits.resize(std::max<std::size_t>(digits.size(), static_cast<std::size_t>(exponent) + 1),
                      '0');
        whole = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
        fraction = digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    // Two decimals, half up.
    std::string kept = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5' && increment(kept)) {
        kept.insert(0, "1");
    }
    whole = kept.substr(0, kept.size() - 2);
    fraction = kept.substr(kept.size() - 2);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    // Separators inserted from the right of the whole part.
    std::string grouped;
    int since = 0;
    int group = conv.primary_group;
    for (std::size_t i = whole.size(); i-- > 0;) {
        if (group > 0 && since == group) {
            grouped.insert(0, conv.group_separator);
            since = 0;
            group = conv.secondary_group > 0 ? conv.secondary_group : conv.primary_group;
        }
        grouped.insert(grouped.begin(), whole[i]);
        ++since;
    }
    const bool zero = whole.find_first_not_of('0') == std::string::npos && fraction.empty();
    std::string out = value < 0 && !zero ? conv.minus_sign : "";
    out += grouped;
    if (!fraction.empty()) {
        out += conv.decimal_separator + fraction;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<number_conventions, 5> all = conventions();
    if (size < sizeof(double)) {
        return 0;
    }
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const number_conventions& conv = all[size > sizeof value ? data[sizeof value] % all.size() : 0];
    const std::string got = kestrel::format_eirp(value, conv);
    const std::string want = reference(value, conv);
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.17g", value);
    FUZZ_CHECK(got == want, std::string("value ") + shown, "got  " + got, "want " + want);
    return 0;
}
