#include "kestrel/record_pdf.hpp"

#include "category_panels.hpp"
#include "kestrel/picture_file.hpp"
#include "page_style.hpp"
#include "page_text.hpp"
#include "record_file.hpp"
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
QByteArray xmp_packet(const record_data& d, const QString& title, const QString& creator,
                      const QString& subject, const QString& keywords, const QString& created) {
    const QString author = paint::one_line(d.assessor);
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

} // namespace

QByteArray record_pdf(const record_data& data, const record_pictures& pictures) {
    QStringList undrawn;
    return record_pdf(data, pictures, undrawn);
}

QByteArray record_pdf(const record_data& data, const record_pictures& pictures,
                      QStringList& undrawn) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setResolution(static_cast<int>(paint::dpi));
        const bool letter = data.paper == paper_size::letter;
        writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QString site = paint::one_line(data.site);
        const QString title = site.isEmpty()
                                  ? QStringLiteral("EIRP threshold assessment record")
                                  : QStringLiteral("EIRP threshold assessment record: ") + site;
        const QString creator =
            QStringLiteral("Kestrel ") + paint::one_line(data.program_version) +
            (data.program_build.empty()
                 ? QString()
                 : QStringLiteral(" (") + paint::text_of(data.program_build) + QLatin1Char(')'));
        writer.setTitle(title);
        writer.setCreator(creator);
        const QString subject = QStringLiteral(
            "EIRP thresholds and verdicts under the ITU-T K.52 conservative approach with the "
            "ICNIRP limits");
        const QString keywords =
            QStringLiteral("EIRP; RF exposure; ITU-T K.52; ICNIRP; compliance; record ") +
            paint::text_of(data.digest);
        writer.setDocumentXmpMetadata(
            xmp_packet(data, title, creator, subject, keywords,
                       QDateTime::currentDateTime().toString(Qt::ISODate)));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        if (letter) {
            painter.translate(paint::mm((paint::letter_width - paint::page_width) / 2), 0);
        }
        paint::sheet s(painter, &writer);
        const std::function<void()> new_page = [&] { writer.newPage(); };
        paint::paint_record(s, data, pictures, letter ? paint::letter_height : paint::a4_height,
                            new_page);
        painter.end();
        for (const auto& u : s.undrawn()) {
            undrawn << QStringLiteral("U+%1 in \u201C%2\u201D")
                           .arg(static_cast<unsigned>(u.code), 4, 16, QLatin1Char('0'))
                           .arg(u.text.left(60));
        }
    }
    return bytes;
}

QByteArray record_pdf(const record_data& data, const QString& picture_dir) {
    return record_pdf(data, read_record_pictures(picture_dir));
}

bool write_record(const record_data& data, const QString& path, const record_pictures& pictures,
                  bool overwrite, QString& error) {
    const QByteArray pdf = record_pdf(data, pictures);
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

bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error) {
    return write_record(data, path, read_record_pictures(picture_dir), overwrite, error);
}

} // namespace kestrel
