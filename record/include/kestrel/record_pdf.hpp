// Paints an assessment record as a one-page A4 PDF document, with Qt Gui only.
#pragma once

#include "kestrel/record_data.hpp"

#include <QByteArray>
#include <QString>

namespace kestrel {

// The record as a PDF document. The category pictures are read from `picture_dir`; one that
// cannot be read is replaced by a framed note. Needs a QGuiApplication for its fonts; may be
// called from any thread, and from several at once.
QByteArray record_pdf(const record_data& data, const QString& picture_dir);

// Paints the record and writes it to `path` through a temporary file beside it, so that a
// failed write leaves nothing behind. Without `overwrite` an existing file is never replaced.
// False with the reason in `error` on failure.
bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error);

} // namespace kestrel
