/*
 * Paints the record's result table and method basis from values already worked out in the data;
 * the sum P + G − L is the only figure calculated here. results() and method() take the y where
 * they start and return the y below their last line, so flow() can stack them. The row helpers
 * return a height instead, which the caller adds to its own y. Both sections run once dry and once
 * painting, so their heights must come from the data and fonts alone and not from the pass.
 */
#include "kestrel/record_builder.hpp"
#include "record_numbers.hpp"
#include "record_pages.hpp"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace kestrel::record_paint {
namespace {

namespace num = record_numbers;

// The verdict of a population in one sentence of the method's own wording.
const QString verdict_meaning = QStringLiteral(
    "An installation with an EIRP at or below the threshold is considered compliant at the "
    "assessment location according to ITU-T K.52 without requiring further assessment; "
    "otherwise a more accurate method shall be used to demonstrate compliance.");

} // namespace

// The value is rounded up before it is formatted, so the formatter is handed the raised value and
// not the raw one. installation() uses this for the site totals too, which keeps both kinds of
// ratio in the same form.
QString record_pages::ratio(double r) const {
    return text_of(num::significant(ratio_rounded_up(r), ratio_digits, conv_, true));
}

// A value cell of the results table, right-aligned, shrunk and wrapped when a number is
// too long for its column rather than cut.
double record_pages::value_cell(const QString& value, bool bold, double right, double width,
                                double top, bool draw) {
    // The first wrap allows one line only, so w.cut tells that the value needs more. Only then
    // does the cell fall back to the 7.0 font, with a line limit so high that it does not bind in
    // practice.
    QFont f = font(8.5, bold);
    wrapped w = s_.wrap(value, f, width, 1);
    if (w.cut) {
        f = font(7.0, bold);
        w = s_.wrap(value, f, width, 100000);
    }
    if (draw) {
        s_.lines(w.lines, f, right, top, true);
    }
    // The height uses whichever font was chosen above and does not depend on `draw`, so a
    // measuring call and a painting call with the same width agree.
    return s_.line(f) * static_cast<double>(w.lines.size());
}

// Measures both cells first with `draw` false, where right edge and top do not matter and are
// passed as 0, then paints them. The row is as high as the tallest of the key line and the two
// cells, plus a gap of 0.45 mm, so a value that wraps pushes the next row down.
double record_pages::result_row(const QString& key, const QString& pub, const QString& occ,
                                double top, bool bold) {
    // Millimetres from the left edge. With a width of 50 the public cell covers 76 to 126, which
    // leaves 76 for the key, and the key is not wrapped. The heading "General public" in results()
    // repeats 126.0 and has to move together with this.
    constexpr double public_right = 126.0;
    constexpr double width = 50.0;
    const QFont k = font(8.5);
    const double h = std::max({s_.line(k), value_cell(pub, bold, 0, mm(width), 0, false),
                               value_cell(occ, bold, 0, mm(width), 0, false)});
    // text() takes a baseline, hence the added ascent, while value_cell() takes the top of its
    // first line.
    s_.text(key, k, mm(left_edge), top + s_.metrics(k).ascent(), false, quiet);
    value_cell(pub, bold, mm(left_edge + public_right), mm(width), top, true);
    value_cell(occ, bold, mm(right_edge), mm(width), top, true);
    return h + mm(0.45);
}

// Shows each part both as the number used and as the user typed it, so that a reader can check how
// the input was read. The result is empty when the EIRP was not built from parts; results() calls
// this only when it was.
QString record_pages::eirp_source() const {
    if (d_.eirp_from) {
        const eirp_parts& p = *d_.eirp_from;
        // All three are logarithmic, so gains add and losses subtract: 43 dBm + 17 dBi − 3 dB = 57
        // dBm, about 501 W.
        const double dbm = p.power_dbm + p.gain_dbi - p.loss_db;
        return QStringLiteral("from transmitter power P = ") + number(p.power_dbm) +
               QStringLiteral(" dBm (given as \u201C") + text_of(p.power_typed) +
               QStringLiteral("\u201D), antenna gain G = ") + number(p.gain_dbi) +
               QStringLiteral(" dBi (\u201C") + text_of(p.gain_typed) +
               QStringLiteral("\u201D) and losses L = ") + number(p.loss_db) +
               QStringLiteral(" dB (\u201C") + text_of(p.loss_typed) +
               QStringLiteral("\u201D): P + G \u2212 L = ") + number(dbm) + QStringLiteral(" dBm");
    }
    return {};
}

// The thresholds are painted in every record. The ratio and verdict rows need an EIRP, and the
// height rows need d_.solved, so the section's height varies with the data.
double record_pages::results(double top) {
    double y = s_.heading(QStringLiteral("Result"), top);
    const QString watt = QStringLiteral(" W");
    if (d_.eirp_w) {
        // The same power in both units, the second derived from the watts: 100 W is 50 dBm.
        QString eirp = number(*d_.eirp_w) + watt + QStringLiteral(" = ") +
                       text_of(num::dbm(*d_.eirp_w, conv_));
        if (!d_.eirp_typed.empty()) {
            eirp += QStringLiteral(" (given as \u201C") + text_of(d_.eirp_typed) +
                    QStringLiteral("\u201D)");
        }
        y += key_value(QStringLiteral("Installation EIRP"), eirp, font(8.5, true), y);
        if (d_.eirp_from) {
            y += mm(0.4) + key_value(QStringLiteral("Obtained"), eirp_source(), font(8.0), y);
        }
    } else {
        y += key_value(QStringLiteral("Installation EIRP"),
                       QStringLiteral("not given, so no verdict and no exposure ratio"), font(8.5),
                       y);
    }
    y += mm(1.6);
    const QFont head = font(8.0, true);
    const double baseline_head = y + s_.metrics(head).ascent();
    s_.text(QStringLiteral("General public"), head, mm(left_edge + 126.0), baseline_head, true,
            quiet);
    s_.text(QStringLiteral("Occupational"), head, mm(right_edge), baseline_head, true, quiet);
    y += s_.line(head) + mm(0.5);
    s_.hline(mm(left_edge), mm(right_edge), y, 0.15, rule);
    y += mm(0.8);

    // The first row carries the threshold texts as the data holds them; the second formats the
    // numbers behind them with number(), so that rounding in the first stays visible.
    y += result_row(QStringLiteral("EIRP threshold"), one_line(d_.public_text) + watt,
                    one_line(d_.occupational_text) + watt, y, true);
    y += result_row(QStringLiteral("EIRP threshold, full precision"),
                    number(d_.result.eirp_public) + watt,
                    number(d_.result.eirp_occupational) + watt, y);
    if (d_.eirp_w) {
        // A ratio can be missing even when an EIRP is given; the cell then shows a dash and not a
        // zero, which would read as full compliance.
        const auto shown = [&](const std::optional<double>& r) {
            return r ? ratio(*r) : QStringLiteral("\u2014");
        };
        y += result_row(QStringLiteral("Exposure ratio (EIRP / threshold), rounded up"),
                        shown(d_.ratio_public), shown(d_.ratio_occupational), y);
        const auto verdict = [](const std::string& v) {
            return v.empty() ? QStringLiteral("\u2014") : one_line(v);
        };
        y += result_row(QStringLiteral("Verdict"), verdict(d_.public_verdict),
                        verdict(d_.occupational_verdict), y, true);
    }
    if (d_.solved) {
        // No value here means that no minimum height was found, so the cell says "none" and not a
        // dash.
        const auto height = [&](const std::optional<double>& h) {
            return h ? text_of(num::height_up(*h, conv_)) : QStringLiteral("none");
        };
        y += result_row(QStringLiteral("Minimum height h (\u25B2 on the plot)"),
                        height(d_.min_h_public_m), height(d_.min_h_occupational_m), y);
        // Every compliant interval, where there is more to say than the minimum height:
        // a gap below it, or no height from which all above comply.
        const auto intervals = [&](const std::vector<height_interval>& all) {
            QStringList parts;
            for (const height_interval& i : all) {
                // Exact on the millimetre grid: rounding either bound would overstate.
                parts << text_of(num::shortest(i.from_m, conv_)) + QStringLiteral(" \u2013 ") +
                             text_of(num::shortest(i.to_m, conv_)) + QStringLiteral(" m");
            }
            return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
        };
        // True when a single interval starts exactly at the minimum height, so that the row above
        // already says it all. With a minimum of 5.2 m, one interval from 5.2 m needs no further
        // row, but 0 to 1 m and then 5.2 m upwards does. An empty list gives false, so the row
        // then appears and says "none".
        const auto only_from_minimum = [](const std::vector<height_interval>& all,
                                          const std::optional<double>& minimum) {
            return all.size() == 1 && minimum && all.front().from_m == *minimum;
        };
        // One population with more to say is enough to bring in the row, which then shows the
        // intervals of both.
        if (!only_from_minimum(d_.compliant_public_m, d_.min_h_public_m) ||
            !only_from_minimum(d_.compliant_occupational_m, d_.min_h_occupational_m)) {
            y += result_row(QStringLiteral("Compliant heights h"), intervals(d_.compliant_public_m),
                            intervals(d_.compliant_occupational_m), y);
        }
    }
    y += mm(1.2);
    const QFont note = font(7.8);
    const wrapped w = s_.wrap(verdict_meaning, note, mm(content_width), 100000);
    y += s_.lines(w.lines, note, mm(left_edge), y, false, quiet);
    return y;
}

// The `row` helper captures y by reference and moves it on, so the rows appear in the order of the
// calls.
double record_pages::method(double top) {
    double y = s_.heading(QStringLiteral("Method basis"), top);
    const QFont value = font(8.0);
    const double gap = mm(0.4);
    const auto row = [&](const QString& key, const QString& text) {
        y += key_value(key, text, value, y) + gap;
    };
    row(QStringLiteral("Method"),
        QStringLiteral("ITU-T Recommendation K.52 conservative approach with the ICNIRP "
                       "limits (editions not named)"));
    const method_basis& b = d_.basis;
    if (b.public_w_m2 && b.occupational_w_m2) {
        QString levels = QStringLiteral("power density ") + number(*b.public_w_m2) +
                         QStringLiteral(" W/m\u00B2 general public, ") +
                         number(*b.occupational_w_m2) + QStringLiteral(" W/m\u00B2 workers");
        // Only range 2 has levels that depend on the frequency. At f = 900 MHz they are 900 / 200
        // = 4.5 and 900 / 40 = 22.5 W/m²; the factor in the formula is then 4π × 4.5, about 56.5.
        if (d_.codes.range == 2) {
            levels += QStringLiteral(" (f / 200 and f / 40 at f = ") + number(d_.values.f) +
                      QStringLiteral(" MHz)");
        }
        levels += QStringLiteral("; each factor of the formulas is 4\u03C0 times it");
        row(QStringLiteral("Reference levels"), levels);
    }
    if (!b.formula1.empty()) {
        const QString first = QStringLiteral("candidate 1 = ") + text_of(b.formula1) +
                              QStringLiteral(" = ") + number(b.candidate1_w) + QStringLiteral(" W");
        const QString second = QStringLiteral("candidate 2 = ") + text_of(b.formula2) +
                               QStringLiteral(" = ") + number(b.candidate2_w) +
                               QStringLiteral(" W");
        QString governs;
        // This has to be tested before the comparison below: NaN is not equal to NaN, so two
        // candidates that are not numbers would otherwise read as "candidate 0 governs".
        if (b.governing == 0) {
            governs = QStringLiteral("neither candidate is a number: ");
        } else if (b.candidate1_w == b.candidate2_w) {
            governs = QStringLiteral("both candidates equal: ");
        } else {
            governs = QStringLiteral("candidate %1 governs, the smaller: ").arg(b.governing);
        }
        // The governing candidate is written first, so the order is swapped only when candidate 2
        // governs.
        row(QStringLiteral("Formula"),
            governs +
                (b.governing == 2 ? second + QStringLiteral("; ") + first
                                  : first + QStringLiteral("; ") + second) +
                QStringLiteral("; occupational threshold five times the public one"));
        QStringList terms;
        for (const record_field& t : b.terms) {
            terms << text_of(t.name) + QStringLiteral(" = ") + text_of(t.value);
        }
        row(QStringLiteral("With"), terms.join(QStringLiteral("; ")));
    } else {
        row(QStringLiteral("Formula"), QStringLiteral("no formula cell for these categories"));
    }
    // A centre of radiation at h = 10 m gives u = 8 m.
    row(QStringLiteral("Person height"),
        QStringLiteral("2 m assumed: u = h \u2212 2 m, the centre of radiation's height above "
                       "a person's head"));
    return y;
}

} // namespace kestrel::record_paint
