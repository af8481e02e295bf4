#include "kestrel/display.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kestrel {
namespace {

constexpr int significant_digits = 15;
constexpr int fraction_digits = 2;
constexpr double rounding_limit = 1e16;

// The two-decimal rounding on the double itself: the product by 100 is rounded to double
// first, so 2.135 (213.49999999999997) goes down and 2.675 (267.5) goes to even.
double round_to_cents(double value) {
    if (!(std::fabs(value) < rounding_limit)) {
        return value;
    }
    return std::nearbyint(value * 100.0) / 100.0;
}

// Separators counted from the decimal separator leftwards: one after the first
// primary_group digits, then one every secondary_group digits.
void append_grouped(std::string& out, const char* digits, int count,
                    const number_conventions& conv) {
    const int primary = conv.primary_group;
    const int secondary = conv.secondary_group > 0 ? conv.secondary_group : primary;
    for (int i = 0; i < count; ++i) {
        const int right = count - i; // digits from here to the decimal separator
        if (i > 0 && primary > 0 &&
            (right == primary || (right > primary && (right - primary) % secondary == 0))) {
            out += conv.group_separator;
        }
        out += digits[i];
    }
}

} // namespace

std::string format_eirp(double value, const number_conventions& conv) {
    value = round_to_cents(value);
    if (std::isnan(value)) {
        return conv.nan_text;
    }
    if (std::isinf(value)) {
        return value > 0 ? conv.infinity_text : conv.negative_infinity_text;
    }

    // Correctly rounded to 15 significant digits: d.dddddddddddddde[+-]XX
    std::array<char, 32> sci{};
    const auto res = std::to_chars(sci.data(), sci.data() + sci.size(), std::fabs(value),
                                   std::chars_format::scientific, significant_digits - 1);
    std::array<char, significant_digits> digits{};
    digits[0] = sci[0];
    for (int i = 1; i < significant_digits; ++i) {
        digits[static_cast<std::size_t>(i)] = sci[static_cast<std::size_t>(i) + 1];
    }
    const char* p = sci.data() + significant_digits + 2; // past the digits, the point and 'e'
    const bool negative_exponent = *p++ == '-';
    int exponent = 0;
    for (; p < res.ptr; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (negative_exponent) {
        exponent = -exponent;
    }

    // Digits of weight 10^top down to 10^-2; digit i of the rendering has weight
    // 10^(exponent - i), and everything past the 15th is 0.
    const auto digit_of_weight = [&](int k) -> int {
        const int i = exponent - k;
        return (i >= 0 && i < significant_digits) ? digits[static_cast<std::size_t>(i)] - '0' : 0;
    };
    const int top = exponent > 0 ? exponent : 0;
    const int kept_count = top + 1 + fraction_digits; // at most 309 + 3
    std::array<char, 320> kept{};                     // kept[0] is a spare for a carry
    for (int k = top, j = 1; k >= -fraction_digits; --k, ++j) {
        kept[static_cast<std::size_t>(j)] = static_cast<char>('0' + digit_of_weight(k));
    }
    kept[0] = '0';
    // Half up on the decimal digits.
    if (digit_of_weight(-fraction_digits - 1) >= 5) {
        int j = kept_count;
        while (kept[static_cast<std::size_t>(j)] == '9') {
            kept[static_cast<std::size_t>(j)] = '0';
            --j;
        }
        ++kept[static_cast<std::size_t>(j)];
    }

    const char* int_digits = kept.data();
    int int_count = kept_count + 1 - fraction_digits;
    while (int_count > 1 && *int_digits == '0') {
        ++int_digits;
        --int_count;
    }
    int frac_count = fraction_digits;
    const char* frac_digits = kept.data() + kept_count + 1 - fraction_digits;
    while (frac_count > 0 && frac_digits[frac_count - 1] == '0') {
        --frac_count;
    }
    const bool zero = int_count == 1 && *int_digits == '0' && frac_count == 0;

    std::string out;
    out.reserve(32);
    if (value < 0 && !zero) {
        out += conv.minus_sign;
    }
    append_grouped(out, int_digits, int_count, conv);
    if (frac_count > 0) {
        out += conv.decimal_separator;
        out.append(frac_digits, static_cast<std::size_t>(frac_count));
    }
    return out;
}

} // namespace kestrel
