// Pictures kept as their pixels, so that one the window needs at start costs no decoding: the
// logo's sizes in the resources, written at build time by the picture tool.
//
// The layout: the 8 bytes "KARGB32\n", the width and the height as 32-bit little-endian
// numbers, then the rows from the top, each pixel a 32-bit little-endian 0xAARRGGBB word,
// not premultiplied (what a PNG of the picture decodes to).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace kestrel {

namespace raw_picture_layout {
inline constexpr char mark[] = "KARGB32\n";
inline constexpr qsizetype mark_size = sizeof(mark) - 1;
inline constexpr qsizetype header_size = mark_size + 8;
} // namespace raw_picture_layout

// The picture's size from its header; invalid unless the header is whole, its sizes are
// positive and the bytes hold exactly that many pixels.
inline QSize raw_picture_size(const QByteArray& bytes) {
    using namespace raw_picture_layout;
    if (bytes.size() < header_size || std::memcmp(bytes.constData(), mark, mark_size) != 0) {
        return {};
    }
    const auto* head = reinterpret_cast<const uchar*>(bytes.constData()) + mark_size;
    const std::uint64_t width = qFromLittleEndian<quint32>(head);
    const std::uint64_t height = qFromLittleEndian<quint32>(head + 4);
    // Below 2^15 each way, the product cannot overflow and QImage can hold it.
    if (width == 0 || height == 0 || width > 0x7fff || height > 0x7fff ||
        static_cast<std::uint64_t>(bytes.size() - header_size) != width * height * 4) {
        return {};
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

// The picture, or a null image when the bytes are not one.
inline QImage raw_picture(const QByteArray& bytes) {
    const QSize size = raw_picture_size(bytes);
    if (!size.isValid()) {
        return {};
    }
    QImage picture(size, QImage::Format_ARGB32);
    if (picture.isNull()) {
        return {}; // no memory for it
    }
    const auto* pixels =
        reinterpret_cast<const uchar*>(bytes.constData()) + raw_picture_layout::header_size;
    const qsizetype row = qsizetype{size.width()} * 4;
    for (int y = 0; y < size.height(); ++y) {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(picture.scanLine(y), pixels + y * row, static_cast<std::size_t>(row));
        } else {
            auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                line[x] = qFromLittleEndian<quint32>(pixels + y * row + x * 4);
            }
        }
    }
    return picture;
}

// The bytes of a picture in that layout.
inline QByteArray raw_picture_bytes(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes(raw_picture_layout::mark, raw_picture_layout::mark_size);
    uchar number[4];
    qToLittleEndian<quint32>(static_cast<quint32>(argb.width()), number);
    bytes.append(reinterpret_cast<const char*>(number), 4);
    qToLittleEndian<quint32>(static_cast<quint32>(argb.height()), number);
    bytes.append(reinterpret_cast<const char*>(number), 4);
    bytes.reserve(bytes.size() + qsizetype{argb.width()} * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            qToLittleEndian<quint32>(line[x], number);
            bytes.append(reinterpret_cast<const char*>(number), 4);
        }
    }
    return bytes;
}

} // namespace kestrel
