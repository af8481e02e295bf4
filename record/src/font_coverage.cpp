/*
 * Finds a font file's character map and marks the codes up to U+FFFF that lead to a glyph other
 * than 0. mapped_characters() walks the table directory and offers the Unicode subtables for a
 * choice, and one of the two format readers then fills the result. All reads go through the
 * bounds-checked bytes class, and a failure at any stage gives an empty vector.
 */
#include "font_coverage.hpp"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace kestrel::record_paint {
namespace {

// Big-endian reads that give 0 past the end, so that a damaged file cannot be read beyond.
class bytes {
public:
    bytes(const uchar* data, qint64 size) : data_(data), size_(size) {}
    [[nodiscard]] uint u16(qint64 at) const {
        return at < 0 || at + 2 > size_ ? 0U : qFromBigEndian<quint16>(data_ + at);
    }
    [[nodiscard]] uint u32(qint64 at) const {
        return at < 0 || at + 4 > size_ ? 0U : qFromBigEndian<quint32>(data_ + at);
    }
    [[nodiscard]] qint64 size() const { return size_; }

private:
    const uchar* data_;
    qint64 size_;
};

// Characters looked at, at most: a map whose ranges overlap past this is not a face's, and
// reading it whole could take minutes.
constexpr qint64 most_looked_at = qint64{1} << 20U;

// Each group is 12 bytes: first code, last code and the first one's glyph. The size check comes
// before the loop, so the number of groups cannot exceed what the file holds.
bool read_format12(const bytes& b, qint64 at, std::vector<bool>& out) {
    const uint groups = b.u32(at + 12);
    if (b.size() < at + 16 + (12 * qint64{groups})) {
        return false;
    }
    qint64 looked_at = 0;
    for (uint i = 0; i < groups; ++i) {
        const qint64 group = at + 16 + (12 * qint64{i});
        const uint first = b.u32(group);
        // Cutting the range at 0xFFFF keeps c inside the 0x10000 entries of out and lets the loop
        // end.
        const uint last = std::min<uint>(b.u32(group + 4), 0xFFFF);
        const uint start = b.u32(group + 8);
        for (uint c = first; c <= last && first <= 0xFFFF; ++c) {
            out[c] = out[c] || start + (c - first) != 0;
        }
        // An empty group counts as one, so that groups without characters use up the limit too.
        looked_at += first <= last ? last - first + 1 : 1;
        if (looked_at > most_looked_at) {
            return false;
        }
    }
    return true;
}

// Format 4 keeps four parallel arrays of 16-bit values, one entry for each segment. The stored
// count is doubled, and one unused word lies between the end codes and the start codes, hence the
// extra 2.
bool read_format4(const bytes& b, qint64 at, std::vector<bool>& out) {
    const uint segments = b.u16(at + 6) / 2;
    const qint64 ends = at + 14;
    const qint64 starts = ends + (2 * qint64{segments}) + 2;
    const qint64 deltas = starts + (2 * qint64{segments});
    const qint64 ranges = deltas + (2 * qint64{segments});
    if (b.size() < ranges + (2 * qint64{segments})) {
        return false;
    }
    qint64 looked_at = 0;
    for (uint s = 0; s < segments; ++s) {
        const uint last = b.u16(ends + (2 * qint64{s}));
        const uint first = b.u16(starts + (2 * qint64{s}));
        const uint delta = b.u16(deltas + (2 * qint64{s}));
        const uint range = b.u16(ranges + (2 * qint64{s}));
        for (uint c = first; c <= last && first <= last; ++c) {
            uint g = 0;
            if (range == 0) {
                // The sum wraps at 16 bits, which is how a delta lowers a code: 0x41 with delta
                // 0xFFC3 gives glyph 4.
                g = (c + delta) & 0xFFFFU;
            } else {
                // The range offset counts from its own entry in the array, with two bytes for each
                // code after the first. A 0 found there means no glyph and must not have the delta
                // added.
                g = b.u16(ranges + (2 * qint64{s}) + range + (2 * qint64{c - first}));
                g = g == 0 ? 0 : (g + delta) & 0xFFFFU;
            }
            out[c] = out[c] || g != 0;
        }
        looked_at += first <= last ? last - first + 1 : 1;
        if (looked_at > most_looked_at) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<bool> mapped_characters(const QString& font_file) {
    QFile file(font_file);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 size = file.size();
    // The bytes are views of this mapping, so file has to stay open until the map is read.
    const uchar* data = file.map(0, size);
    if (data == nullptr) {
        return {};
    }
    const bytes b(data, size);
    // The table directory, then the character map's subtables: a full Unicode map before
    // the Basic Multilingual Plane's, as the font engine takes them.
    const uint tables = b.u16(4);
    qint64 cmap = -1;
    for (uint i = 0; i < tables; ++i) {
        const qint64 record = 12 + (16 * qint64{i});
        if (b.u32(record) == 0x636D6170U) { // "cmap"
            cmap = b.u32(record + 8);
        }
    }
    if (cmap < 0) {
        return {};
    }
    const uint subtables = b.u16(cmap + 2);
    unicode_subtables chosen;
    for (uint i = 0; i < subtables; ++i) {
        const qint64 record = cmap + 4 + (8 * qint64{i});
        // Subtable offsets count from the start of the character map, not of the file.
        const qint64 at = cmap + b.u32(record + 4);
        chosen.offer(b.u16(record), b.u16(record + 2), b.u16(at), at);
    }
    std::vector<bool> out(0x10000, false);
    // If a full map is chosen but cannot be read, the smaller one is not tried in its place.
    const bool read = chosen.full >= 0 ? read_format12(b, chosen.full, out)
                                       : chosen.bmp >= 0 && read_format4(b, chosen.bmp, out);
    return read ? out : std::vector<bool>();
}

} // namespace kestrel::record_paint
