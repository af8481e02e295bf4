// json_string on any bytes: valid UTF-8 JSON, and well-formed text comes back unchanged.
#include "check.hpp"
#include "json.hpp"

#include <cstdint>
#include <string>

namespace {

// The code point at s[i], advancing i; -1 for anything that is not well-formed UTF-8.
long decode(const std::string& s, std::size_t& i) {
    // Needs i < s.size(). The lead byte is consumed even when the answer is -1, so a caller's loop
    // moves on.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) {
        return lead;
    }
    // The number of continuation bytes to follow; a stray continuation byte, 0x80 to 0xBF, gets
    // -1.
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || lead > 0xF7) {
        return -1;
    }
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 more bytes. For C3 A9
    // that is 3, then 3 << 6 | 0x29 = 0xE9.
    long cp = lead & (0x3F >> more);
    const long least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    for (; more > 0; --more) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            return -1;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 for 0, values past the Unicode range and surrogates.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return -1;
    }
    return cp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string json = kestrel::cli::json_string(text);
    FUZZ_CHECK(json.size() >= 2 && json.front() == '"' && json.back() == '"', "not a string");
    bool well_formed = true;
    for (std::size_t i = 0; i < text.size() && well_formed;) {
        well_formed = decode(text, i) >= 0;
    }
    // Read the JSON back: escapes undone, every character checked.
    std::string back;
    // The bound leaves out the closing quote and keeps json[i + 1] within the string.
    for (std::size_t i = 1; i + 1 < json.size();) {
        const char c = json[i];
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, "raw control character");
        FUZZ_CHECK(c != '"', "raw quote inside the string");
        if (c == '\\') {
            const char e = json[i + 1];
            if (e == 'u') {
                back += static_cast<char>(std::stoi(json.substr(i + 2, 4), nullptr, 16));
                i += 6;
            } else {
                FUZZ_CHECK(e == '"' || e == '\\', "escape " + std::string(1, e));
                back += e;
                i += 2;
            }
            continue;
        }
        // decode moves i past the character, so from to i spans its raw bytes.
        const std::size_t from = i;
        FUZZ_CHECK(decode(json, i) >= 0, "ill-formed UTF-8 in " + kestrel::fuzz::escaped(json));
        back.append(json, from, i - from);
    }
    // Ill-formed input need not come back the same; for it only the validity of the output is
    // checked.
    if (well_formed) {
        FUZZ_CHECK(back == text, "changed: " + kestrel::fuzz::escaped(text));
    }
    return 0;
}
