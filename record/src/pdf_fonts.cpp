/*
 * Takes TrueType fonts out of Qt's PDF engine and makes their PDF objects here, so that documents
 * of one run can share font programs already built. take() looks up the face of each font, loads
 * its tables on first use, finds or builds a program for the glyphs used and returns the objects,
 * numbered by the engine. Faces and programs are kept between calls under a mutex. A font that
 * cannot be handled this way stays in the engine's own list.
 */
#include "pdf_fonts.hpp"

#include "font_coverage.hpp"

#include <QtEndian>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qfontsubset_p.h>
#include <QtGui/private/qpdf_p.h>
#include <algorithm>
#include <cmath>

namespace kestrel::record_paint {
namespace {

// Packs a table's name as it is stored in the file, first letter highest: "head" gives 0x68656164.
// The fifth char is the literal's closing zero.
constexpr uint tag(const char (&t)[5]) {
    return (uint(uchar(t[0])) << 24U) | (uint(uchar(t[1])) << 16U) | (uint(uchar(t[2])) << 8U) |
           uint(uchar(t[3]));
}

// Big-endian reads that give 0 past the end, so that a damaged table cannot be read beyond.
uint u16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) {
        return 0;
    }
    return qFromBigEndian<quint16>(b.constData() + at);
}
uint u32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) {
        return 0;
    }
    return qFromBigEndian<quint32>(b.constData() + at);
}
// Writes in place without a bounds check: the caller makes sure that two bytes exist at that
// position. data() detaches a shared array first, so changing a copy of a table leaves the
// original as it was.
void put16(QByteArray& b, qsizetype at, uint v) {
    qToBigEndian<quint16>(static_cast<quint16>(v), b.data() + at);
}
void put32(QByteArray& b, qsizetype at, uint v) {
    qToBigEndian<quint32>(v, b.data() + at);
}
void append16(QByteArray& b, uint v) {
    b.append(static_cast<char>((v >> 8U) & 0xFFU)).append(static_cast<char>(v & 0xFFU));
}
void append32(QByteArray& b, uint v) {
    append16(b, v >> 16U);
    append16(b, v & 0xFFFFU);
}

// The sum of the big-endian 32-bit words, wrapping on overflow, with the last word filled up with
// zeros: the bytes 00 00 00 01 02 give 0x02000001.
uint checksum(const QByteArray& table) {
    uint sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        uint word = 0;
        for (qsizetype i = 0; i < 4; ++i) {
            word = (word << 8U) | (at + i < table.size() ? uint(uchar(table.at(at + i))) : 0U);
        }
        sum += word;
    }
    return sum;
}

QByteArray hex4(uint v) {
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

// PDF numbers have no exponent, hence the fixed format. Zeros are cut only while a point is left:
// 250.500000 becomes 250.5, and 100.000000 becomes 100 and not 1.
QByteArray number(double v) {
    QByteArray text = QByteArray::number(v, 'f', 6);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) {
        text.chop(1);
    }
    return text;
}

// The length counts the data alone, without the line break before endstream.
QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<<\n" + dictionary + "/Length " + QByteArray::number(data.size()) + "\n>>\nstream\n" +
           data + "\nendstream\n";
}

} // namespace

// The tables and derived values of one font face. Once load() has succeeded, metrics lies between
// 1 and glyphs, and unicode and in_base have one entry for each glyph; the other methods rely on
// this.
struct shared_fonts::face {
    bool usable = false;
    QByteArray head, hhea, maxp, hmtx, loca, glyf, os2, name;
    uint glyphs = 0;
    uint metrics = 0;
    uint units_per_em = 0;
    bool long_loca = false;
    // Per glyph: the character the text tools read it back as, which is the one the engine
    // would name: the lowest of the Basic Multilingual Plane that maps to it, from U+0001.
    std::vector<char16_t> unicode;
    QByteArray base_name;
    QByteArray descriptor; // all but the name, the program and the character set
    // Printable ASCII's glyphs, in every program of the face, so that most records share one.
    std::vector<bool> in_base;
    // A program, deflated, its size before, and the six capitals its name starts with.
    struct program {
        QByteArray data;
        qsizetype size = 0;
        QByteArray prefix;
    };
    // By the glyphs a record needs beyond the base: its program holds only its own glyphs,
    // so that a record's bytes owe nothing to the other records of the run.
    std::map<std::vector<uint>, program> programs;

    [[nodiscard]] QByteArray glyph(uint g) const {
        if (g >= glyphs) {
            return {};
        }
        // The short form stores offsets halved: entries 100 and 150 mean bytes 200 to 300. The
        // next glyph's entry is the end of this one, and two equal entries mean a glyph without an
        // outline, such as a space.
        const uint from = long_loca ? u32(loca, 4 * qsizetype{g}) : 2 * u16(loca, 2 * qsizetype{g});
        const uint to =
            long_loca ? u32(loca, 4 * qsizetype{g + 1}) : 2 * u16(loca, 2 * qsizetype{g + 1});
        if (to <= from || to > glyf.size()) {
            return {};
        }
        return glyf.mid(from, to - from);
    }

    [[nodiscard]] uint advance(uint g) const {
        // Glyphs beyond the full metrics share the last advance: with 3 metrics, glyph 7 reads
        // entry 2.
        return u16(hmtx, 4 * qsizetype{std::min(g, metrics - 1)});
    }

    bool load(QFontEngine& fe);
    void read_unicode(const QByteArray& cmap);
    [[nodiscard]] program build(std::vector<bool> in_program) const;
};

// Copies the tables and checks them once, so that later steps can index without asking again.
// False leaves the face to the engine.
bool shared_fonts::face::load(QFontEngine& fe) {
    head = fe.getSfntTable(tag("head"));
    hhea = fe.getSfntTable(tag("hhea"));
    maxp = fe.getSfntTable(tag("maxp"));
    hmtx = fe.getSfntTable(tag("hmtx"));
    loca = fe.getSfntTable(tag("loca"));
    glyf = fe.getSfntTable(tag("glyf"));
    os2 = fe.getSfntTable(tag("OS/2"));
    name = fe.getSfntTable(tag("name"));
    // A face as large as those of the East Asian scripts stays with the engine, rather than
    // held whole for the rest of the run.
    constexpr qsizetype largest = qsizetype{4} << 20U;
    // The sizes reach just past the last field read or changed in each table. A face without glyf
    // has no TrueType outlines, which build() needs.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty() ||
        glyf.size() > largest) {
        return false;
    }
    glyphs = u16(maxp, 4);
    metrics = u16(hhea, 34);
    units_per_em = u16(head, 18);
    long_loca = u16(head, 50) == 1;
    // A full metric takes 4 bytes and each remaining glyph 2, so 10 glyphs with 4 metrics need 28.
    // loca needs one entry more than there are glyphs, because glyph() reads the end from the next
    // one.
    if (glyphs == 0 || metrics == 0 || metrics > glyphs || units_per_em == 0 ||
        hmtx.size() < 4 * qsizetype{metrics} + 2 * qsizetype{glyphs - metrics} ||
        loca.size() < (long_loca ? 4 : 2) * qsizetype{glyphs + 1}) {
        return false;
    }
    // Needs glyphs set, as it sizes its result by it; an empty result means that the map cannot be
    // used.
    read_unicode(fe.getSfntTable(tag("cmap")));
    if (unicode.empty()) {
        return false;
    }
    const QFontEngine::Properties p = fe.properties();
    base_name = p.postscriptName;
    base_name.replace(' ', '_');
    // The name is written into the PDF without escapes, so a name with a character that would need
    // one rules the face out.
    if (base_name.isEmpty() || std::any_of(base_name.begin(), base_name.end(), [](char c) {
            return c <= ' ' || c > '~' || QByteArray("()<>[]{}/%#").contains(c);
        })) {
        return false;
    }
    // PDF measures fonts in thousandths of the em: with an em of 2048, a height of 1024 becomes
    // 500.
    const double scale = 1000.0 / p.emSquare.toReal();
    const QRectF box = p.boundingBox;
    // Qt's y grows downwards and PDF's upwards: a box at y -900 with height 1100 gets the bottom
    // -200 and the top 900.
    descriptor = "/Flags 4\n/FontBBox [" + number(box.x() * scale) + ' ' +
                 number(-(box.y() + box.height()) * scale) + ' ' +
                 number((box.x() + box.width()) * scale) + ' ' + number(-box.y() * scale) +
                 "]\n/ItalicAngle " + number(p.italicAngle.toReal()) + "\n/Ascent " +
                 number(p.ascent.toReal() * scale) + "\n/Descent " +
                 number(-p.descent.toReal() * scale) + "\n/CapHeight " +
                 number(p.capHeight.toReal() * scale) + "\n/StemV " +
                 number(p.lineWidth.toReal() * scale) + '\n';
    in_base.assign(glyphs, false);
    for (uint g = 1; g < glyphs; ++g) {
        // Starts at 0x09 because the space glyph carries the tab's code when the font has no tab
        // of its own. Glyph 0 is left out here and added by build().
        in_base[g] = unicode[g] >= 0x09 && unicode[g] <= 0x7E;
    }
    return true;
}

// The Unicode map the font engine uses (the full one before the Basic Multilingual Plane's),
// read backwards. A face with a symbol map, which the engine also searches, is left to it.
void shared_fonts::face::read_unicode(const QByteArray& cmap) {
    const uint tables = u16(cmap, 2);
    unicode_subtables chosen;
    for (uint i = 0; i < tables; ++i) {
        const qsizetype record = 4 + (8 * qsizetype{i});
        const uint platform = u16(cmap, record);
        const uint encoding = u16(cmap, record + 2);
        if (platform == 3 && encoding == 0) {
            // Each early return leaves unicode empty, which load() takes as a refusal.
            return;
        }
        const qsizetype at = u32(cmap, record + 4);
        chosen.offer(platform, encoding, u16(cmap, at), at);
    }
    const auto full = static_cast<qsizetype>(chosen.full);
    const auto bmp = static_cast<qsizetype>(chosen.bmp);
    std::vector<char16_t> out(glyphs, 0);
    // Keeps the lowest code for a glyph: if U+002D and U+00AD share one, it reads back as U+002D.
    // Glyph numbers beyond the face are ignored.
    const auto note = [&](uint c, uint g) {
        if (c >= 1 && c <= 0xFFFF && g < glyphs && (out[g] == 0 || c < out[g])) {
            out[g] = static_cast<char16_t>(c);
        }
    };
    // 0 stands for no space glyph found, as glyph 0 is the missing glyph.
    uint space = 0;
    std::vector<bool> mapped(0x10000, false);
    if (full >= 0) {
        const uint groups = u32(cmap, full + 12);
        if (cmap.size() < full + 16 + (12 * qsizetype{groups})) {
            return;
        }
        for (uint i = 0; i < groups; ++i) {
            const qsizetype at = full + 16 + (12 * qsizetype{i});
            const uint first = u32(cmap, at);
            // The cut at 0xFFFF also bounds the index into mapped.
            const uint last = std::min<uint>(u32(cmap, at + 4), 0xFFFF);
            const uint start = u32(cmap, at + 8);
            for (uint c = first; c <= last && first <= 0xFFFF; ++c) {
                const uint g = start + (c - first);
                if (g != 0) {
                    note(c, g);
                    mapped[c] = true;
                    space = c == 0x20 ? g : space;
                }
            }
        }
    } else if (bmp >= 0) {
        // The count is stored doubled, and the 2 added to starts skips the unused word after the
        // end codes.
        const uint segments = u16(cmap, bmp + 6) / 2;
        const qsizetype ends = bmp + 14;
        const qsizetype starts = ends + (2 * qsizetype{segments}) + 2;
        const qsizetype deltas = starts + (2 * qsizetype{segments});
        const qsizetype ranges = deltas + (2 * qsizetype{segments});
        if (cmap.size() < ranges + (2 * qsizetype{segments})) {
            return;
        }
        for (uint s = 0; s < segments; ++s) {
            const uint last = u16(cmap, ends + (2 * qsizetype{s}));
            const uint first = u16(cmap, starts + (2 * qsizetype{s}));
            const uint delta = u16(cmap, deltas + (2 * qsizetype{s}));
            const uint range = u16(cmap, ranges + (2 * qsizetype{s}));
            for (uint c = first; c <= last && first <= last; ++c) {
                uint g = 0;
                if (range == 0) {
                    g = (c + delta) & 0xFFFFU;
                } else {
                    // The offset counts from the segment's own entry in ranges. Reading past the
                    // table gives 0, thus no glyph.
                    const qsizetype at =
                        ranges + (2 * qsizetype{s}) + range + (2 * qsizetype{c - first});
                    g = u16(cmap, at);
                    g = g == 0 ? 0 : (g + delta) & 0xFFFFU;
                }
                if (g != 0) {
                    note(c, g);
                    mapped[c] = true;
                    space = c == 0x20 ? g : space;
                }
            }
        }
    } else {
        return;
    }
    // The engine draws a tab and a no-break space the font lacks with its space.
    for (const uint c : {0x09U, 0xA0U}) {
        if (!mapped[c] && space != 0) {
            // Has to follow the whole map, since it asks what stayed unmapped. For the tab, note()
            // replaces the space's 0x20 by the lower 0x09.
            note(c, space);
        }
    }
    unicode = std::move(out);
}

// The glyphs wanted, and those they are made of, by their own numbers in a font that keeps
// only them, without the hinting instructions that QPdfWriter's own programs lack too.
shared_fonts::face::program shared_fonts::face::build(std::vector<bool> in_program) const {
    // Glyph 0, the missing glyph, belongs in every font.
    in_program[0] = true;
    // Composite glyphs: their parts too.
    std::vector<uint> pending;
    for (uint g = 0; g < glyphs; ++g) {
        if (in_program[g]) {
            pending.push_back(g);
        }
    }
    // A part is marked before it is pushed, so each glyph is visited once and composites that name
    // each other cannot loop for ever.
    while (!pending.empty()) {
        const QByteArray data = glyph(pending.back());
        pending.pop_back();
        // A negative contour count marks a composite; simple and empty glyphs have no parts to
        // follow.
        if (data.size() < 10 || static_cast<qint16>(u16(data, 0)) >= 0) {
            continue;
        }
        for (qsizetype at = 10; at + 4 <= data.size();) {
            const uint flags = u16(data, at);
            const uint part = u16(data, at + 2);
            if (part < glyphs && !in_program[part]) {
                in_program[part] = true;
                pending.push_back(part);
            }
            // A part's record is 4 bytes of flags and glyph number, then 4 or 2 bytes of
            // placement, then 0, 2, 4 or 8 bytes of scaling. Flags 0x29 give 4 + 4 + 2 = 10. Flag
            // 0x20 says that another part follows.
            at += 4 + ((flags & 0x1U) != 0 ? 4 : 2) +
                  ((flags & 0x8U) != 0    ? 2
                   : (flags & 0x40U) != 0 ? 4
                   : (flags & 0x80U) != 0 ? 8
                                          : 0);
            if ((flags & 0x20U) == 0) {
                break;
            }
        }
    }
    uint count = 0;
    for (uint g = 0; g < glyphs; ++g) {
        // Glyphs keep their numbers, so the font reaches up to the highest one wanted: 0, 3 and 36
        // make a count of 37, with empty glyphs between.
        count = in_program[g] ? g + 1 : count;
    }
    QByteArray new_glyf;
    QByteArray new_loca;
    for (uint g = 0; g < count; ++g) {
        // Written for skipped glyphs too: theirs equals the next offset, which marks them as
        // empty.
        append32(new_loca, static_cast<uint>(new_glyf.size()));
        if (!in_program[g]) {
            continue;
        }
        QByteArray data = glyph(g);
        if (data.size() >= 10) {
            const int contours = static_cast<qint16>(u16(data, 0));
            if (contours >= 0) {
                // After the 10-byte header and 2 bytes for each contour come the length of the
                // instructions and the instructions. With 2 contours and 30 bytes of them, at is
                // 14 and rest 46; a length of zero takes the place of bytes 14 to 45.
                const qsizetype at = 10 + (2 * qsizetype{contours});
                const qsizetype rest = at + 2 + u16(data, at);
                if (rest <= data.size()) {
                    data = data.left(at) + QByteArray(2, '\0') + data.mid(rest);
                }
            } else {
                qsizetype at = 10;
                while (at + 4 <= data.size()) {
                    const uint flags = u16(data, at);
                    const qsizetype next = at + 4 + ((flags & 0x1U) != 0 ? 4 : 2) +
                                           ((flags & 0x8U) != 0    ? 2
                                            : (flags & 0x40U) != 0 ? 4
                                            : (flags & 0x80U) != 0 ? 8
                                                                   : 0);
                    // Instructions of a composite follow its last part. Clearing that part's flag
                    // 0x100 and cutting behind it drops them; the parts before it are only stepped
                    // over.
                    if ((flags & 0x20U) == 0 && next <= data.size()) {
                        put16(data, at, flags & ~0x100U);
                        data.truncate(next);
                        break;
                    }
                    at = next;
                }
            }
        }
        new_glyf += data;
        while (new_glyf.size() % 4 != 0) {
            new_glyf += '\0';
        }
    }
    // One entry more than the glyphs, to give the last one its end.
    append32(new_loca, static_cast<uint>(new_glyf.size()));
    const uint kept_metrics = std::min(metrics, count);
    QByteArray new_hmtx = hmtx.left(4 * qsizetype{kept_metrics});
    // Glyphs past the full metrics have only a 2-byte side bearing, stored behind all full entries
    // of the old table. With 1 metric and a count of 3, the bearings at bytes 4 and 6 are copied.
    for (uint g = kept_metrics; g < count; ++g) {
        new_hmtx += hmtx.mid((4 * qsizetype{metrics}) + (2 * qsizetype{g - metrics}), 2);
    }
    QByteArray new_head = head;
    // The checksum field must be zero while sums are taken; its value is put in at the end. The 1
    // at byte 50 announces the 32-bit offsets of new_loca, whatever form the face had.
    put32(new_head, 8, 0);
    put16(new_head, 50, 1);
    QByteArray new_hhea = hhea;
    put16(new_hhea, 34, kept_metrics);
    QByteArray new_maxp = maxp;
    put16(new_maxp, 4, count);
    // In the order of their tags, as a font's directory lists them.
    std::vector<std::pair<uint, const QByteArray*>> tables{
        {tag("glyf"), &new_glyf}, {tag("head"), &new_head}, {tag("hhea"), &new_hhea},
        {tag("hmtx"), &new_hmtx}, {tag("loca"), &new_loca}, {tag("maxp"), &new_maxp}};
    if (!os2.isEmpty()) {
        tables.emplace_back(tag("OS/2"), &os2);
    }
    if (!name.isEmpty()) {
        tables.emplace_back(tag("name"), &name);
    }
    std::sort(tables.begin(), tables.end());
    const auto n = static_cast<uint>(tables.size());
    uint power = 1;
    uint log = 0;
    // Finds the largest power of two not above n for the directory's search fields: 6 tables give
    // power 4 and log 2, and so the values 64, 2 and 32.
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    QByteArray font;
    append32(font, 0x00010000U);
    append16(font, n);
    append16(font, power * 16);
    append16(font, log);
    append16(font, (n * 16) - (power * 16));
    qsizetype offset = 12 + (16 * qsizetype{n});
    qsizetype head_at = 0;
    for (const auto& [t, data] : tables) {
        append32(font, t);
        append32(font, checksum(*data));
        append32(font, static_cast<uint>(offset));
        append32(font, static_cast<uint>(data->size()));
        head_at = t == tag("head") ? offset : head_at;
        // The directory holds the true length, but the next table starts at a multiple of four: 13
        // bytes take up 16. The loop that appends the tables must pad the same way, or the offsets
        // would be wrong.
        offset += (data->size() + 3) & ~qsizetype{3};
    }
    for (const auto& entry : tables) {
        font += *entry.second;
        while (font.size() % 4 != 0) {
            font += '\0';
        }
    }
    // Chosen so that the words of the finished font add up to 0xB1B0AFBA. It comes before the
    // compression and the hash, which both need the final bytes.
    put32(font, head_at + 8, 0xB1B0AFBAU - checksum(font));
    program out;
    out.size = font.size();
    out.data = qCompress(font, 9).mid(4); // zlib's stream, without qCompress's length
    // Six capitals from the program's bytes (FNV-1a), the same in every run.
    quint32 hash = 2166136261U;
    for (const char c : font) {
        hash = (hash ^ uchar(c)) * 16777619U;
    }
    // Each turn takes the remainder as a letter and divides: a hash of 27 would give BBAAAA.
    for (int i = 0; i < 6; ++i, hash /= 26) {
        out.prefix += static_cast<char>('A' + (hash % 26));
    }
    return out;
}

// Defined here, where face is a complete type, as destroying the faces requires.
shared_fonts::shared_fonts() = default;
shared_fonts::~shared_fonts() = default;

// Each font is either replaced, which adds seven objects and erases it from the engine's list, or
// stepped over and left there. The caller has to write the returned objects under their numbers.
std::vector<pdf_object> shared_fonts::take(QPdfEnginePrivate& engine) {
    std::vector<pdf_object> objects;
    for (auto it = engine.fonts.begin(); it != engine.fonts.end();) {
        QFontSubset* subset = it.value();
        QFontEngine* fe = subset->fontEngine;
        const QFontEngine::FaceId id = fe->faceId();
        // Without a file name there is no lasting key for the face, and a font without glyphs or
        // not to be embedded needs no program.
        if (subset->noEmbed || id.filename.isEmpty() || subset->glyph_indices.isEmpty()) {
            ++it;
            continue;
        }
        const QByteArray key = id.filename + '\n' + QByteArray::number(id.index) + '\n' + id.uuid;
        // Held to the end of this font's turn, because f and built refer to entries that another
        // thread could otherwise clear.
        const std::lock_guard lock(m_);
        auto& f = faces_[key];
        // A face that failed keeps its entry, so that it is not loaded again for every document.
        if (!f) {
            f = std::make_unique<face>();
            f->usable = f->load(*fe);
            if (!f->usable) {
                *f = face(); // only that it is not usable
            }
        }
        const QList<uint>& used = subset->glyph_indices;
        // A glyph without a character could not be read back as text, so one such glyph leaves the
        // whole font to the engine. The test against glyphs comes first and guards the index.
        const bool all_named = std::all_of(used.begin(), used.end(), [&](uint g) {
            return g < f->glyphs && (g == 0 || f->unicode[g] != 0);
        });
        if (!f->usable || !all_named) {
            ++it;
            continue;
        }
        std::vector<uint> beyond;
        for (const uint g : used) {
            if (g != 0 && !f->in_base[g]) {
                beyond.push_back(g);
            }
        }
        // Sorted, so that the same glyphs met in another order find the same program.
        std::sort(beyond.begin(), beyond.end());
        auto known = f->programs.find(beyond);
        if (known == f->programs.end()) {
            constexpr std::size_t most = 64; // programs kept for a face
            if (f->programs.size() >= most) {
                f->programs.clear();
            }
            std::vector<bool> in_program = f->in_base;
            for (const uint g : beyond) {
                in_program[g] = true;
            }
            known = f->programs.emplace(beyond, f->build(std::move(in_program))).first;
        }
        const face::program& built = known->second;
        // The font keeps the number the engine gave it, by which pages refer to it; the six other
        // objects get new ones.
        const auto type0 = static_cast<int>(subset->object_id);
        const auto cid = static_cast<int>(engine.requestObject());
        const auto descriptor = static_cast<int>(engine.requestObject());
        const auto program = static_cast<int>(engine.requestObject());
        const auto to_unicode = static_cast<int>(engine.requestObject());
        const auto cid_set = static_cast<int>(engine.requestObject());
        const auto gid_map = static_cast<int>(engine.requestObject());
        const auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };
        objects.emplace_back(type0, "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + f->base_name +
                                        "\n/DescendantFonts [" + ref(cid) + "]\n/ToUnicode " +
                                        ref(to_unicode) + "\n/Encoding /Identity-H\n>>\n");
        // The place of a glyph in used is its code in the page's text, so widths, map and the
        // character table all follow that order. An advance of 1139 in an em of 2048 becomes 556.
        QByteArray widths = "/W [0 [";
        QByteArray map;
        for (const uint g : used) {
            widths +=
                QByteArray::number(std::lround(f->advance(g) * 1000.0 / f->units_per_em)) + ' ';
            // Leads from a code to the glyph's number in the program: glyphs 0, 36 and 68 give
            // 0000 0024 0044.
            append16(map, g);
        }
        widths.chop(1);
        widths += "]]\n";
        objects.emplace_back(
            cid, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + f->base_name +
                     "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                     "/Supplement 0 >>\n/FontDescriptor " +
                     ref(descriptor) + "\n/CIDToGIDMap " + ref(gid_map) + '\n' + widths + ">>\n");
        objects.emplace_back(descriptor, "<<\n/Type /FontDescriptor\n/FontName /" + built.prefix +
                                             '+' + f->base_name + '\n' + f->descriptor +
                                             "/FontFile2 " + ref(program) + "\n/CIDSet " +
                                             ref(cid_set) + "\n>>\n");
        objects.emplace_back(program, stream("/Length1 " + QByteArray::number(built.size) +
                                                 "\n/Filter /FlateDecode\n",
                                             built.data));
        // One range of 256 codes at most, a hundred ranges to a block.
        QByteArray ranges;
        int in_block = 0;
        QByteArray block;
        const auto n = static_cast<uint>(used.size());
        for (uint from = 0; from < n;) {
            // A range may not cross a change of the code's high byte: 300 codes make 0 to 255 and
            // 256 to 299.
            const uint to = std::min(n, (from | 0xFFU) + 1) - 1;
            block += '<' + hex4(from) + "> <" + hex4(to) + "> [";
            for (uint c = from; c <= to; ++c) {
                block += '<' + hex4(used[c] == 0 ? 0 : f->unicode[used[c]]) + '>';
            }
            block += "]\n";
            from = to + 1;
            // The number of ranges stands before them, so a block is held back until it is full or
            // the codes end.
            if (++in_block == 100 || from >= n) {
                ranges += QByteArray::number(in_block) + " beginbfrange\n" + block + "endbfrange\n";
                block.clear();
                in_block = 0;
            }
        }
        objects.emplace_back(
            to_unicode,
            stream({}, "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
                           ranges +
                           "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend"));
        QByteArray set((n + 7) / 8, '\0');
        for (uint c = 0; c < n; ++c) {
            // One bit for each code, the highest bit first: 10 codes give the bytes FF C0.
            set[c / 8] = static_cast<char>(uchar(set.at(c / 8)) | (0x80U >> (c % 8)));
        }
        objects.emplace_back(cid_set, stream({}, set));
        objects.emplace_back(gid_map, stream({}, map));
        // used refers into the subset, so this comes after its last use. Erasing the entry keeps
        // the engine from embedding the font as well.
        delete subset;
        it = engine.fonts.erase(it);
    }
    return objects;
}

} // namespace kestrel::record_paint
