#include "kestrel/record_names.hpp"

#include "kestrel/utf8.hpp"

#include <string_view>

namespace kestrel {
namespace {

bool fits_in_a_name(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false; // C0, DEL and C1 controls
    }
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return false; // separators and what Windows and its file systems refuse
    default:
        break;
    }
    // Line and paragraph separators, the marks that would show a name's letters in another
    // order than they are stored, and the invisible format characters that could make two
    // names look the same.
    return !(c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
             c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
             (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
             (c >= 0xE0000 && c <= 0xE007F));
}

// A leading dot hides a file, and a leading dash reads as an option to the commands given
// the name; Windows drops trailing dots and spaces.
bool dropped_at_the_start(char c) {
    return c == ' ' || c == '.' || c == '-';
}

std::string_view without_trailing_dots(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

std::string record_stem(std::string_view site) {
    std::string safe;
    safe.reserve(site.size());
    bool pending = false; // characters a name cannot hold since the last one kept
    for (std::size_t i = 0; i < site.size();) {
        const utf8_scan seq = scan_utf8(site.substr(i));
        const std::string_view bytes = site.substr(i, seq.length);
        i += seq.length;
        if (!seq.complete || !fits_in_a_name(seq.code_point)) {
            pending = !safe.empty(); // at the start they go without a trace
            continue;
        }
        if (safe.empty() && bytes.size() == 1 && dropped_at_the_start(bytes[0])) {
            continue;
        }
        if (pending) {
            safe += '_';
            pending = false;
        }
        if (bytes == "." && safe.back() == '.') {
            continue; // never ".."
        }
        safe.append(bytes);
    }
    std::string_view stem = without_trailing_dots(safe);
    if (stem.size() > record_stem_cap) {
        std::size_t cut = record_stem_cap;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0U) == 0x80U) {
            --cut; // between two characters
        }
        stem = without_trailing_dots(stem.substr(0, cut));
    }
    return std::string(stem);
}

std::string record_names::take(std::string_view site, std::size_t row) {
    std::string stem = record_stem(site);
    if (stem.empty()) {
        stem = "row-" + std::to_string(row);
    }
    std::string key = folded(stem);
    if (taken_.insert(key).second) {
        return stem + ".pdf";
    }
    unsigned& next = suffix_.try_emplace(key, 2U).first->second;
    for (;; ++next) {
        std::string suffix(1, '-');
        suffix += std::to_string(next);
        if (taken_.insert(key + suffix).second) {
            ++next;
            return stem + suffix + ".pdf";
        }
    }
}

} // namespace kestrel
