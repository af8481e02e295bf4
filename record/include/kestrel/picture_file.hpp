// Careful reading of the category pictures: only regular files of a bounded size, and no
// BMP shorter than its header says.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kestrel {

// Larger than any sketch the program draws (about 1 MB each) by far.
inline constexpr qint64 picture_size_cap = 16 * 1024 * 1024;

// Decodes an image, refusing a BMP shorter than its header says (Qt would show
// uninitialised rows for the missing ones). 24-bit BMPs, the kind this program draws, are
// decoded directly; anything else goes through Qt's readers.
QImage read_bmp(const QByteArray& data);

// Reads and decodes a picture file. A null image when it cannot be used, with the reason,
// short and lower case, in `problem` ("missing", "not a regular file", "too large" ...).
// Never blocks on a named pipe or a device.
QImage read_picture_file(const QString& path, QString& problem);

} // namespace kestrel
