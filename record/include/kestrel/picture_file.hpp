// Careful reading of the category pictures, for the window's picture boxes and the record:
// only regular files of a bounded size, read whole and unchanged, and no BMP shorter than its
// header says.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace kestrel {

// The largest picture file read: a full 4K screen at 32 bits per pixel, thirty times the
// pictures the program comes with.
inline constexpr qint64 picture_size_cap = qint64{32} << 20;

// Decodes an image, refusing a BMP shorter than its header says (Qt would show
// uninitialised rows for the missing ones). 24-bit BMPs, the kind this program draws, are
// decoded directly; anything else goes through Qt's readers.
QImage read_bmp(const QByteArray& data);

// Reads a picture file whole, with the care below, without decoding it: nothing when it
// cannot, with the reason in `problem`.
std::optional<QByteArray> read_picture_bytes(const QString& path, QString& problem);

// Reads and decodes a picture file; a name starting with ':' is one compiled in. A null
// image when it cannot be used, with the reason, short and lower case, in `problem`
// ("missing", "not a regular file", "too large" ...). Never blocks on a named pipe or a
// device, and reads nothing of a file it refuses.
QImage read_picture_file(const QString& path, QString& problem);

// The same, for a caller that shows no reason.
QImage read_picture_file(const QString& path);

} // namespace kestrel
