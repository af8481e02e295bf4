// The sections of the record's page, top to bottom: header, installation, inputs, result,
// the plot with the validity notes, and footer.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_pdf.hpp"
#include "page_text.hpp"

namespace kestrel::record_paint {

void paint_page(sheet& s, const record_data& d, const record_pictures& pictures);

} // namespace kestrel::record_paint
