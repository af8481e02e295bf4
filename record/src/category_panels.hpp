// The record's two category panels: their headings, the captions the window shows and its
// sketches, or a framed note where a sketch cannot be used.
#pragma once

#include "kestrel/record_pdf.hpp"
#include "page_text.hpp"

#include <QRectF>
#include <array>

namespace kestrel::record_paint {

// The window's six sketches: accessibility 1 to 4, directivity 1, directivity 2 and 3.
inline constexpr std::array<const char*, 6> picture_files{"acc1.bmp",  "acc2.bmp", "acc3.bmp",
                                                          "acc4a.bmp", "dir1.bmp", "dir2.bmp"};

struct category_panel {
    QString heading;
    QString caption;
    QString picture; // file name, empty when the category has none
};

category_panel accessibility_panel(int acc);
category_panel directivity_panel(int dir);

// A picture fitted into a box, its proportions kept, or a framed note in its place.
void picture(sheet& s, const QRectF& box, const record_pictures& pictures, const QString& file);

} // namespace kestrel::record_paint
