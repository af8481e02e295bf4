#include "picture_encoding.hpp"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cstring>

namespace kestrel::record_paint {
namespace {

constexpr QByteArrayView magic = "kestrel encoded picture 1\n";

// Tells a picture's bytes from others that a file could hold instead: a changed or swapped
// picture, a damaged encoding. Not a defence against a chosen collision: whoever can write
// the folder can change the picture itself.
quint64 digest(QByteArrayView bytes) {
    constexpr quint64 k = 0xFF51AFD7ED558CCDULL;
    quint64 h = 0x9E3779B97F4A7C15ULL ^ static_cast<quint64>(bytes.size());
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        quint64 word = 0;
        std::memcpy(&word, at, 8);
        h = (h ^ word) * k;
        h ^= h >> 32U;
    }
    quint64 tail = 0;
    std::memcpy(&tail, at, static_cast<std::size_t>(left));
    h = (h ^ tail) * k;
    h ^= h >> 33U;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33U);
}

QByteArray hex(quint64 v) {
    return QByteArray::number(v, 16).rightJustified(16, '0');
}

} // namespace

QImage on_paper(QImage image) {
    if (!image.hasAlphaChannel()) {
        return image;
    }
    // On paper, as on the window's page: over white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// JPEG at the quality QPdfWriter gives a picture, or the exact pixels deflated, which a line
// sketch usually makes smaller.
QByteArray image_xobject(const QImage& image) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(94);
        if (!writer.write(image)) {
            jpeg.clear();
        }
    }
    // By hand: QImage converts a picture this large on a pool of threads of its own, whose
    // thread-local blocks of the JPEG library LeakSanitizer's exit check cannot read.
    const bool packed =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    QByteArray pixels(qsizetype{image.width()} * image.height() * 3, Qt::Uninitialized);
    char* out = pixels.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = packed ? row[x] : image.pixel(x, y);
            *out++ = static_cast<char>(qRed(c));
            *out++ = static_cast<char>(qGreen(c));
            *out++ = static_cast<char>(qBlue(c));
        }
    }
    // zlib's stream, without the length qCompress puts before it. Its fast level: twice as
    // fast as the default for a fifth more bytes, which counts where a picture is encoded
    // while a record waits.
    const QByteArray flate = qCompress(pixels, 3).mid(4);
    const bool lossless = jpeg.isEmpty() || flate.size() <= jpeg.size();
    const QByteArray& data = lossless ? flate : jpeg;
    return "<<\n/Type /XObject\n/Subtype /Image\n/Width " + QByteArray::number(image.width()) +
           "\n/Height " + QByteArray::number(image.height()) +
           "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Length " +
           QByteArray::number(data.size()) + "\n/Filter " +
           (lossless ? "/FlateDecode" : "/DCTDecode") + "\n>>\nstream\n" + data + "\nendstream\n";
}

// A line of the picture's size and digest, the encoding's size and digest, and the
// picture's width and height; then the encoding.
QByteArray encoded_picture_file(QByteArrayView picture, const QImage& image) {
    const QByteArray xobject = image_xobject(image);
    return magic.toByteArray() + QByteArray::number(picture.size()) + ' ' + hex(digest(picture)) +
           ' ' + QByteArray::number(xobject.size()) + ' ' + hex(digest(xobject)) + ' ' +
           QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + '\n' +
           xobject;
}

std::optional<encoded_picture> encoded_picture_in(const QByteArray& file, QByteArrayView picture) {
    if (!file.startsWith(magic)) {
        return std::nullopt;
    }
    const qsizetype line_end = file.indexOf('\n', magic.size());
    if (line_end < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = file.mid(magic.size(), line_end - magic.size()).split(' ');
    if (fields.size() != 6) {
        return std::nullopt;
    }
    bool ok[4] = {};
    const qlonglong picture_size = fields[0].toLongLong(&ok[0]);
    const qlonglong xobject_size = fields[2].toLongLong(&ok[1]);
    const int width = fields[4].toInt(&ok[2]);
    const int height = fields[5].toInt(&ok[3]);
    const QByteArrayView xobject = QByteArrayView(file).sliced(line_end + 1);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || width <= 0 || height <= 0 ||
        picture_size != picture.size() || xobject_size != xobject.size() ||
        fields[1] != hex(digest(picture)) || fields[3] != hex(digest(xobject))) {
        return std::nullopt;
    }
    const QByteArray head = "<<\n/Type /XObject\n/Subtype /Image\n/Width " +
                            QByteArray::number(width) + "\n/Height " + QByteArray::number(height) +
                            '\n';
    if (!xobject.startsWith(head) || !xobject.endsWith("\nendstream\n")) {
        return std::nullopt;
    }
    return encoded_picture{QSize(width, height), xobject.toByteArray()};
}

void touch_jpeg_library() {
    static thread_local bool touched = false;
    if (touched) {
        return;
    }
    touched = true;
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&jpeg, "JPG");
}

} // namespace kestrel::record_paint
