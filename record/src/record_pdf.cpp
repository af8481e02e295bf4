/*
 * Makes the PDF of a record and writes it to disk. pdf_document has QPdfWriter paint into memory
 * with one-pixel images where the pictures go, then works on the finished bytes: with_objects puts
 * the encoded pictures and shared fonts in their places, and completed adds the document
 * information Qt leaves out. Both steps move the cross-reference offsets along with the bytes, so
 * the table stays right for the next one. Pictures are read and encoded once and kept in the state
 * behind record_pictures, which records painted with the same one share. An empty result of
 * pdf_document means failure, which write_pdf turns into an error text.
 */
#include "kestrel/record_pdf.hpp"

#include "category_panels.hpp"
#include "kestrel/picture_file.hpp"
#include "kestrel/safe_file.hpp"
#include "page_style.hpp"
#include "page_text.hpp"
#include "pdf_fonts.hpp"
#include "picture_encoding.hpp"
#include "record_document.hpp"
#include "record_sections.hpp"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QtGui/private/qpdf_p.h>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel {

namespace paint = record_paint;

// What the records of a run share. get() takes the mutex for the map of pictures; fonts() and
// wraps() hand out their pointers without it, and those are good only while this state lives.
struct record_pictures::shared {
    QString folder;
    paint::shared_fonts fonts;
    paint::wrap_memory wraps;
    std::mutex m;
    std::map<QString, std::unique_ptr<picture>> read; // by file name; a node never moves
};

record_pictures::record_pictures(const QString& folder) : shared_(std::make_shared<shared>()) {
    shared_->folder = folder;
}

const record_pictures::picture& record_pictures::get(const QString& file) const {
    static const picture none{
        QImage(), QStringLiteral("missing"), QByteArray(), QImage(), QSize(), QByteArray()};
    if (!shared_) {
        return none;
    }
    // Held while the picture is read and encoded: another record that wants it waits.
    const std::lock_guard lock(shared_->m);
    // The reference returned outlives the lock: each picture is on the heap, is filled before the
    // lock is released and is not changed by later calls.
    auto& entry = shared_->read[file];
    if (entry) {
        return *entry;
    }
    // Stored before anything is read, so a picture that fails stays in the map with its problem
    // and is not tried again for the next record.
    entry = std::make_unique<picture>();
    const QString path = QDir(shared_->folder).filePath(file);
    std::optional<QByteArray> bytes = read_picture_bytes(path, entry->problem);
    if (!bytes) {
        return *entry;
    }
    // The encoding made when the program was built, while the picture is the one it was
    // made from; anything else is encoded here.
    QString unused;
    // No encoding, or one that does not belong to these bytes, is no problem of the picture: the
    // message is dropped and the code below encodes it.
    if (const std::optional<QByteArray> made =
            read_picture_bytes(path + QLatin1String(paint::encoded_picture_suffix), unused)) {
        if (std::optional<paint::encoded_picture> encoded =
                paint::encoded_picture_in(*made, *bytes)) {
            paint::touch_jpeg_library(); // as encoding the picture here would have
            entry->size = encoded->size;
            entry->xobject = std::move(encoded->xobject);
            // The file's bytes are kept instead of an image, which saves decoding it here;
            // pixels() decodes them when asked. They are moved only now, after encoded_picture_in
            // has used them.
            entry->source = *std::move(bytes);
            entry->stand_in = QImage(1, 1, QImage::Format_RGB32);
            entry->stand_in.fill(Qt::white);
            return *entry;
        }
    }
    QImage image = read_bmp(*bytes);
    if (image.isNull()) {
        entry->problem = QStringLiteral("not a readable picture");
        return *entry;
    }
    image = paint::on_paper(std::move(image));
    entry->xobject = paint::image_xobject(image);
    entry->stand_in = QImage(1, 1, QImage::Format_RGB32);
    entry->stand_in.fill(Qt::white);
    entry->size = image.size();
    entry->image = image;
    return *entry;
}

// An image kept by get() is returned as it is; one taken from a ready encoding is decoded anew on
// every call. With neither, as after a failed read, the result is a null image.
QImage record_pictures::picture::pixels() const {
    return image.isNull() && !source.isEmpty() ? paint::on_paper(read_bmp(source)) : image;
}

record_paint::shared_fonts* record_pictures::fonts() const {
    return shared_ ? &shared_->fonts : nullptr;
}

record_paint::wrap_memory* record_pictures::wraps() const {
    return shared_ ? &shared_->wraps : nullptr;
}

record_pictures read_record_pictures(const QString& folder) {
    return record_pictures(folder);
}

namespace {

QString xml_escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The document's identification for an archive: PDF/A-1b, Dublin Core, the ID, and the
// record's inputs and results, which `kestrel-eirp --verify` reads back.
QByteArray xmp_packet(const paint::document_identity& d, const QString& title,
                      const QString& creator, const QString& subject, const QString& keywords,
                      const QString& created) {
    const QString& author = d.author;
    // Built from the digest and the timestamp alone, so painting the same record again gives the
    // same identifier. It serves as both DocumentID and InstanceID below.
    const QString id = QStringLiteral("uuid:kestrel-") + paint::text_of(d.digest) +
                       QLatin1Char('-') + paint::text_of(d.timestamp);
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
        "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
        "</rdf:Description>\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                        "<dc:format>application/pdf</dc:format>\n"
                        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
         xml_escaped(title) +
         QStringLiteral("</rdf:li></rdf:Alt></dc:title>\n"
                        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
         xml_escaped(subject) + QStringLiteral("</rdf:li></rdf:Alt></dc:description>\n");
    // Left out when empty, as completed() leaves out /Author, so that the two descriptions of the
    // document agree.
    if (!author.isEmpty()) {
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>") + xml_escaped(author) +
             QStringLiteral("</rdf:li></rdf:Seq></dc:creator>\n");
    }
    x += QStringLiteral("<dc:language><rdf:Bag><rdf:li>en</rdf:li></rdf:Bag></dc:language>\n"
                        "</rdf:Description>\n");
    // PDF/A-1 wants the XMP to say the same as the document information, where Qt names itself and
    // its version as the producer. A change to one of these texts has to reach both places.
    x += QStringLiteral(
             "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
             "<pdf:Producer>Qt " QT_VERSION_STR "</pdf:Producer>\n<pdf:Keywords>") +
         xml_escaped(keywords) + QStringLiteral("</pdf:Keywords>\n</rdf:Description>\n");
    x += QStringLiteral(
             "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
             "<xmp:CreatorTool>") +
         xml_escaped(creator) + QStringLiteral("</xmp:CreatorTool>\n<xmp:CreateDate>") + created +
         QStringLiteral("</xmp:CreateDate>\n<xmp:ModifyDate>") + created +
         QStringLiteral("</xmp:ModifyDate>\n<xmp:MetadataDate>") + created +
         QStringLiteral("</xmp:MetadataDate>\n</rdf:Description>\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" "
                        "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n<xmpMM:DocumentID>") +
         xml_escaped(id) + QStringLiteral("</xmpMM:DocumentID>\n<xmpMM:InstanceID>") +
         xml_escaped(id) + QStringLiteral("</xmpMM:InstanceID>\n</rdf:Description>\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" "
                        "xmlns:kestrel=\"https://kestrel.invalid/ns/record/1/\">\n"
                        "<kestrel:version>") +
         xml_escaped(paint::text_of(d.program_version)) +
         QStringLiteral("</kestrel:version>\n<kestrel:build>") +
         xml_escaped(paint::text_of(d.program_build)) +
         QStringLiteral("</kestrel:build>\n<kestrel:digest>") +
         xml_escaped(paint::text_of(d.digest)) +
         QStringLiteral("</kestrel:digest>\n<kestrel:record>") +
         xml_escaped(paint::text_of(d.metadata)) +
         QStringLiteral("</kestrel:record>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n");
    // Room to edit in place, as XMP asks.
    x += QString(2000, QLatin1Char(' ')) + QStringLiteral("\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

// `entry` inserted into a PDF at `at`, the cross-reference offsets behind it moved; empty when
// the file's layout is not the one QPdfWriter writes.
QByteArray inserted(const QByteArray& pdf, qsizetype at, const QByteArray& entry) {
    // The last match is taken, since the same bytes may occur earlier in a stream. Each pattern
    // begins with its line break: the table itself starts at xref + 1, its count at xref + 8, and
    // the number after "startxref" at start + 11.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n0 ");
    const qsizetype start = pdf.lastIndexOf("\nstartxref\n");
    // Also catches failed searches: an `at` of -1 is refused at once, and a missing table gives an
    // xref of -1, which is below any valid `at`.
    if (at <= 0 || xref < at || start < xref) {
        return {};
    }
    const auto delta = entry.size();
    QByteArray out = pdf.left(at) + entry + pdf.mid(at, xref + 1 - at);
    // "xref\n0 N\n" and N entries of 20 bytes: "oooooooooo ggggg n \n".
    const qsizetype count_at = xref + 8;
    const qsizetype count_end = pdf.indexOf('\n', count_at);
    bool ok = false;
    const int count = pdf.mid(count_at, count_end - count_at).trimmed().toInt(&ok);
    const qsizetype entries = count_end + 1;
    if (!ok || count < 1 || entries + (20LL * count) > start + 1) {
        return {};
    }
    out += pdf.mid(xref + 1, entries - xref - 1);
    for (int i = 0; i < count; ++i) {
        QByteArray line = pdf.mid(entries + (20LL * i), 20);
        const qlonglong offset = line.left(10).toLongLong(&ok);
        if (!ok || line.size() != 20) {
            return {};
        }
        // Only objects that begin behind the insertion move; the one that receives the entry began
        // before it and keeps its offset. With 11 bytes put in at 4000, 0000005000 becomes
        // 0000005011, still ten digits wide, as the entries have a fixed length. Free entries,
        // marked f, stay as they are.
        if (line.at(17) == 'n' && offset > at) {
            line.replace(0, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
        }
        out += line;
    }
    const qsizetype tail = entries + (20LL * count);
    out += pdf.mid(tail, start + 11 - tail);
    const qsizetype number_end = pdf.indexOf('\n', start + 11);
    const qlonglong old_start =
        pdf.mid(start + 11, number_end - start - 11).trimmed().toLongLong(&ok);
    if (!ok) {
        return {};
    }
    // The table lies behind the insertion, so its own position moves by the full length.
    out += QByteArray::number(old_start + delta) + pdf.mid(number_end);
    return out;
}

// A PDF with `objects` (number and body) in it: each replaces the object of its number, or is
// added before the cross-reference table when the file does not hold one; the table and the
// trailer follow. Empty when the file's layout is not the one QPdfWriter writes.
QByteArray with_objects(const QByteArray& pdf,
                        const std::vector<std::pair<int, QByteArray>>& objects) {
    const qsizetype xref = pdf.lastIndexOf("\nxref\n0 ");
    const qsizetype start = pdf.lastIndexOf("\nstartxref\n");
    if (xref < 0 || start < xref) {
        return {};
    }
    const qsizetype count_at = xref + 8;
    const qsizetype count_end = pdf.indexOf('\n', count_at);
    bool ok = false;
    const int count = pdf.mid(count_at, count_end - count_at).trimmed().toInt(&ok);
    const qsizetype entries = count_end + 1;
    const qsizetype trailer = entries + (20LL * count);
    // The trailer must follow the entries directly, so a table of several sections is refused
    // here.
    if (!ok || count < 1 || trailer > start + 1 || pdf.mid(trailer, 8) != "trailer\n") {
        return {};
    }
    std::vector<QByteArray> lines;
    std::vector<qlonglong> offsets;
    for (int i = 0; i < count; ++i) {
        lines.push_back(pdf.mid(entries + (20LL * i), 20));
        offsets.push_back(lines.back().left(10).toLongLong(&ok));
        if (!ok) {
            return {};
        }
    }
    // Replaced objects' spans in the file's order; the others go at the end.
    struct span {
        qsizetype from;
        qsizetype to;
        const QByteArray* body;
    };
    std::vector<span> spans;
    std::vector<const std::pair<int, QByteArray>*> added;
    for (const auto& object : objects) {
        const int number = object.first;
        if (number < 1) {
            return {};
        }
        const QByteArray head = QByteArray::number(number) + " 0 obj\n";
        // A number beyond the table, or one whose entry has no offset or does not lead to "N 0
        // obj", is treated as an object to add.
        const qsizetype from = number < count ? offsets[static_cast<std::size_t>(number)] : 0;
        if (from <= 0 || from >= xref || pdf.mid(from, head.size()) != head) {
            added.push_back(&object);
            continue;
        }
        const qsizetype end = pdf.indexOf("endobj\n", from);
        if (end < 0 || end > xref) {
            return {};
        }
        // The span is the body alone: the head and "endobj" stay in the file. Each new body
        // therefore has to bring its own last line break, as it does for the added objects below,
        // where "endobj" is put straight behind it.
        spans.push_back({from + head.size(), end, &object.second});
    }
    std::sort(spans.begin(), spans.end(),
              [](const span& x, const span& y) { return x.from < y.from; });
    QByteArray out;
    qsizetype copied = 0;
    // (end of a span in the old file, growth of the file up to it)
    std::vector<std::pair<qsizetype, qsizetype>> moves;
    qsizetype growth = 0;
    for (const span& x : spans) {
        // Two bodies for one object would give overlapping spans, which cannot both be put in.
        if (x.from < copied) {
            return {};
        }
        out += pdf.mid(copied, x.from - copied);
        out += *x.body;
        copied = x.to;
        // Growth adds up over the spans and can fall again: 200 bytes replaced by 5000 give 4800,
        // and 300 replaced by 100 after that leave 4600. An object between the two moves by 4800,
        // one behind both by 4600.
        growth += x.body->size() - (x.to - x.from);
        moves.emplace_back(x.to, growth);
    }
    out += pdf.mid(copied, xref + 1 - copied);
    const auto moved = [&](qlonglong at) {
        qsizetype by = 0;
        // The spans are in file order, so the last end at or before the offset holds the total. A
        // replaced object begins before its own span ends and moves only by the growth of those
        // ahead of it.
        for (const auto& [end, g] : moves) {
            by = at >= end ? g : by;
        }
        return at + by;
    };
    // Must run before objects are added: their offsets are taken from `out` and are final, and
    // `lines` may then be longer than `offsets`.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].at(17) == 'n' && offsets[i] > 0) {
            lines[i].replace(0, 10, QByteArray::number(moved(offsets[i])).rightJustified(10, '0'));
        }
    }
    for (const auto* object : added) {
        const auto at = static_cast<std::size_t>(object->first);
        if (lines.size() <= at) {
            // A number past the end lengthens the table: with 12 entries, object 14 makes it 15,
            // and 12 and 13 stand as free entries unless they are added too.
            lines.resize(at + 1, QByteArray("0000000000 65535 f \n"));
        }
        lines[at] = QByteArray::number(out.size()).rightJustified(10, '0') + " 00000 n \n";
        out += QByteArray::number(object->first) + " 0 obj\n" + object->second + "endobj\n";
    }
    const qsizetype new_xref = out.size();
    out += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(lines.size())) + '\n';
    for (const QByteArray& line : lines) {
        out += line;
    }
    // The trailer dictionary is kept but for /Size, which must be the number of entries in the
    // table and grows when objects lengthen it. Everything from "startxref" on is written anew.
    QByteArray tail = pdf.mid(trailer, start + 1 - trailer);
    const QByteArray size_key("/Size ");
    const qsizetype size_at = tail.indexOf(size_key);
    if (size_at < 0) {
        return {};
    }
    qsizetype size_end = size_at + size_key.size();
    while (size_end < tail.size() && tail.at(size_end) >= '0' && tail.at(size_end) <= '9') {
        ++size_end;
    }
    tail.replace(size_at + size_key.size(), size_end - size_at - size_key.size(),
                 QByteArray::number(static_cast<qsizetype>(lines.size())));
    return out + tail + "startxref\n" + QByteArray::number(new_xref) + "\n%%EOF\n";
}

// Reaches the PDF engine's own state, which QPdfWriter keeps to itself.
struct engine_access : QPaintEngine {
    static QPdfEnginePrivate* of(QPaintEngine* engine) {
        if (engine == nullptr || engine->type() != QPaintEngine::Pdf) {
            return nullptr;
        }
        // The type test above makes this cast valid. d_ptr is protected in QPaintEngine; naming it
        // through the derived class is allowed, and the member pointer this gives belongs to the
        // base, so it works on an engine that is no engine_access. QPdfEnginePrivate comes from a
        // private header, which Qt may change between versions.
        return static_cast<QPdfEnginePrivate*>((engine->*(&engine_access::d_ptr)).data());
    }
};

// The pictures of one document as encoded once for the run: a stand-in of one pixel is drawn
// in a picture's place, which the engine encodes in an instant and which is then replaced by
// the encoded picture. The engine's transform maps the unit square either way.
class reused_images final : public record_paint::encoded_images {
public:
    explicit reused_images(QPaintEngine* engine) : d_(engine_access::of(engine)) {}

    bool draw(QPainter& painter, const QRectF& target, const QImage& stand_in,
              const QByteArray& xobject) override {
        if (d_ == nullptr || d_->currentPage == nullptr) {
            return false;
        }
        const QList<uint>& shown = d_->currentPage->images;
        const qsizetype before = shown.size();
        painter.drawImage(target, stand_in);
        if (shown.size() == before + 1) {
            const auto object = static_cast<int>(shown.last());
            const bool known = std::any_of(objects_.begin(), objects_.end(),
                                           [&](const auto& o) { return o.first == object; });
            if (!known) {
                objects_.emplace_back(object, xobject);
            }
        }
        return true;
    }
    [[nodiscard]] const std::vector<std::pair<int, QByteArray>>& objects() const {
        return objects_;
    }

private:
    QPdfEnginePrivate* d_;
    std::vector<std::pair<int, QByteArray>> objects_;
};

// A PDF string as hexadecimal UTF-16 behind its byte order mark: "A)" becomes <FEFF00410029>.
// Parentheses and backslashes thus need no escaping, and a character beyond U+FFFF comes out as
// its two surrogates.
QByteArray pdf_text(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

// Where the document's catalog dictionary starts, inside its "N 0 obj\n<<\n/Type /Catalog\n";
// -1 when the file does not say.
qsizetype catalog_at(const QByteArray& pdf) {
    const qsizetype trailer = pdf.lastIndexOf("\ntrailer\n");
    const qsizetype xref = pdf.lastIndexOf("\nxref\n0 ");
    const qsizetype root = pdf.indexOf("/Root ", trailer);
    if (trailer < 0 || xref < 0 || xref > trailer || root < 0) {
        return -1;
    }
    const qsizetype number_end = pdf.indexOf(' ', root + 6);
    bool ok = false;
    const int number = pdf.mid(root + 6, number_end - root - 6).toInt(&ok);
    const qsizetype count_end = pdf.indexOf('\n', xref + 8);
    const int count = pdf.mid(xref + 8, count_end - xref - 8).trimmed().toInt();
    if (!ok || number < 1 || number >= count) {
        return -1;
    }
    // Entry N of the table is 20 * N bytes behind the first one and begins with the ten digits of
    // the offset. The object found there must prove to be the catalog before its place is used.
    const qlonglong offset = pdf.mid(count_end + 1 + (20LL * number), 10).toLongLong(&ok);
    const QByteArray head = QByteArray::number(number) + " 0 obj\n<<\n/Type /Catalog\n";
    if (!ok || offset <= 0 || pdf.mid(offset, head.size()) != head) {
        return -1;
    }
    return offset + head.size();
}

// What QPdfWriter does not write: the author, subject and keywords in the document's
// information, the same as in its XMP, and the language in its catalog; and the XMP's dates
// made the information's own, to the second.
QByteArray completed(QByteArray pdf, const QString& author, const QString& subject,
                     const QString& keywords, const QByteArray& xmp_date) {
    const QByteArray date_key("/CreationDate (D:");
    const qsizetype date = pdf.indexOf(date_key);
    if (date >= 0 && pdf.size() > date + date_key.size() + 15) {
        // Fourteen digits and a Z: YYYYMMDDHHMMSSZ becomes YYYY-MM-DDTHH:MM:SSZ. The two dates
        // were read from the clock at different moments and may differ by a second. The
        // replacement is made only at equal length, so that no offset in the file moves.
        const QByteArray d = pdf.mid(date + date_key.size(), 15);
        const QByteArray iso = d.mid(0, 4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2) + 'T' +
                               d.mid(8, 2) + ':' + d.mid(10, 2) + ':' + d.mid(12, 2) + 'Z';
        if (iso.size() == xmp_date.size() && d.endsWith('Z')) {
            pdf.replace(xmp_date, iso);
        }
    }
    QByteArray info;
    if (!author.isEmpty()) {
        info += "/Author " + pdf_text(author) + '\n';
    }
    info += "/Subject " + pdf_text(subject) + "\n/Keywords " + pdf_text(keywords) + '\n';
    QByteArray out = inserted(pdf, pdf.indexOf(date_key), info);
    // Without a creation date the search gives -1 and inserted() returns nothing; the file then
    // goes back without these entries rather than being lost.
    if (out.isEmpty()) {
        return pdf;
    }
    // The catalog where the trailer's /Root and the cross-reference table put it: a search
    // could meet the same bytes in a stream.
    const qsizetype at = catalog_at(out);
    QByteArray with_lang = inserted(out, at, "/Lang (en)\n");
    return with_lang.isEmpty() ? out : with_lang;
}

} // namespace

QByteArray record_pdf(const record_data& data, const record_pictures& pictures) {
    QStringList undrawn;
    return record_pdf(data, pictures, undrawn);
}

QByteArray record_pdf(const record_data& data, const record_pictures& pictures,
                      QStringList& undrawn) {
    const QString site = paint::one_line(data.site);
    const paint::document_identity id = paint::identity_of(
        site.isEmpty() ? QStringLiteral("EIRP threshold assessment record")
                       : QStringLiteral("EIRP threshold assessment record: ") + site,
        paint::one_line(data.assessor), data);
    return paint::pdf_document(
        id,
        [&](paint::sheet& s, double paper_height, const std::function<void()>& new_page) {
            paint::paint_record(s, data, pictures, paper_height, new_page);
        },
        pictures, undrawn);
}

QByteArray record_paint::pdf_document(const document_identity& data,
                                      const page_painter& paint_pages, const record_pictures& run,
                                      QStringList& undrawn) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString subject = QStringLiteral(
        "EIRP thresholds and verdicts under the ITU-T K.52 conservative approach with the "
        "ICNIRP limits");
    const QString keywords =
        QStringLiteral("EIRP; RF exposure; ITU-T K.52; ICNIRP; compliance; record ") +
        paint::text_of(data.digest);
    // In UTC, as QPdfWriter writes the information's date.
    const QByteArray xmp_date = QDateTime::currentDateTimeUtc()
                                    .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
                                    .toLatin1();
    // Filled while the engine lives and used after the block: the bytes are complete only once the
    // painter has ended.
    std::vector<std::pair<int, QByteArray>> reused;
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setResolution(static_cast<int>(paint::dpi));
        const bool letter = data.paper == paper_size::letter;
        writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QString& title = data.title;
        const QString creator =
            QStringLiteral("Kestrel ") + paint::one_line(data.program_version) +
            (data.program_build.empty()
                 ? QString()
                 : QStringLiteral(" (") + paint::text_of(data.program_build) + QLatin1Char(')'));
        writer.setTitle(title);
        writer.setCreator(creator);
        writer.setDocumentXmpMetadata(
            xmp_packet(data, title, creator, subject, keywords, QString::fromLatin1(xmp_date)));
        // The painter begins the document, so the version, resolution, page layout and metadata
        // have to be set before it, and the engine has a current page only after it.
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        reused_images images(painter.paintEngine());
        paint::sheet s(painter, &writer);
        s.set_images(&images);
        s.set_wraps(run.wraps());
        const std::function<void()> new_page = [&] { writer.newPage(); };
        paint_pages(s, letter ? paint::letter_height : paint::a4_height, new_page);
        // Has to come before painter.end(), in which the engine writes its fonts and the end of
        // the file.
        if (QPdfEnginePrivate* engine = engine_access::of(painter.paintEngine());
            engine != nullptr && run.fonts() != nullptr) {
            reused = run.fonts()->take(*engine);
        }
        painter.end();
        reused.insert(reused.end(), images.objects().begin(), images.objects().end());
        for (const auto& u : s.undrawn()) {
            // The code goes in first, as it holds only hexadecimal digits; the text comes last, so
            // that a percent sign and digit in it are not taken for a place to fill. Codes are
            // padded to at least four digits, such as U+00E9.
            undrawn << QStringLiteral("U+%1 in \u201C%2\u201D")
                           .arg(QString::number(static_cast<unsigned>(u.code), 16)
                                    .toUpper()
                                    .rightJustified(4, QLatin1Char('0')))
                           .arg(u.text.left(60));
        }
    }
    buffer.close();
    if (!reused.empty()) {
        bytes = with_objects(bytes, reused);
        if (bytes.isEmpty()) {
            return {}; // it would refer to fonts or pictures it does not hold
        }
    }
    return completed(bytes, data.author, subject, keywords, xmp_date);
}

QByteArray record_pdf(const record_data& data, const QString& picture_dir) {
    return record_pdf(data, read_record_pictures(picture_dir));
}

namespace {

// The painted document to `path`, whole or not at all.
bool write_pdf(const QByteArray& pdf, const QString& path, bool overwrite, QString& error) {
    if (pdf.isEmpty()) {
        error = path + QStringLiteral(": the record could not be painted");
        return false;
    }
    std::string reason;
    if (!write_file_safely(QFile::encodeName(path).toStdString(),
                           std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                           overwrite, reason)) {
        error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    return true;
}

} // namespace

// For several records with one set of pictures, which are then read and encoded once. The
// overloads that take a folder start a new set for their single record.
bool write_record(const record_data& data, const QString& path, const record_pictures& pictures,
                  bool overwrite, QString& error) {
    return write_pdf(record_pdf(data, pictures), path, overwrite, error);
}

bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error) {
    return write_record(data, path, read_record_pictures(picture_dir), overwrite, error);
}

// `undrawn` is filled while painting, so it may hold entries even when the writing fails and false
// is returned.
bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error, QStringList& undrawn) {
    return write_pdf(record_pdf(data, read_record_pictures(picture_dir), undrawn), path, overwrite,
                     error);
}

} // namespace kestrel
