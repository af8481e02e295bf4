/*
 * Turns doubles into the number texts a record prints, with the user's separators, signs and group
 * sizes. shortest and significant first set aside values without ordinary digits, then let
 * std::to_chars write a plain C text, which does not depend on the process's locale. Only then
 * does localise put in the user's marks, so a step that looks for '.' or 'e' must come before it.
 * Levels and heights are worked out here and then go through format_eirp.
 */
#include "record_numbers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace kestrel::record_numbers {
namespace {

// NaN is tested first, since it compares false with everything and would otherwise come out as
// minus infinity.
std::string special(double value, const number_conventions& conv) {
    if (std::isnan(value)) {
        return conv.nan_text;
    }
    return value > 0 ? conv.infinity_text : conv.negative_infinity_text;
}

void append_grouped(std::string& out, std::string_view digits, const number_conventions& conv) {
    const auto count = static_cast<int>(digits.size());
    const int primary = conv.primary_group;
    // Groups beyond the first may differ in size: with primary 3 and secondary 2, 12345678 becomes
    // 1,23,45,678. A primary of 0 turns grouping off, and its test must stay ahead of the
    // remainder, where secondary may then be 0 too.
    const int secondary = conv.secondary_group > 0 ? conv.secondary_group : primary;
    for (int i = 0; i < count; ++i) {
        const int right = count - i;
        if (i > 0 && primary > 0 &&
            (right == primary || (right > primary && (right - primary) % secondary == 0))) {
            out += conv.group_separator;
        }
        out += digits[static_cast<std::size_t>(i)];
    }
}

// A plain C rendering ("-1234.5", "1.25e-07") in the user's conventions; the exponent of
// the scientific form keeps its ASCII sign, and only a fixed form is grouped.
std::string localise(std::string_view c_text, const number_conventions& conv) {
    std::string out;
    if (!c_text.empty() && c_text.front() == '-') {
        out += conv.minus_sign;
        c_text.remove_prefix(1);
    }
    const std::size_t e = c_text.find('e');
    const std::string_view mantissa = c_text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::string_view integer = mantissa.substr(0, point);
    if (e == std::string_view::npos) {
        append_grouped(out, integer, conv);
    } else {
        out += integer;
    }
    if (point != std::string_view::npos) {
        out += conv.decimal_separator;
        out += mantissa.substr(point + 1);
    }
    if (e != std::string_view::npos) {
        out += c_text.substr(e);
    }
    return out;
}

void trim_fraction_zeros(std::string& text) {
    const std::size_t e = text.find('e');
    std::string exponent = e == std::string::npos ? std::string() : text.substr(e);
    std::string mantissa = text.substr(0, e);
    // Zeros go only behind a point: 100 keeps its own, while 2.000 becomes 2 and 1.50e-07 becomes
    // 1.5e-07.
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') {
            mantissa.pop_back();
        }
        if (mantissa.back() == '.') {
            mantissa.pop_back();
        }
    }
    text = mantissa + exponent;
}

} // namespace

std::string shortest(double value, const number_conventions& conv) {
    if (!std::isfinite(value)) {
        return special(value, conv);
    }
    if (value == 0) {
        return "0"; // a sign on zero means nothing for a power, a height or a ratio
    }
    // Positional notation where it stays readable; beyond, the exponent form.
    const double magnitude = std::fabs(value);
    const bool positional = magnitude >= 1e-5 && magnitude < 1e16;
    std::array<char, 64> buf{};
    const auto res = positional ? std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                                std::chars_format::fixed)
                                : std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                                std::chars_format::scientific);
    return localise(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())),
                    conv);
}

std::string significant(double value, int digits, const number_conventions& conv, bool keep_zeros) {
    if (!std::isfinite(value)) {
        return special(value, conv);
    }
    if (value == 0) {
        return "0";
    }
    std::array<char, 400> buf{};
    const double magnitude = std::fabs(value);
    std::to_chars_result res{};
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        // Digits behind the point: 0.01234 to 3 digits has exponent -2, so 3 - 1 + 2 = 4 decimals
        // give 0.0123.
        const int precision = std::max(0, digits - 1 - exponent);
        res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                            precision);
    } else {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                            std::chars_format::scientific, digits - 1);
    }
    std::string text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    if (!keep_zeros) {
        trim_fraction_zeros(text);
    }
    return localise(text, conv);
}

std::string dbm(double watts, const number_conventions& conv) {
    // NaN would fail both comparisons below and reach the logarithm, so it goes first. 20 W gives
    // 13.01 + 30 = 43.01 dBm.
    if (std::isnan(watts)) {
        return conv.nan_text + " dBm";
    }
    if (watts < 0) {
        return "no level in dBm (negative power)";
    }
    if (watts == 0) {
        return conv.negative_infinity_text + " dBm";
    }
    return format_eirp((10.0 * std::log10(watts)) + 30.0, conv) + " dBm";
}

std::string height_up(double metres, const number_conventions& conv) {
    // Below 1e13 m the count of centimetres stays under 1e15, where a double still holds each
    // whole number exactly.
    if (!std::isfinite(metres) || std::fabs(metres) >= 1e13) {
        return shortest(metres, conv) + " m";
    }
    // Rounded to the nearest centimetre, then raised only if that fell below: 2.341 gives 2.34,
    // then 2.35. The ceiling of metres * 100 would turn 1.1, whose product is just above 110, into
    // 1.11.
    double cents = std::nearbyint(metres * 100.0) / 100.0;
    if (cents < metres) {
        cents = (std::nearbyint(metres * 100.0) + 1.0) / 100.0;
    }
    return format_eirp(cents, conv) + " m";
}

} // namespace kestrel::record_numbers
