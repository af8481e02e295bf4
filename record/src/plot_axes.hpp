// The axis maths of the record's plot of both thresholds against h, without painting: the
// span and ticks of h, the decades of the threshold axis, where values lie on the page, and
// where labels may go. Lengths are in the page's device units, as the caller gives them.
#pragma once

#include <QRectF>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace kestrel::plot_axes {

// Whether a value has a place on the logarithmic axis.
bool plottable(double v);

// A step of 1, 2 or 5 times a power of ten, at least `raw`.
double nice_step(double raw);

// The span of h, m: from 3 m to an end on a multiple of the step.
struct h_span {
    double from = 3.0;
    double to = 10.0;
    double step = 1.0;
};

// Whether the installation's h lies within the heights plotted.
bool h_shown(double h);

// From 3 m to at least twice h (10 m when h is not shown), in about eight steps, fewer while
// the label of the end, `label_width(end)` wide with `gap`, is wider than a step of `width`.
h_span span_of_h(double h, double width, const std::function<double(double)>& label_width,
                 double gap);

// An h tick, on a multiple of the step; `inner` when it is not at either end of the span.
struct h_tick {
    double at;
    bool inner;
};
std::vector<h_tick> h_ticks(const h_span& span); // none without a positive step

// Both thresholds at the sampled h, W; any of them may be unplottable.
struct curves {
    std::vector<double> h, pub, occ;
};

// The least and greatest plottable value, and whether a value was left out.
struct value_span {
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    bool some_hidden = false;
    bool empty() const { return !(lo <= hi); }
    void take(double v);
};
value_span values_of(const curves& c);

// Twelve decades at most below the highest value are shown.
inline constexpr int most_decades = 12;

// Whole decades of the threshold axis, as powers of ten.
struct decades {
    double lo = 0;
    double hi = 1;
    bool clipped_below = false; // values more than `most_decades` below the highest
    int count() const { return static_cast<int>(hi - lo); }
};

// All the decades of the values, with some room below the lowest so that nothing lies on the
// frame, but not more than `most_decades`; at least one. Without values, the decade from 1.
decades decades_of(const value_span& values);

// Where values lie in the frame: h linearly, thresholds logarithmically.
struct axis_map {
    QRectF frame;
    h_span span;
    decades range;
    double x(double h) const {
        return frame.left() + ((h - span.from) / (span.to - span.from) * frame.width());
    }
    double y(double v) const {
        return frame.bottom() -
               ((std::log10(v) - range.lo) / (range.hi - range.lo) * frame.height());
    }
};

// Whether the start of the span gets a label of its own: when the first tick is more than
// `least` from it.
bool start_labelled(const axis_map& map, double least);

// A decade's line of the threshold axis, bottom up.
struct decade_line {
    double exponent;
    double y;
    bool grid;                 // a grid line, which the frame's edges are not
    bool labelled;             // every decade while the labels stay apart, else every second ...
    bool power_form;           // labelled as 10 with a raised exponent, beyond 0.01 to 1 000 000
    std::vector<double> minor; // the lines of 2 to 9 times the decade, on an axis of few decades
};
std::vector<decade_line> decade_lines(const decades& range, const QRectF& frame,
                                      double label_height);

// Whether a label's box comes within `clearance` of a line of the plot: the installation's h
// at `h_x`, its EIRP at `eirp_y` (either -HUGE_VAL when not drawn), or a curve.
bool crosses_a_line(const QRectF& box, double clearance, double h_x, double eirp_y, const curves& c,
                    const axis_map& map);

// The first of the places inside `inside`, clear of the `taken` boxes and not crossing a line;
// failing that, the first clear of them; none when every place is taken.
std::optional<QRectF> choose_place(const std::vector<QRectF>& places, const QRectF& inside,
                                   const std::vector<QRectF>& taken,
                                   const std::function<bool(const QRectF&)>& crosses);

// Boxes `width` by `height` beside the vertical line at `x`, `off` from it, right then left,
// from `first_down` below the frame's top downwards while they fit; none unless `height` > 0.
std::vector<QRectF> places_beside_vertical(const QRectF& frame, double x, double width,
                                           double height, double off, double first_down);

// Boxes over then under the horizontal line at `y`, `off` from it, at five places across the
// frame from `inset` inside its left edge to `inset` inside its right edge.
std::vector<QRectF> places_along_horizontal(const QRectF& frame, double y, double width,
                                            double height, double off, double inset);

// Boxes under (or over) a curve across their width and `gap` beyond it on either side, `gap`
// away from its lowest (or highest) point there, at six places across the frame; none where
// the curve is broken.
std::vector<QRectF> places_by_curve(const axis_map& map, const std::vector<double>& h,
                                    const std::vector<double>& v, bool under, double width,
                                    double height, double gap);

} // namespace kestrel::plot_axes
