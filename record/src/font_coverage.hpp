// Which characters a font file maps, read from its character map without starting Qt: what
// a process that writes one record needs to know before it chooses the fonts it starts with.
#pragma once

#include <QString>
#include <vector>

namespace kestrel::record_paint {

// The characters of the Basic Multilingual Plane that the TrueType or OpenType file maps to
// a glyph, by code; empty when the file cannot be read or has no Unicode map.
std::vector<bool> mapped_characters(const QString& font_file);

} // namespace kestrel::record_paint
