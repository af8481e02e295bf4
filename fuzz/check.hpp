// What a harness asserts: a failed check prints what differed and aborts, which libFuzzer
// keeps as a crash and the replayer reports as a failed test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            kestrel::fuzz::explain(__VA_ARGS__);                                                   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kestrel::fuzz {

inline void explain() {}

template <typename... Rest> void explain(const std::string& what, const Rest&... rest) {
    std::fprintf(stderr, "  %s\n", what.c_str());
    explain(rest...);
}

// Bytes as C-escaped text, for messages.
inline std::string escaped(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace kestrel::fuzz
