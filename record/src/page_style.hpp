// The record's page style: its geometry in mm, its colours and its fonts.
#pragma once

#include <QColor>
#include <QFont>

namespace kestrel::record_paint {

// Device units per inch. Every length below is given in mm and converted.
inline constexpr double dpi = 600.0;
constexpr double mm(double v) {
    return v * dpi / 25.4;
}

// The page is laid out on A4's width from the left edge on either paper, so that both give
// the same lines; only the height changes.
inline constexpr double page_width = 210.0;
inline constexpr double a4_height = 297.0;
inline constexpr double letter_width = 215.9;
inline constexpr double letter_height = 279.4;
inline constexpr double margin = 12.0; // nothing is drawn nearer the paper's edge
inline constexpr double left_edge = 16.0;
inline constexpr double right_edge = page_width - 16.0;
inline constexpr double top_edge = 13.0;
// The footer's rule, above its line of text, ends inside the margin.
constexpr double footer_top(double paper_height) {
    return paper_height - margin - 6.0;
}
inline constexpr double content_width = right_edge - left_edge;
inline constexpr double label_column = 36.0; // key column of the key-value rows
inline constexpr double section_gap = 3.0;
inline constexpr double plot_min_height = 40.0;
inline constexpr double plot_max_height = 80.0;

inline constexpr QColor ink(20, 20, 20);
inline constexpr QColor quiet(95, 95, 95);
inline constexpr QColor rule(150, 150, 150);
inline constexpr QColor grid_major(200, 200, 200);
inline constexpr QColor grid_minor(235, 235, 235);
inline constexpr QColor public_ink(25, 55, 140);
inline constexpr QColor occupational_ink(150, 30, 30);

// One face in two weights: each face a document uses costs as much to embed as all the
// rest of the page costs to paint, so there is no italic.
QFont font(double points, bool bold = false);

} // namespace kestrel::record_paint
