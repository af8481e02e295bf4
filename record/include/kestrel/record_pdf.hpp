// Paints an assessment record as a PDF/A-1b document on A4 or US Letter, with Qt Gui only.
#pragma once

#include "kestrel/record_data.hpp"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace kestrel {

namespace record_paint {
class shared_fonts;
class wrap_memory;
} // namespace record_paint

// The six category pictures of a folder, for any number of records: each is read when a
// record first shows it, and encoded for a PDF once, for every record that shows it after.
// Copies share what was read; usable from several threads at once.
class record_pictures {
public:
    struct picture {
        QImage image;       // decoded; null when it cannot be used or was not decoded
        QString problem;    // why it cannot be used ("missing", "not a regular file" ...)
        QByteArray xobject; // the image's PDF dictionary and stream, when it is usable
        QImage stand_in;    // one pixel, drawn where the encoded image is to go
        QSize size;         // empty when it cannot be used
        QByteArray source;  // the file's bytes, where it was not decoded
        // The pixels, decoded now where they were not.
        [[nodiscard]] QImage pixels() const;
    };
    record_pictures() = default; // no folder: every picture missing
    explicit record_pictures(const QString& folder);
    // The picture `file` ("acc1.bmp"), read and encoded at its first use; encoded when the
    // program was built where the folder holds that encoding beside it.
    const picture& get(const QString& file) const;
    // What the records painted with these pictures share besides: the fonts they embed,
    // built once, and the line breaks of their texts. Null for pictures of no folder.
    [[nodiscard]] record_paint::shared_fonts* fonts() const;
    [[nodiscard]] record_paint::wrap_memory* wraps() const;

private:
    struct shared;
    std::shared_ptr<shared> shared_;
};
record_pictures read_record_pictures(const QString& folder);

// The record as a PDF document; a picture that cannot be used is replaced by a framed note.
// Needs a QGuiApplication for its fonts; may be called from any thread, and from several at
// once, with the same pictures.
QByteArray record_pdf(const record_data& data, const record_pictures& pictures);
// The same, with each character no installed font has ("U+1F4E1 in “…”") in `undrawn`.
QByteArray record_pdf(const record_data& data, const record_pictures& pictures,
                      QStringList& undrawn);
QByteArray record_pdf(const record_data& data, const QString& picture_dir);

// Paints the record and writes it to `path` through a temporary file beside it, so that a
// failed write leaves nothing behind. Without `overwrite` an existing file is never replaced.
// False with the reason in `error` on failure.
bool write_record(const record_data& data, const QString& path, const record_pictures& pictures,
                  bool overwrite, QString& error);
bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error);
// The same, with what no installed font could draw in `undrawn`, as record_pdf gives it.
bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error, QStringList& undrawn);

} // namespace kestrel
