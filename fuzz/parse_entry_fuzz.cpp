// parse_entry against strtod on the same text, read by the rules the boxes document:
// optional spaces, a sign, digits with one '.' or ',' as the point, an exponent.
#include "check.hpp"
#include "kestrel/entry.hpp"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The range covers tab, LF, vertical tab, form feed and CR, whatever the locale.
bool space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text with ',' as '.', trimmed, when it is a number by the rules; nothing otherwise.
std::optional<std::string> normalised(const std::string& text) {
    // The unread text is [i, n). For text of spaces alone the two meet, and the digit count of 0
    // refuses it.
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && space(text[i])) {
        ++i;
    }
    while (n > i && space(text[n - 1])) {
        --n;
    }
    std::string out;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        out += text[i++];
    }
    int digits = 0;
    bool point = false;
    // A second point stops the loop and is refused at the end as left-over text, so "1,5" becomes
    // "1.5" but "1.2.3" is no number.
    for (; i < n; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if ((text[i] == '.' || text[i] == ',') && !point) {
            point = true;
        } else {
            break;
        }
        out += text[i] == ',' ? '.' : text[i];
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        out += text[i++];
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            out += text[i++];
        }
        int exp_digits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exp_digits) {
            out += text[i];
        }
        // "1e" is refused outright, where strtod would read the 1 and stop.
        if (exp_digits == 0) {
            return std::nullopt;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // strtod takes its decimal point from the locale, and normalised always writes '.'.
    std::setlocale(LC_NUMERIC, "C");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> got = kestrel::parse_entry(text);
    const std::optional<std::string> number = normalised(text);
    if (!number) {
        FUZZ_CHECK(!got, "text " + kestrel::fuzz::escaped(text) + " is no number, read as " +
                             std::to_string(got.value_or(0)));
        return 0;
    }
    double want = std::strtod(number->c_str(), nullptr);
    // normalised lets no spelled-out infinity through, so an infinite result means overflow, as
    // for "1e999".
    if (std::isinf(want)) {
        FUZZ_CHECK(!got, "text " + kestrel::fuzz::escaped(text) + " is too large to read");
        return 0;
    }
    // -0.0 equals 0.0, so this drops the sign strtod gives "-0"; the bytewise comparison below
    // would otherwise tell the two zeros apart.
    if (want == 0.0) {
        want = 0.0; // a zero is always +0
    }
    FUZZ_CHECK(got.has_value(), "text " + kestrel::fuzz::escaped(text) + " refused");
    // Comparing the bytes demands the very same double, with no tolerance for rounding.
    FUZZ_CHECK(std::memcmp(&*got, &want, sizeof want) == 0, "text " + kestrel::fuzz::escaped(text),
               "got " + std::to_string(*got), "want " + std::to_string(want));
    return 0;
}
