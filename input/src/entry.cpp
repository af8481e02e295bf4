#include "kestrel/entry.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

bool same_letters(std::string_view text, std::string_view lower_name) {
    return text.size() == lower_name.size() &&
           std::equal(text.begin(), text.end(), lower_name.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
           });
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

bool is_space(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}
bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Powers of ten that are exact doubles, as far as a plain decimal's 15 digits reach.
constexpr double exact_powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The 1 to 8 bytes of a text in a word, the first in the lowest byte and zeros above the
// last, read without touching a byte outside the text (two overlapping loads).
std::uint64_t load_short(const char* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return lo | (std::uint64_t{hi} << (8 * (n - 4)));
    }
    const auto byte = [p](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// Up to eight digits and at most one point after an optional sign, as most numbers are
// typed, read a word at a time: a loop's exit on every field's own length was the row's
// costliest mispredicted branch. Nothing for any other text, which the loops below read.
[[gnu::always_inline]] inline std::optional<double> parse_short_decimal(std::string_view text) {
    if constexpr (std::endian::native != std::endian::little) {
        return std::nullopt;
    }
    const char* p = text.data();
    std::size_t n = text.size();
    const bool negative = n > 0 && p[0] == '-';
    if (n > 0 && (p[0] == '-' || p[0] == '+')) {
        ++p;
        --n;
    }
    if (n == 0 || n > 8) {
        return std::nullopt;
    }
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t tops = ones * 0x80;
    const std::uint64_t w = load_short(p, n);
    if ((w & tops) != 0) {
        return std::nullopt; // not ASCII
    }
    const std::uint64_t in_text =
        (n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1) & tops;
    // Below 0x80 no byte carries: + 0x50 sets a byte's top bit from '0' up, + 0x46 past '9'.
    const std::uint64_t others = in_text & ~((w + ones * 0x50) & ~(w + ones * 0x46));
    std::uint64_t v = w & (ones * 0x0F);
    std::size_t count = n; // of digits
    std::size_t fraction = 0;
    if (others != 0) { // one point, and a digit: its byte taken out, the digits after it moved down
        const auto at = static_cast<unsigned>(std::countr_zero(others)) & ~7U;
        if ((others & (others - 1)) != 0 || (p[at / 8] != '.' && p[at / 8] != ',') || n == 1) {
            return std::nullopt;
        }
        const std::uint64_t below = (std::uint64_t{1} << at) - 1;
        v = (v & below) | ((v >> 8) & ~below);
        --count;
        fraction = count - at / 8;
    }
    // Leading zeros in the low bytes, then pairs, fours and all eight digits combined.
    v <<= 8 * (8 - count);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    const double value = static_cast<double>(v) / exact_powers[fraction];
    return negative && value != 0.0 ? -value : value;
}

// Plain decimals of at most 15 digits, the way numbers are typed: the mantissa and a power
// of ten are both exact doubles, so one IEEE division rounds correctly. Nothing when the
// text needs the general path (exponent, long mantissa) or is not a number at all.
[[gnu::always_inline]] inline std::optional<double> parse_plain_decimal(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && is_space(*p)) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The digits before the point, then after it, each in a tight loop; more than 15 in all
    // (leading zeros too) take the general path, which rounds them the same way.
    std::uint64_t mantissa = 0;
    const auto digit_run = [&p, end, &mantissa] {
        const char* const from = p;
        for (; p < end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            mantissa = mantissa * 10 + digit;
        }
        return p - from;
    };
    auto digits = digit_run();
    std::ptrdiff_t fraction = 0;
    if (p < end && (*p == '.' || *p == ',')) {
        ++p;
        fraction = digit_run();
        digits += fraction;
    }
    while (p < end && is_space(*p)) {
        ++p;
    }
    if (p != end || digits == 0 || digits > 15) {
        return std::nullopt;
    }
    const double value = static_cast<double>(mantissa) / exact_powers[fraction];
    return negative && value != 0.0 ? -value : value;
}

// Where the parts of a number lie in a text that is one; nothing when it is not.
struct number_text {
    std::size_t sign_at;
    std::size_t mantissa_at;
    std::size_t mantissa_end;
    std::size_t number_end;
    bool comma;   // the point is written ','
    bool nonzero; // some mantissa digit is not 0
    long long exponent;
};

// Reads an exponent after 'e' or 'E' at `i`; false when its digits are missing.
bool scan_exponent(std::string_view text, std::size_t& i, long long& exponent) {
    const std::size_t n = text.size();
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t digits = 0;
    for (; i < n && is_digit(text[i]); ++i, ++digits) {
        if (exponent < 1'000'000'000) {
            exponent = exponent * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        exponent = -exponent;
    }
    return digits > 0;
}

std::optional<number_text> scan_number(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && is_space(text[i])) {
        ++i;
    }
    number_text t{i, 0, 0, 0, false, false, 0};
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    t.mantissa_at = i;
    // Digits with at most one point; ',' is a point too.
    std::size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char ch = text[i];
        if (is_digit(ch)) {
            ++digits;
            t.nonzero = t.nonzero || ch != '0';
        } else if ((ch == '.' || ch == ',') && !point) {
            point = true;
            t.comma = ch == ',';
        } else {
            break;
        }
    }
    t.mantissa_end = i;
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E') && !scan_exponent(text, i, t.exponent)) {
        return std::nullopt;
    }
    t.number_end = i;
    while (i < n && is_space(text[i])) {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    return t;
}

// A number too large or too small for a double: the decimal exponent of the first non-zero
// digit, plus the written exponent, tells which. Nothing for too large, 0 for too small.
std::optional<double> out_of_range(std::string_view text, const number_text& t) {
    long long int_run = 0; // digits from the first non-zero one to the point
    long long zeros = 0;   // zeros after the point before the first non-zero digit
    bool after_point = false;
    for (std::size_t k = t.mantissa_at; k < t.mantissa_end; ++k) {
        const char ch = text[k];
        if (ch == '.' || ch == ',') {
            if (int_run > 0) {
                break;
            }
            after_point = true;
        } else if (!after_point) {
            int_run += (int_run > 0 || ch != '0') ? 1 : 0;
        } else if (ch == '0') {
            ++zeros;
        } else {
            break;
        }
    }
    const long long lead = int_run > 0 ? int_run - 1 : -(zeros + 1);
    if (lead + t.exponent > 0) {
        return std::nullopt;
    }
    return 0.0;
}

// Every text that is not a plain decimal: exponents, long mantissas, what is not a number.
// Out of line, so that a plain decimal pays nothing for its buffers.
[[gnu::noinline]] std::optional<double> parse_general(std::string_view text) {
    const std::optional<number_text> t = scan_number(text);
    if (!t) {
        return std::nullopt;
    }
    if (!t->nonzero) {
        return 0.0;
    }

    // from_chars takes no '+' and no ','; only then is a copy made.
    const bool minus = text[t->sign_at] == '-';
    std::string_view number = text.substr(t->mantissa_at, t->number_end - t->mantissa_at);
    char small[64]; // NOLINT: filled before use
    std::string large;
    if (t->comma || minus) {
        const std::size_t size = number.size() + (minus ? 1 : 0);
        char* out = small;
        if (size > sizeof small) {
            large.resize(size);
            out = large.data();
        }
        std::size_t k = 0;
        if (minus) {
            out[k++] = '-';
        }
        for (const char ch : number) {
            out[k++] = ch == ',' ? '.' : ch;
        }
        number = std::string_view(out, size);
    }

    double value = 0.0;
    const char* last = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        return out_of_range(text, *t);
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value == 0.0 ? 0.0 : value;
}

} // namespace

std::optional<double> parse_entry(std::string_view text) {
    if (auto value = parse_short_decimal(text)) {
        return value;
    }
    if (auto value = parse_plain_decimal(text)) {
        return value;
    }
    return parse_general(text);
}

} // namespace kestrel
