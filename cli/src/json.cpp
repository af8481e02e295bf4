/*
 * Turns text and doubles into JSON tokens that can be put into the output as they are. Both
 * functions return a complete value, quotes included for a string, and keep no state; commas,
 * braces and keys are left to the caller.
 */
#include "json.hpp"

#include "kestrel/utf8.hpp"

#include <charconv>
#include <cmath>

namespace kestrel::cli {

std::string json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
            ++i;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
            ++i;
        } else if (byte < 0x80) {
            out += ch;
            ++i;
        } else {
            // The scan sees the rest of the text and reports how many bytes belong together. The
            // loop advances by that length, so it relies on at least 1 for a text that is not
            // empty.
            const utf8_scan seq = scan_utf8(text.substr(i));
            if (seq.complete) {
                out.append(text.substr(i, seq.length));
            } else {
                out += "\xEF\xBF\xBD"; // bytes that are not UTF-8 never reach the JSON raw
            }
            i += seq.length;
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) {
        return "null";
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room. to_chars ignores the locale, which keeps the
    // decimal mark a point.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating NUL; the end pointer gives the length.
    return {buf, res.ptr};
}

} // namespace kestrel::cli
