// The category pictures as a PDF draws them, encoded once: at build time into a file beside
// each picture, which a record takes instead of encoding the picture again when the picture
// is still the one it was made from.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <optional>

namespace kestrel::record_paint {

// What is added to a picture's file name for the file with its encoded form.
inline constexpr char encoded_picture_suffix[] = ".pdfimage";

// The picture as it is printed: over white where it has an alpha channel.
QImage on_paper(QImage image);

// The picture's PDF image dictionary and stream, in the smaller of the forms a reader
// decodes itself.
QByteArray image_xobject(const QImage& image);

// The contents of the file beside `picture` (its bytes) that holds its encoded form;
// `image` is the picture decoded, as a record prints it.
QByteArray encoded_picture_file(QByteArrayView picture, const QImage& image);

struct encoded_picture {
    QSize size;
    QByteArray xobject;
};

// The encoded form that `file` holds, when it was made from exactly the bytes of `picture`
// and is whole; nothing otherwise.
std::optional<encoded_picture> encoded_picture_in(const QByteArray& file, QByteArrayView picture);

// Has the calling thread use the JPEG library once. PDF/A records load its plugin, and the
// library keeps thread-local data; LeakSanitizer's exit check crashes on a thread that lives
// to the end without having touched it. Encoding a picture touched it; a record that takes
// the encodings made at build time encodes none, so its threads do this instead.
void touch_jpeg_library();

} // namespace kestrel::record_paint
