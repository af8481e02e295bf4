#include "json.hpp"

#include <charconv>
#include <cmath>

namespace kestrel::cli {
namespace {

// The bytes at the start of `s`: a well-formed UTF-8 sequence of `length` bytes, or else
// the longest start of one (at least one byte), which one replacement character stands for,
// as Unicode recommends. The second byte's range rules out overlong forms, surrogates and
// code points past U+10FFFF.
struct utf8_scan {
    std::size_t length;
    bool complete;
};

utf8_scan scan_utf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) {
            return {i, false};
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
            return {i, false};
        }
    }
    return {length, true};
}

} // namespace

std::string json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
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

void append_number(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
    } else {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    }
}

std::string json_number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    std::string out;
    append_number(out, value);
    return out;
}

} // namespace kestrel::cli
