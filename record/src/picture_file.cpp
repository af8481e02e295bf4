#include "kestrel/picture_file.hpp"

#include "kestrel/fd_io.hpp"
#include "kestrel/file_open.hpp"
#include "kestrel/file_status.hpp"
#include "kestrel/system_error.hpp"
#include "kestrel/unique_fd.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace kestrel {
namespace {

constexpr qint64 dimension_cap = 16384;
constexpr qint64 pixel_cap = 40'000'000;

// Qt's readers, for anything but the 24-bit BMPs this program draws; a picture too large to
// be meant is refused before it is decoded.
QImage decode_other(const QByteArray& data, const char* format) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > dimension_cap || size.height() > dimension_cap ||
                           qint64{size.width()} * size.height() > pixel_cap)) {
        return {};
    }
    return reader.read();
}

QString reason(const std::string& system_text) {
    return QString::fromStdString(system_text).toLower();
}

} // namespace

QImage read_bmp(const QByteArray& data) {
    if (!data.startsWith("BM")) {
        return decode_other(data, nullptr);
    }
    if (data.size() < 54) {
        return {};
    }
    const char* head = data.constData();
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(head + at); };
    const auto i32 = [&](int at) { return qFromLittleEndian<qint32>(head + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(head + at); };
    const qint64 offset = u32(10);
    const qint64 width = i32(18);
    const qint64 raw_height = i32(22);
    const qint64 height = std::abs(raw_height);
    const qint64 bits = u16(28);
    const quint32 compression = u32(30);
    if (width <= 0 || height == 0 || width > dimension_cap || height > dimension_cap) {
        return {};
    }
    const bool uncompressed = compression == 0 || compression == 3;
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    const qint64 needed = uncompressed ? offset + stride * height : static_cast<qint64>(u32(2));
    if (data.size() < needed) {
        return {};
    }
    if (bits != 24 || compression != 0) {
        return decode_other(data, "BMP");
    }
    // BGR triplets, rows bottom-up unless the height is negative.
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        return {}; // no memory for it
    }
    for (qint64 y = 0; y < height; ++y) {
        const qint64 row = raw_height > 0 ? height - 1 - y : y;
        const auto* in = reinterpret_cast<const uchar*>(head + offset + row * stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (qint64 x = 0; x < width; ++x, in += 3) {
            out[x] = 0xFF000000U | (QRgb{in[2]} << 16U) | (QRgb{in[1]} << 8U) | QRgb{in[0]};
        }
    }
    return image;
}

std::optional<QByteArray> read_picture_bytes(const QString& path, QString& problem) {
    if (path.startsWith(u':')) { // compiled in, where nothing can swap or grow it
        QFile compiled(path);
        if (!compiled.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("missing");
            return std::nullopt;
        }
        return compiled.readAll();
    }
    // Non-blocking, so that opening a named pipe cannot hang the caller, and checked on the
    // open descriptor, so that the name cannot be swapped for something else in between.
    const platform::unique_fd file(platform::open_to_read(path.toStdString(), true));
    if (!file.valid()) {
        problem = errno == ENOENT   ? QStringLiteral("missing")
                  : errno == EISDIR ? QStringLiteral("not a regular file")
                                    : reason(platform::error_text(errno));
        return std::nullopt;
    }
    platform::open_file_info info;
    if (!platform::info_of(file.get(), info) || info.type != platform::path_type::file) {
        problem = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    if (info.size > static_cast<std::uint64_t>(picture_size_cap)) {
        problem = QStringLiteral("too large");
        return std::nullopt;
    }
    const auto size = static_cast<qint64>(info.size);
    // One byte more than the file holds, to see whether it grows while it is read.
    QByteArray data(static_cast<qsizetype>(size) + 1, Qt::Uninitialized);
    std::string error;
    const std::optional<std::size_t> read = platform::read_full(
        file.get(), {data.data(), static_cast<std::size_t>(data.size())}, error);
    if (!read) {
        problem = reason(error);
        return std::nullopt;
    }
    const auto got = static_cast<qint64>(*read);
    if (got > size) {
        problem = QStringLiteral("changed while read");
        return std::nullopt;
    }
    data.truncate(got); // a file that shrank is decoded as what it now holds
    return data;
}

QImage read_picture_file(const QString& path, QString& problem) {
    const std::optional<QByteArray> data = read_picture_bytes(path, problem);
    if (!data) {
        return {};
    }
    QImage image = read_bmp(*data);
    if (image.isNull()) {
        problem = QStringLiteral("not a readable picture");
    }
    return image;
}

QImage read_picture_file(const QString& path) {
    QString problem;
    return read_picture_file(path, problem);
}

} // namespace kestrel
