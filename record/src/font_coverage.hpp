// Which characters a font file maps, read from its character map without starting Qt: what
// a process that writes one record needs to know before it chooses the fonts it starts with.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace kestrel::record_paint {

// The characters of the Basic Multilingual Plane that the TrueType or OpenType file maps to
// a glyph, by code; empty when the file cannot be read or has no Unicode map.
std::vector<bool> mapped_characters(const QString& font_file);

// Of a character map's subtables, the Unicode ones the font engine reads: the first full map
// (format 12), else the first of the Basic Multilingual Plane (format 4). Offered each
// subtable in order; an offset stays -1 while no such subtable was offered.
struct unicode_subtables {
    std::int64_t full = -1;
    std::int64_t bmp = -1;

    void offer(unsigned platform, unsigned encoding, unsigned format, std::int64_t at) {
        const bool is_unicode =
            platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (is_unicode && format == 12 && full < 0) {
            full = at;
        } else if (is_unicode && format == 4 && bmp < 0) {
            bmp = at;
        }
    }
};

} // namespace kestrel::record_paint
