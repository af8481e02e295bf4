#include "kestrel/record_pdf.hpp"

#include "category_panels.hpp"
#include "kestrel/picture_file.hpp"
#include "kestrel/safe_file.hpp"
#include "page_style.hpp"
#include "page_text.hpp"
#include "record_document.hpp"
#include "record_sections.hpp"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <functional>

namespace kestrel {

namespace paint = record_paint;

record_pictures read_record_pictures(const QString& folder) {
    record_pictures out;
    for (const char* name : paint::picture_files) {
        const QString file = QString::fromLatin1(name);
        QString problem;
        QImage image = read_picture_file(QDir(folder).filePath(file), problem);
        if (image.isNull()) {
            out.problems[file] = problem;
            continue;
        }
        if (image.hasAlphaChannel()) {
            // On paper, as on the window's page: over white.
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, image);
            image = flat;
        }
        out.images[file] = image;
    }
    return out;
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
    if (!author.isEmpty()) {
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>") + xml_escaped(author) +
             QStringLiteral("</rdf:li></rdf:Seq></dc:creator>\n");
    }
    x += QStringLiteral("<dc:language><rdf:Bag><rdf:li>en</rdf:li></rdf:Bag></dc:language>\n"
                        "</rdf:Description>\n");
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
    const qsizetype xref = pdf.lastIndexOf("\nxref\n0 ");
    const qsizetype start = pdf.lastIndexOf("\nstartxref\n");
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
    out += QByteArray::number(old_start + delta) + pdf.mid(number_end);
    return out;
}

QByteArray pdf_text(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

// What QPdfWriter does not write: the author, subject and keywords in the document's
// information, the same as in its XMP, and the language in its catalog; and the XMP's dates
// made the information's own, to the second.
QByteArray completed(QByteArray pdf, const QString& author, const QString& subject,
                     const QString& keywords, const QByteArray& xmp_date) {
    const QByteArray date_key("/CreationDate (D:");
    const qsizetype date = pdf.indexOf(date_key);
    if (date >= 0 && pdf.size() > date + date_key.size() + 15) {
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
    if (out.isEmpty()) {
        return pdf;
    }
    const QByteArray catalog("obj\n<<\n/Type /Catalog\n");
    const qsizetype at = out.lastIndexOf(catalog);
    QByteArray with_lang = inserted(out, at < 0 ? -1 : at + catalog.size(), "/Lang (en)\n");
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
    const paint::document_identity id{
        site.isEmpty() ? QStringLiteral("EIRP threshold assessment record")
                       : QStringLiteral("EIRP threshold assessment record: ") + site,
        paint::one_line(data.assessor),
        data.digest,
        data.timestamp,
        data.program_version,
        data.program_build,
        data.metadata,
        data.paper};
    return paint::pdf_document(
        id,
        [&](paint::sheet& s, double paper_height, const std::function<void()>& new_page) {
            paint::paint_record(s, data, pictures, paper_height, new_page);
        },
        undrawn);
}

QByteArray record_paint::pdf_document(const document_identity& data,
                                      const page_painter& paint_pages, QStringList& undrawn) {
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
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        paint::sheet s(painter, &writer);
        const std::function<void()> new_page = [&] { writer.newPage(); };
        paint_pages(s, letter ? paint::letter_height : paint::a4_height, new_page);
        painter.end();
        for (const auto& u : s.undrawn()) {
            undrawn << QStringLiteral("U+%1 in \u201C%2\u201D")
                           .arg(QString::number(static_cast<unsigned>(u.code), 16)
                                    .toUpper()
                                    .rightJustified(4, QLatin1Char('0')))
                           .arg(u.text.left(60));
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

bool write_record(const record_data& data, const QString& path, const record_pictures& pictures,
                  bool overwrite, QString& error) {
    return write_pdf(record_pdf(data, pictures), path, overwrite, error);
}

bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error) {
    return write_record(data, path, read_record_pictures(picture_dir), overwrite, error);
}

bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error, QStringList& undrawn) {
    return write_pdf(record_pdf(data, read_record_pictures(picture_dir), undrawn), path, overwrite,
                     error);
}

} // namespace kestrel
