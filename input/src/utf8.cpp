/*
 * Decodes the sequence at the front of a text: the lead byte fixes the length, the second byte's
 * range and the first payload bits, and a loop checks and adds the rest. The returned length is at
 * least 1 even on failure, so a caller that advances by it reaches the end.
 */
#include "kestrel/utf8.hpp"

namespace kestrel {

// The second byte's range rules out overlong forms, surrogates and code points past
// U+10FFFF.
utf8_scan scan_utf8(std::string_view s) {
    constexpr char32_t replacement = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp = 0;
    if (b0 < 0x80) {
        return {1, true, b0};
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1FU;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
        cp = b0 & 0x0FU;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
        cp = b0 & 0x07U;
    } else {
        return {1, false, replacement};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) {
            return {i, false, replacement};
        }
        const unsigned char b = byte(i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
            // The offending byte is not counted, so the next scan starts on it: E2 82 41 gives
            // length 2, then 41 decodes as 'A'.
            return {i, false, replacement};
        }
        cp = (cp << 6U) | (b & 0x3FU);
    }
    return {length, true, cp};
}

} // namespace kestrel
