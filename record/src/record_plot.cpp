#include "record_plot.hpp"

#include "plot_axes.hpp"
#include "record_numbers.hpp"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <utility>

namespace kestrel::record_paint {
namespace {

namespace axes = plot_axes;

constexpr int plot_samples = 600;

// Both thresholds with h varied and every other input as given, finely enough for the
// categories whose threshold is not monotonic in h.
axes::curves sample(const record_data& d, const axes::h_span& span) {
    axes::curves c;
    c.h.resize(plot_samples + 1);
    c.pub.resize(c.h.size());
    c.occ.resize(c.h.size());
    for (std::size_t i = 0; i < c.h.size(); ++i) {
        inputs in = d.values;
        in.h = span.from + ((span.to - span.from) * static_cast<double>(i) / plot_samples);
        const thresholds t = compute_thresholds(d.codes, in);
        c.h[i] = in.h;
        c.pub[i] = t.eirp_public;
        c.occ[i] = t.eirp_occupational;
    }
    return c;
}

// A line of the legend.
struct line_style {
    QString name;
    QPen pen;
    bool shown;
};

QPen pen(const QColor& c, double width_mm, Qt::PenStyle style) {
    return QPen(c, mm(width_mm), style, Qt::FlatCap);
}

class plot_painter {
public:
    plot_painter(sheet& s, const record_data& d)
        : s_(s), p_(s.painter()), d_(d), conv_(d.conventions), tf_(s.metrics(tick_)),
          lf_(s.metrics(label_)) {}

    void paint(double top, double height);

private:
    QString number(double v) const { return text_of(record_numbers::shortest(v, conv_)); }
    QString as_shown(double v) const { return text_of(format_eirp(v, conv_)); }

    QStringList remarks() const;
    void legend(double top);
    void titles(const QStringList& remarks);
    void h_axis();
    void nothing_to_plot();
    void value_axis();
    void curve(const std::vector<double>& v, const QPen& pn);
    void lines();
    void labels();

    sheet& s_;
    QPainter& p_;
    const record_data& d_;
    const number_conventions& conv_;
    const QFont tick_ = font(7.0);
    const QFont label_ = font(7.5);
    const QFont label_bold_ = font(7.5, true);
    const QFont remark_font_ = font(6.8);
    const QFontMetricsF tf_;
    const QFontMetricsF lf_;

    bool h_known_ = false;
    bool any_curve_ = false;
    bool eirp_line_ = false;
    axes::curves curves_;
    axes::value_span values_;
    axes::axis_map map_;
    std::array<line_style, 4> legend_;
};

void plot_painter::paint(double top, double height) {
    h_known_ = axes::h_shown(d_.values.h);
    const double left = mm(left_edge) + s_.advance(tick_, QStringLiteral("1,000,000")) + mm(6.5);
    const double frame_width = mm(right_edge) - left;
    // Wide enough to hold the minimum heights too, which are marked on the h axis.
    double widest = d_.values.h;
    for (const auto& m : {d_.min_h_public_m, d_.min_h_occupational_m}) {
        if (m && std::isfinite(*m) && (!axes::h_shown(widest) || *m > widest)) {
            widest = *m;
        }
    }
    map_.span = axes::span_of_h(
        widest, frame_width, [&](double end) { return s_.advance(tick_, as_shown(end)); }, mm(3.0));
    curves_ = sample(d_, map_.span);
    values_ = axes::values_of(curves_);
    any_curve_ = !values_.empty();
    eirp_line_ = any_curve_ && d_.eirp_w && axes::plottable(*d_.eirp_w);
    if (eirp_line_) {
        values_.take(*d_.eirp_w);
    }
    map_.range = axes::decades_of(values_);
    const QStringList notes = remarks();

    const double y = s_.heading(QStringLiteral("EIRP thresholds against the height h"), top);
    legend_ = {{
        {QStringLiteral("General public"), pen(public_ink, 0.45, Qt::SolidLine), true},
        {QStringLiteral("Occupational"), pen(occupational_ink, 0.45, Qt::DashLine), true},
        {QStringLiteral("Installation EIRP"), pen(ink, 0.3, Qt::DashDotLine), eirp_line_},
        {QStringLiteral("Installation's h"), pen(quiet, 0.3, Qt::DotLine), h_known_},
    }};
    if (any_curve_) {
        legend(top);
    }

    // The frame: room on the left for the decade labels and the axis title, below for the
    // h labels, the axis title and the remarks.
    const double below = tf_.height() + mm(1.2) + lf_.height() +
                         (notes.isEmpty() ? 0.0 : s_.line(remark_font_) + mm(0.8)) + mm(1.0);
    map_.frame = QRectF(left, y + mm(1.5), frame_width, top + height - below - (y + mm(1.5)));
    p_.setBrush(Qt::NoBrush);
    if (map_.frame.height() < mm(12.0)) {
        s_.text(QStringLiteral("Long texts above leave no room for the plot on this page."), label_,
                mm(left_edge), y + lf_.ascent(), false, quiet);
        return;
    }
    titles(notes);
    h_axis();
    if (!any_curve_) {
        nothing_to_plot();
        return;
    }
    value_axis();
    lines();
    labels();
}

// What the plot cannot show is said under it rather than drawn wrongly.
QStringList plot_painter::remarks() const {
    QStringList out;
    if (!h_known_) {
        out << QStringLiteral("The installation's h (%1 m) is outside the heights plotted.")
                   .arg(number(d_.values.h));
    }
    if (any_curve_ && values_.some_hidden) {
        out << QStringLiteral("Zero, infinite or undefined thresholds are left out.");
    }
    if (any_curve_ && map_.range.clipped_below) {
        out << QStringLiteral("Thresholds more than twelve decades below the highest are cut off.");
    }
    if (any_curve_ && d_.eirp_w && !eirp_line_) {
        out << QStringLiteral("The installation's EIRP cannot be shown on this axis.");
    }
    return out;
}

// The legend on the heading line: line styles, so that black and white print reads.
void plot_painter::legend(double top) {
    double x = mm(right_edge);
    const double mid = top + (s_.metrics(font(10.0, true)).height() / 2);
    for (auto it = legend_.rbegin(); it != legend_.rend(); ++it) {
        if (!it->shown) {
            continue;
        }
        x -= s_.advance(label_, it->name);
        s_.text(it->name, label_, x, mid + (lf_.ascent() / 2.8));
        x -= mm(1.2);
        p_.setPen(it->pen);
        p_.drawLine(QPointF(x - mm(7.0), mid), QPointF(x, mid));
        x -= mm(7.0) + mm(4.0);
    }
}

void plot_painter::titles(const QStringList& remarks) {
    const QRectF& frame = map_.frame;
    const QString h_title = QStringLiteral("Height of the centre of radiation h [m]");
    const double h_title_baseline = frame.bottom() + tf_.height() + mm(1.2) + lf_.ascent();
    s_.text(h_title, label_, frame.center().x() - (s_.advance(label_, h_title) / 2),
            h_title_baseline);
    if (!remarks.isEmpty()) {
        const QString all = remarks.join(QLatin1Char(' '));
        const wrapped w = s_.wrap(all, remark_font_, frame.width(), 1);
        s_.text(w.lines.front(), remark_font_, frame.left(),
                h_title_baseline + lf_.descent() + mm(0.8) + s_.metrics(remark_font_).ascent(),
                false, quiet);
    }
    // The unit alone on a plot squeezed too low for the whole title.
    const QString whole = QStringLiteral("EIRP threshold [W]");
    const QString title =
        s_.advance(label_, whole) < frame.height() ? whole : QStringLiteral("[W]");
    p_.save();
    p_.translate(mm(left_edge) + lf_.ascent(), frame.center().y());
    p_.rotate(-90);
    s_.text(title, label_, -s_.advance(label_, title) / 2, 0);
    p_.restore();
}

// h ticks on multiples of the step, and the start of the span when there is room.
void plot_painter::h_axis() {
    const QRectF& frame = map_.frame;
    const auto label = [&](double t) {
        const QString s = as_shown(t);
        s_.text(s, tick_, map_.x(t) - (s_.advance(tick_, s) / 2),
                frame.bottom() + mm(0.8) + tf_.ascent());
    };
    for (const axes::h_tick& t : axes::h_ticks(map_.span)) {
        if (any_curve_ && t.inner) {
            p_.setPen(QPen(grid_major, mm(0.15)));
            p_.drawLine(QPointF(map_.x(t.at), frame.top()), QPointF(map_.x(t.at), frame.bottom()));
        }
        label(t.at);
    }
    if (axes::start_labelled(map_, s_.advance(tick_, QStringLiteral("00000")))) {
        label(map_.span.from);
    }
}

void plot_painter::nothing_to_plot() {
    const QRectF& frame = map_.frame;
    p_.setPen(QPen(ink, mm(0.25)));
    p_.drawRect(frame);
    const QString none =
        QStringLiteral("No threshold between %1 m and %2 m is a positive finite number, so "
                       "there is nothing to plot.")
            .arg(as_shown(map_.span.from), as_shown(map_.span.to));
    s_.text(none, label_, frame.center().x() - (s_.advance(label_, none) / 2), frame.center().y(),
            false, quiet);
}

// The grid and the decade labels.
void plot_painter::value_axis() {
    const QRectF& frame = map_.frame;
    for (const axes::decade_line& l : axes::decade_lines(map_.range, frame, tf_.height())) {
        if (l.grid) {
            s_.hline(frame.left(), frame.right(), l.y, 0.15, grid_major);
        }
        for (const double my : l.minor) {
            s_.hline(frame.left(), frame.right(), my, 0.1, grid_minor);
        }
        if (!l.labelled) {
            continue;
        }
        const double baseline = l.y + (tf_.ascent() * 0.35);
        const double right = frame.left() - mm(1.2);
        if (!l.power_form) {
            s_.text(as_shown(std::pow(10.0, l.exponent)), tick_, right, baseline, true);
            continue;
        }
        // 10 with a raised exponent, which the text face has no glyphs for.
        const QFont sup = font(5.2);
        const QString exponent = (l.exponent < 0 ? text_of(conv_.minus_sign) : QString()) +
                                 QString::number(std::fabs(l.exponent));
        s_.text(exponent, sup, right, baseline - (tf_.ascent() * 0.45), true);
        s_.text(QStringLiteral("10"), tick_, right - s_.advance(sup, exponent), baseline, true);
    }
    p_.setPen(QPen(ink, mm(0.25)));
    p_.drawRect(frame);
}

// A curve broken wherever a value cannot be shown on a log axis.
void plot_painter::curve(const std::vector<double>& v, const QPen& pn) {
    p_.setPen(pn);
    QPainterPath path;
    bool open = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!axes::plottable(v[i])) {
            open = false;
            continue;
        }
        // Far below the axis is drawn just below it, where the clip ends it.
        const QPointF pt(map_.x(curves_.h[i]),
                         std::min(map_.y(v[i]), map_.frame.bottom() + mm(1.0)));
        if (open) {
            path.lineTo(pt);
        } else {
            path.moveTo(pt);
            open = true;
        }
    }
    p_.drawPath(path);
}

// The curves, the installation's EIRP across and its h upright, with its thresholds marked.
void plot_painter::lines() {
    const QRectF& frame = map_.frame;
    p_.save();
    p_.setClipRect(frame.adjusted(-mm(0.3), -mm(0.3), mm(0.3), mm(0.3)));
    curve(curves_.pub, legend_[0].pen);
    curve(curves_.occ, legend_[1].pen);
    if (eirp_line_) {
        p_.setPen(legend_[2].pen);
        const double ey = map_.y(*d_.eirp_w);
        p_.drawLine(QPointF(frame.left(), ey), QPointF(frame.right(), ey));
    }
    if (h_known_) {
        const double hx = map_.x(d_.values.h);
        p_.setPen(legend_[3].pen);
        p_.drawLine(QPointF(hx, frame.top()), QPointF(hx, frame.bottom()));
        p_.setPen(Qt::NoPen);
        for (const auto& [v, c] : {std::pair{d_.result.eirp_public, public_ink},
                                   std::pair{d_.result.eirp_occupational, occupational_ink}}) {
            if (axes::plottable(v) && std::log10(v) >= map_.range.lo) {
                p_.setBrush(c);
                p_.drawEllipse(QPointF(hx, map_.y(v)), mm(0.8), mm(0.8));
            }
        }
        p_.setBrush(Qt::NoBrush);
    }
    p_.restore();
    // Each minimum height as a mark on the h axis in its population's colour: from there up
    // every height is compliant.
    p_.save();
    p_.setPen(Qt::NoPen);
    for (const auto& [m, c] : {std::pair{d_.min_h_public_m, public_ink},
                               std::pair{d_.min_h_occupational_m, occupational_ink}}) {
        if (!m || *m < map_.span.from || *m > map_.span.to) {
            continue;
        }
        const double mx = map_.x(*m);
        const double base = frame.bottom();
        p_.setBrush(c);
        p_.drawPolygon(QPolygonF({QPointF(mx, base - mm(2.2)), QPointF(mx - mm(1.1), base),
                                  QPointF(mx + mm(1.1), base)}));
    }
    p_.restore();
}

// Labels on a white ground, each at the first of its places where it stays inside the
// frame and clear of the other labels and of every line; failing that, at the first
// place clear of the other labels.
void plot_painter::labels() {
    const QRectF& frame = map_.frame;
    std::vector<QRectF> taken;
    const QRectF inside = frame.adjusted(mm(0.4), mm(0.4), -mm(0.4), -mm(0.4));
    const double h_x = h_known_ ? map_.x(d_.values.h) : -HUGE_VAL;
    const double eirp_y = eirp_line_ ? map_.y(*d_.eirp_w) : -HUGE_VAL;
    const auto crosses = [&](const QRectF& box) {
        return axes::crosses_a_line(box, mm(0.4), h_x, eirp_y, curves_, map_);
    };
    const auto put = [&](const QString& text, const QFont& f, const std::vector<QRectF>& places,
                         const QColor& c) {
        const std::optional<QRectF> chosen = axes::choose_place(places, inside, taken, crosses);
        if (!chosen) {
            return;
        }
        p_.fillRect(*chosen, Qt::white);
        s_.text(text, f, chosen->left() + mm(0.6), chosen->top() + mm(0.3) + lf_.ascent(), false,
                c);
        taken.push_back(*chosen);
    };
    const double box_height = lf_.height() + mm(0.6);
    const auto width = [&](const QFont& f, const QString& text) {
        return s_.advance(f, text) + mm(1.2);
    };
    if (h_known_) {
        const QString t = QStringLiteral("h = ") + number(d_.values.h) + QStringLiteral(" m");
        put(t, label_,
            axes::places_beside_vertical(frame, h_x, width(label_, t), box_height, mm(0.8),
                                         mm(1.0)),
            ink);
    }
    if (eirp_line_) {
        const QString t =
            QStringLiteral("Installation EIRP ") + number(*d_.eirp_w) + QStringLiteral(" W");
        put(t, label_,
            axes::places_along_horizontal(frame, eirp_y, width(label_, t), box_height, mm(0.5),
                                          mm(1.5)),
            ink);
    }
    // A curve's label under (public) or over (occupational) its line across the label's
    // width, so that the two never sit between the lines in each other's way.
    const auto curve_label = [&](const QString& text, const std::vector<double>& v, bool under,
                                 const QColor& c) {
        put(text, label_bold_,
            axes::places_by_curve(map_, curves_.h, v, under, width(label_bold_, text), box_height,
                                  mm(1.0)),
            c);
    };
    curve_label(QStringLiteral("General public"), curves_.pub, true, public_ink);
    curve_label(QStringLiteral("Occupational"), curves_.occ, false, occupational_ink);
}

} // namespace

void paint_plot(sheet& s, const record_data& d, double top, double height) {
    plot_painter(s, d).paint(top, height);
}

} // namespace kestrel::record_paint
