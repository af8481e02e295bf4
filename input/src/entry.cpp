#include "kestrel/entry.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kestrel {

std::string_view field_name(entry_field field) {
    switch (field) {
    case entry_field::freq:
        return "freq";
    case entry_field::h_txt:
        return "h_txt";
    case entry_field::h2_txt:
        return "h2_txt";
    case entry_field::a_txt:
        return "a_txt";
    case entry_field::d_txt:
        return "d_txt";
    case entry_field::Obw_txt:
        return "Obw_txt";
    case entry_field::Asl_txt:
        return "Asl_txt";
    case entry_field::Alpha_txt:
        return "Alpha_txt";
    }
    return {};
}

bool accept_entry_key(entry_field field, char16_t ch) {
    return (ch >= u'0' && ch <= u'9') || ch == u'\b' || ch == u',' || ch == u'.' ||
           (field == entry_field::Asl_txt && ch == u'-');
}

bool handle_entry_key(entry_field field, char16_t ch, const std::function<void()>& clear_results) {
    const bool handled = !accept_entry_key(field, ch);
    if (clear_results) {
        clear_results();
    }
    return handled;
}

namespace {

bool is_space(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

} // namespace

std::optional<double> parse_entry(std::string_view text) {
    const std::size_t n = text.size();
    const auto at = [&](std::size_t i) { return text[i] == ',' ? '.' : text[i]; };
    std::size_t i = 0;
    while (i < n && is_space(at(i))) {
        ++i;
    }
    bool negative = false;
    if (i < n && (at(i) == '+' || at(i) == '-')) {
        negative = at(i) == '-';
        ++i;
    }

    // The number as from_chars reads it (no '+', no white space). Where the first non-zero
    // digit stands is tracked for telling overflow from underflow.
    std::string number;
    number.reserve(n + 1);
    if (negative) {
        number += '-';
    }
    std::size_t digits = 0;
    bool point = false;
    bool nonzero = false;
    long long int_digits_after_lead = 0;
    long long zeros_after_point = 0;
    for (; i < n; ++i) {
        const char ch = at(i);
        if (is_digit(ch)) {
            ++digits;
            if (!nonzero && ch != '0') {
                nonzero = true;
            }
            if (nonzero && !point) {
                ++int_digits_after_lead;
            }
            if (!nonzero && point) {
                ++zeros_after_point;
            }
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += ch;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        number += 'e';
        ++i;
        bool exp_negative = false;
        if (i < n && (at(i) == '+' || at(i) == '-')) {
            exp_negative = at(i) == '-';
            number += at(i);
            ++i;
        }
        std::size_t exp_digits = 0;
        for (; i < n && is_digit(at(i)); ++i, ++exp_digits) {
            number += at(i);
            if (exponent < 1'000'000'000) {
                exponent = exponent * 10 + (at(i) - '0');
            }
        }
        if (exp_digits == 0) {
            return std::nullopt;
        }
        if (exp_negative) {
            exponent = -exponent;
        }
    }
    while (i < n && is_space(at(i))) {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    if (!nonzero) {
        return 0.0;
    }

    double value = 0.0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decimal exponent of the first non-zero digit, plus the written exponent.
        const long long lead =
            int_digits_after_lead > 0 ? int_digits_after_lead - 1 : -(zeros_after_point + 1);
        if (lead + exponent > 0) {
            return std::nullopt; // too large for any double
        }
        return 0.0;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value == 0.0 ? 0.0 : value;
}

} // namespace kestrel
