// Encodes the category pictures for the records once, when the program is built: for each
// picture named, the file beside it that a record takes instead of encoding it again.
#include "kestrel/picture_file.hpp"
#include "kestrel/safe_file.hpp"
#include "picture_encoding.hpp"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const QGuiApplication app(argc, argv); // the JPEG writer is a plugin
    const QStringList pictures = QCoreApplication::arguments().mid(1);
    if (pictures.isEmpty()) {
        std::fputs("usage: kestrel_encode_pictures PICTURE...\n", stderr);
        return 2;
    }
    for (const QString& path : pictures) {
        QString problem;
        const std::optional<QByteArray> bytes = kestrel::read_picture_bytes(path, problem);
        const QImage image = bytes ? kestrel::read_bmp(*bytes) : QImage();
        if (image.isNull()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path),
                         bytes ? "not a readable picture" : qPrintable(problem));
            return 1;
        }
        const QByteArray file = kestrel::record_paint::encoded_picture_file(
            *bytes, kestrel::record_paint::on_paper(image));
        std::string error;
        const QString out = path + QLatin1String(kestrel::record_paint::encoded_picture_suffix);
        if (!kestrel::write_file_safely(
                QFile::encodeName(out).toStdString(),
                std::string_view(file.constData(), static_cast<std::size_t>(file.size())), true,
                error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(out), error.c_str());
            return 1;
        }
    }
    return 0;
}
