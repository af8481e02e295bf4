// The record's plot of both thresholds against h, painted with its heading, legend and
// remarks on what it cannot show.
#pragma once

#include "kestrel/record_data.hpp"
#include "page_text.hpp"

namespace kestrel::record_paint {

// Paints the plot into the band of the page from `top`, `height` high.
void paint_plot(sheet& s, const record_data& d, double top, double height);

} // namespace kestrel::record_paint
