#include "kestrel/record_pdf.hpp"

#include "category_panels.hpp"
#include "kestrel/picture_file.hpp"
#include "page_style.hpp"
#include "page_text.hpp"
#include "kestrel/safe_file.hpp"
#include "record_sections.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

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

QByteArray record_pdf(const record_data& data, const record_pictures& pictures) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(static_cast<int>(paint::dpi));
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QString site = paint::one_line(data.site);
        writer.setTitle(site.isEmpty()
                            ? QStringLiteral("EIRP threshold assessment record")
                            : QStringLiteral("EIRP threshold assessment record: ") + site);
        writer.setCreator(QStringLiteral("Kestrel ") + paint::one_line(data.program_version));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        paint::sheet s(painter, &writer);
        paint::paint_page(s, data, pictures);
        painter.end();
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
