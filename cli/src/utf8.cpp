/*
 * Measures the one UTF-8 sequence at the start of a byte string: the lead byte fixes the length
 * and the second byte's range, and a loop checks the bytes that follow, stopping at the first that
 * does not fit.
 */
#include "utf8.hpp"

namespace kestrel::cli {

// The second byte's range rules out overlong forms, surrogates and code points past
// U+10FFFF.
utf8_scan scan_utf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 < 0x80) {
        return {1, true};
    }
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
        // Text that ends inside a sequence reports the bytes it has: E2 82 gives {2, false}.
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

} // namespace kestrel::cli
