// The sections of the record, in the order they are read: header, installation, inputs,
// result, method basis, validity notes, the plot; over as many pages as they take, each
// with its footer.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_pdf.hpp"
#include "page_text.hpp"

#include <functional>

namespace kestrel::record_paint {

// Paints the whole record; `new_page` starts the next sheet of paper. `paper_height` in mm.
void paint_record(sheet& s, const record_data& d, const record_pictures& pictures,
                  double paper_height, const std::function<void()>& new_page);

} // namespace kestrel::record_paint
