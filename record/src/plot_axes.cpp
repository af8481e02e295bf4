/*
 * Computes the geometry of a plot with a linear horizontal axis and a logarithmic vertical one,
 * and draws nothing itself. The horizontal span is settled first from h and the width of its
 * labels, and its ticks follow from that span. Vertically, the smallest and largest plottable
 * values become whole decades, which become lines within the frame. Labels are placed in two
 * stages: the places functions list candidate boxes in order of preference, and a chooser takes
 * the first that fits. The functions keep no state between calls, and y grows downwards
 * throughout.
 */
#include "plot_axes.hpp"

#include <algorithm>

namespace kestrel::plot_axes {

bool plottable(double v) {
    // A logarithmic axis has no position for zero, negatives, infinities or NaN.
    return std::isfinite(v) && v > 0;
}

// Rounds up to 1, 2 or 5 times a power of ten: 7.5 gives 10, and 0.03 gives 0.05. The argument
// must be positive and finite, as its logarithm is taken.
double nice_step(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance keeps a value that rounding left just above 2 at 2 instead of jumping to
        // 5.
        if (m * magnitude >= raw * (1 - 1e-12)) {
            return m * magnitude;
        }
    }
    return 10.0 * magnitude;
}

bool h_shown(double h) {
    return std::isfinite(h) && h >= 3.0 && h < 1e12;
}

namespace {

// The first multiple of `step` at or above `v`, forgiving the rounding of a multiple.
double multiple_at_or_above(double v, double step) {
    return std::ceil((v / step) - 1e-9) * step;
}

} // namespace

// Aims for about eight steps, then widens the step until the label at the far end, with its gap,
// fits within one step's width.
h_span span_of_h(double h, double width, const std::function<double(double)>& label_width,
                 double gap) {
    h_span s;
    // Twice h puts it near the middle of the axis: 30 asks for an end of at least 60. An h that is
    // not shown, or one below 5, asks for 10.
    const double to = h_shown(h) ? std::max(2.0 * h, 10.0) : 10.0;
    s.step = nice_step((to - s.from) / 8.0);
    // Bounded, as a label can be wider than any step.
    for (int widen = 0; widen < 20; ++widen) {
        // The end depends on the step, so both it and the room are worked out again at each
        // widening.
        const double end = multiple_at_or_above(to, s.step);
        const double room = s.step / (end - s.from) * width;
        if (label_width(end) + gap <= room) {
            break;
        }
        // Half as much again always rounds up to the next nice step: 10 to 20, 20 to 50, 50 to
        // 100.
        s.step = nice_step(s.step * 1.5);
    }
    s.to = multiple_at_or_above(to, s.step);
    return s;
}

std::vector<h_tick> h_ticks(const h_span& span) {
    std::vector<h_tick> out;
    // A zero step would never advance the loop below; written this way, the test also turns away
    // NaN.
    if (!(span.step > 0)) {
        return out;
    }
    const double slack = span.step * 1e-9;
    // Summed rather than multiplied, as the ticks have always been placed; the slack keeps
    // the end in.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
    for (double t = multiple_at_or_above(span.from, span.step); t <= span.to + slack;
         t += span.step) {
        // The flag is true only for ticks strictly inside the span, not for those on its ends.
        out.push_back({t, t > span.from + slack && t < span.to - slack});
    }
    return out;
}

void value_span::take(double v) {
    if (plottable(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Both curves must have at least as many values as there are h. Unplottable values leave the range
// alone but are recorded as hidden.
value_span values_of(const curves& c) {
    value_span out;
    for (std::size_t i = 0; i < c.h.size(); ++i) {
        out.some_hidden = out.some_hidden || !plottable(c.pub[i]) || !plottable(c.occ[i]);
        out.take(c.pub[i]);
        out.take(c.occ[i]);
    }
    return out;
}

decades decades_of(const value_span& values) {
    decades out;
    if (values.empty()) {
        return out;
    }
    out.hi = std::ceil(std::log10(values.hi) - 1e-9);
    // The extra tenth of a decade keeps the lowest value off the bottom line: a lowest value of 1
    // starts the axis at exponent -1, while 2 starts it at 0.
    out.lo = std::floor(std::log10(values.lo) - 0.1);
    if (out.hi <= out.lo) {
        out.hi = out.lo + 1;
    }
    // Must be noted before the next line raises the lower end; the top decades are the ones kept.
    out.clipped_below = out.hi - out.lo > most_decades;
    out.lo = std::max(out.lo, out.hi - most_decades);
    return out;
}

bool start_labelled(const axis_map& map, double least) {
    const double first = multiple_at_or_above(map.span.from, map.span.step);
    return map.x(first) - map.x(map.span.from) > least;
}

std::vector<decade_line> decade_lines(const decades& range, const QRectF& frame,
                                      double label_height) {
    const int n = range.count();
    const double decade_height = frame.height() / n;
    // Labels a line and three tenths apart at least.
    const int label_every =
        std::max(1, static_cast<int>(std::ceil(label_height * 1.3 / decade_height)));
    std::vector<decade_line> out;
    for (int k = 0; k <= n; ++k) {
        decade_line l;
        l.exponent = range.lo + k;
        l.y = frame.bottom() - (static_cast<double>(k) / n * frame.height());
        l.grid = k > 0 && k < n;
        // Counted from the top, so the top line is labelled whatever the interval.
        l.labelled = (n - k) % label_every == 0;
        l.power_form = l.exponent < -2 || l.exponent > 6;
        if (n <= 6 && k < n) {
            for (int m = 2; m <= 9; ++m) {
                // Lines at 2 to 9 times the decade's value, spaced by their logarithms upwards
                // from its line.
                l.minor.push_back(l.y - (std::log10(m) / n * frame.height()));
            }
        }
        out.push_back(std::move(l));
    }
    return out;
}

// Tests the box, grown by the clearance, against the vertical at h_x, the horizontal at eirp_y and
// the sample points of both curves. A line or value exactly on the grown box's edge does not count
// as crossing.
bool crosses_a_line(const QRectF& box, double clearance, double h_x, double eirp_y, const curves& c,
                    const axis_map& map) {
    const QRectF near = box.adjusted(-clearance, -clearance, clearance, clearance);
    if ((near.left() < h_x && h_x < near.right()) ||
        (near.top() < eirp_y && eirp_y < near.bottom())) {
        return true;
    }
    for (std::size_t i = 0; i < c.h.size(); ++i) {
        const double x = map.x(c.h[i]);
        if (x < near.left() || x > near.right()) {
            continue;
        }
        for (const double v : {c.pub[i], c.occ[i]}) {
            if (plottable(v) && near.top() < map.y(v) && map.y(v) < near.bottom()) {
                return true;
            }
        }
    }
    return false;
}

std::optional<QRectF> choose_place(const std::vector<QRectF>& places, const QRectF& inside,
                                   const std::vector<QRectF>& taken,
                                   const std::function<bool(const QRectF&)>& crosses) {
    const auto free_of_labels = [&](const QRectF& box) {
        return inside.contains(box) &&
               std::none_of(taken.begin(), taken.end(),
                            [&](const QRectF& t) { return t.intersects(box); });
    };
    // Crossing a line is tolerated only when no candidate avoids it; leaving the frame given or
    // overlapping a taken label never is, and then there is no place.
    for (const QRectF& box : places) {
        if (free_of_labels(box) && !crosses(box)) {
            return box;
        }
    }
    for (const QRectF& box : places) {
        if (free_of_labels(box)) {
            return box;
        }
    }
    return std::nullopt;
}

std::vector<QRectF> places_beside_vertical(const QRectF& frame, double x, double width,
                                           double height, double off, double first_down) {
    std::vector<QRectF> out;
    // The height is also the loop's step, so it must be positive for the loop to end.
    if (!(height > 0)) {
        return out;
    }
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): rows a box's height apart
    for (double down = first_down; down < frame.height() - height; down += height) {
        // Right of the line is preferred to left at each height, and higher rows to lower ones.
        out.emplace_back(x + off, frame.top() + down, width, height);
        out.emplace_back(x - off - width, frame.top() + down, width, height);
    }
    return out;
}

std::vector<QRectF> places_along_horizontal(const QRectF& frame, double y, double width,
                                            double height, double off, double inset) {
    std::vector<QRectF> out;
    for (const double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // Spreads the boxes over the spare width: a frame 400 wide, a box of 80 and an inset of 10
        // give offsets of 10, 85, 160, 235 and 310.
        const double x = frame.left() + inset + (at * (frame.width() - width - (2 * inset)));
        out.emplace_back(x, y - off - height, width, height);
        out.emplace_back(x, y + off, width, height);
    }
    return out;
}

std::vector<QRectF> places_by_curve(const axis_map& map, const std::vector<double>& h,
                                    const std::vector<double>& v, bool under, double width,
                                    double height, double gap) {
    const QRectF& frame = map.frame;
    std::vector<QRectF> out;
    for (const double at : {0.80, 0.62, 0.44, 0.26, 0.08, 0.9}) {
        const double box_left = frame.left() + (at * (frame.width() - width));
        // Starts at the infinity that any point replaces, so a stretch without points stays
        // infinite and is skipped below.
        double extreme = under ? -HUGE_VAL : HUGE_VAL;
        bool whole = true;
        for (std::size_t i = 0; i < h.size(); ++i) {
            const double x = map.x(h[i]);
            if (x < box_left - gap || x > box_left + width + gap) {
                continue;
            }
            if (!plottable(v[i])) {
                // A hidden value within the stretch rules the place out, as the curve's extent
                // there is unknown.
                whole = false;
                break;
            }
            const double cy = map.y(v[i]);
            // Under the curve the box must clear its lowest point on the page, the largest y; over
            // it, the smallest.
            extreme = under ? std::max(extreme, cy) : std::min(extreme, cy);
        }
        if (whole && std::isfinite(extreme)) {
            out.emplace_back(box_left, under ? extreme + gap : extreme - gap - height, width,
                             height);
        }
    }
    return out;
}

} // namespace kestrel::plot_axes
