// The PDF/A-1b document any record is painted into: its identification for an archive
// (title, author, subject, keywords, language, document ID, digest, build) and its pages.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_pdf.hpp"
#include "page_text.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>

namespace kestrel::record_paint {

// What a document says of itself, whichever record it holds.
struct document_identity {
    QString title;
    QString author; // the assessor; empty when not given
    std::string digest, timestamp, program_version, program_build;
    std::string metadata; // "key=value" lines, read back by --verify
    paper_size paper = paper_size::a4;
};

// A document's identity from what every kind of record's data holds alike.
template <class Data>
document_identity identity_of(QString title, QString author, const Data& data) {
    return {std::move(title),     std::move(author),  data.digest,   data.timestamp,
            data.program_version, data.program_build, data.metadata, data.paper};
}

// Paints the pages: `paper_height` in mm; `new_page` starts the next sheet.
using page_painter =
    std::function<void(sheet& s, double paper_height, const std::function<void()>& new_page)>;

// The document, with each character no installed font has in `undrawn`; `run` holds what
// the run's records share (the fonts they embed, their texts' line breaks).
QByteArray pdf_document(const document_identity& data, const page_painter& paint_pages,
                        const record_pictures& run, QStringList& undrawn);

} // namespace kestrel::record_paint
