// Paints a site's record: every transmitter of the site in one table, over as many pages as
// it takes with its header repeated, then the site's totals, verdicts and notes.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_pdf.hpp"

#include <QByteArray>
#include <QStringList>

namespace kestrel {

// The site record as a PDF/A-1b document in the transmitter records' page style; each
// character no installed font has in `undrawn`, as record_pdf gives it. Needs a
// QGuiApplication; `run` is what the run's records share. May be called from several threads at
// once.
QByteArray site_record_pdf(const site_record_data& data, const record_pictures& run,
                           QStringList& undrawn);

} // namespace kestrel
