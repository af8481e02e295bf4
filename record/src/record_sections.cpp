#include "record_sections.hpp"

#include "category_panels.hpp"
#include "kestrel/record_builder.hpp"
#include "record_numbers.hpp"
#include "record_plot.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kestrel::record_paint {
namespace {

namespace num = record_numbers;

QString range_caption(int range) {
    switch (range) {
    case 1:
        return QStringLiteral("100 - 400 MHz");
    case 2:
        return QStringLiteral("400 - 2 000 MHz");
    case 3:
        return QStringLiteral("2 000 - 300 000 MHz");
    default:
        return QStringLiteral("not chosen");
    }
}

// The verdict of a population in one sentence of the method's own wording.
const QString verdict_meaning = QStringLiteral(
    "An installation with an EIRP at or below the threshold is considered compliant at the "
    "assessment location according to ITU-T K.52 without requiring further assessment; "
    "otherwise a more accurate method shall be used to demonstrate compliance.");

QString code_point(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The record, laid out twice: once without drawing, to count its pages, then drawn.
class record_pages {
public:
    record_pages(sheet& s, const record_data& d, const record_pictures& pictures,
                 double paper_height, const std::function<void()>& new_page)
        : s_(s), d_(d), pictures_(pictures), conv_(d.conventions),
          footer_top_(footer_top(paper_height)), new_page_(new_page) {}

    void paint() {
        s_.set_dry(true);
        flow();
        total_ = page_;
        page_ = 1;
        s_.set_dry(false);
        next_break_ = 0;
        flow();
    }

private:
    QString number(double v) const { return text_of(num::shortest(v, conv_)); }
    double bottom() const { return mm(footer_top_) - mm(2.0); }
    double value_width() const { return mm(content_width - label_column); }

    void flow() {
        double y = header(mm(top_edge));
        y = place(y + mm(section_gap), [this](double t) { return installation(t); });
        y = place(y + mm(section_gap), [this](double t) { return categories(t); });
        y = place(y + mm(section_gap), [this](double t) { return inputs_table(t); });
        y = place(y + mm(section_gap), [this](double t) { return results(t); });
        y = notes(y + mm(section_gap));
        y = place(y + mm(section_gap), [this](double t) { return method(t); });
        y = plot(y + mm(section_gap));
        undrawn(y + mm(section_gap));
        footer();
    }

    // A section kept on one page: on the next one when it does not fit in what is left.
    // The first pass measures each section once and keeps where the pages break; the
    // second draws it where the first put it.
    template <class Section> double place(double y, Section&& section) {
        if (s_.dry()) {
            const double height = section(0.0);
            const bool breaks = y + height > bottom() && y > first_line_ + mm(1.0);
            breaks_.push_back(breaks);
            return (breaks ? next_page() : y) + height;
        }
        if (next_break_ < breaks_.size() && breaks_[next_break_++]) {
            y = next_page();
        }
        return section(y);
    }

    double next_page() {
        footer();
        if (!s_.dry()) {
            new_page_();
        }
        ++page_;
        const QFont f = font(9.0, true);
        double y = mm(top_edge);
        s_.text(QStringLiteral("EIRP threshold assessment record, continued"), f, mm(left_edge),
                y + s_.metrics(f).ascent());
        y += s_.line(f) + mm(0.8);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.3, ink);
        first_line_ = y + mm(2.0);
        return first_line_;
    }

    // A key-value row: the key in the key column, the value wrapped beside it, whole.
    double key_value(const QString& key, const QString& value, const QFont& value_font,
                     double top) {
        const wrapped w = s_.wrap(value, value_font, value_width(), 100000);
        const QFont k = font(8.5, false);
        const QFontMetricsF kf = s_.metrics(k);
        const QFontMetricsF vf = s_.metrics(value_font);
        const QStringList key_lines = s_.wrap(key, k, mm(label_column - 2.0), 100000).lines;
        // Both on the first value line's baseline.
        const double baseline = top + std::max(kf.ascent(), vf.ascent());
        s_.lines(key_lines, k, mm(left_edge), baseline - kf.ascent(), false, quiet);
        s_.lines(w.lines, value_font, mm(left_edge + label_column), baseline - vf.ascent());
        return std::max(kf.lineSpacing() * static_cast<double>(key_lines.size()),
                        vf.lineSpacing() * static_cast<double>(w.lines.size()));
    }

    // Two key-value pairs side by side, each value wrapped in its half, whole.
    double two_columns(const QString& key1, const QString& value1, const QString& key2,
                       const QString& value2, const QFont& f, double top) {
        constexpr double right_x = 104.0;
        constexpr double right_label = 22.0;
        const QFont k = font(8.5);
        const QFontMetricsF kf = s_.metrics(k);
        const QFontMetricsF vf = s_.metrics(f);
        const double baseline = top + std::max(kf.ascent(), vf.ascent());
        const wrapped left =
            s_.wrap(value1, f, mm(right_x - left_edge - label_column - 3.0), 100000);
        const wrapped right = s_.wrap(value2, f, mm(right_edge - right_x - right_label), 100000);
        s_.text(key1, k, mm(left_edge), baseline, false, quiet);
        s_.lines(left.lines, f, mm(left_edge + label_column), baseline - vf.ascent());
        s_.text(key2, k, mm(right_x), baseline, false, quiet);
        s_.lines(right.lines, f, mm(right_x + right_label), baseline - vf.ascent());
        return std::max({kf.lineSpacing(),
                         vf.lineSpacing() * static_cast<double>(left.lines.size()),
                         vf.lineSpacing() * static_cast<double>(right.lines.size())});
    }

    double header(double top) {
        const QFont title = font(16.0, true);
        const QFontMetricsF tf = s_.metrics(title);
        s_.text(QStringLiteral("EIRP threshold assessment record"), title, mm(left_edge),
                top + tf.ascent());
        double y = top + tf.height() + mm(1.2);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.5, ink);
        y += mm(2.2);

        const QString site = one_line(d_.site);
        if (site.isEmpty()) {
            y += key_value(QStringLiteral("Site"), QStringLiteral("not given"), font(11.0), y);
        } else {
            // Large while it fits on two lines; smaller for a long name, which then wraps as
            // far as it goes: the whole name is always on the page.
            QFont f = font(11.5, true);
            if (s_.wrap(site, f, value_width(), 2).cut) {
                f = font(9.0, true);
            }
            y += key_value(QStringLiteral("Site"), site, f, y);
        }
        y += mm(1.0);
        const QFont small = font(8.5);
        const double row_gap = mm(0.6);
        QString program = QStringLiteral("Kestrel ") + one_line(d_.program_version);
        program += d_.program_build.empty()
                       ? QStringLiteral(" (not built from git)")
                       : QStringLiteral(", build ") + one_line(d_.program_build);
        // The date and the digest with the program's version and build in the right half.
        y += two_columns(QStringLiteral("Date and time"), one_line(d_.timestamp),
                         QStringLiteral("Program"), program, small, y) +
             row_gap;
        y += two_columns(QStringLiteral("Record digest"), text_of(d_.digest),
                         QStringLiteral("Same inputs"), QStringLiteral("give the same digest"),
                         small, y);
        first_line_ = mm(top_edge);
        return y;
    }

    double installation(double top) {
        double y = s_.heading(QStringLiteral("Installation"), top);
        const QFont value = font(8.5);
        const double gap = mm(0.6);
        const auto row = [&](const QString& key, const QString& text) {
            y += key_value(key, text, value, y) + gap;
        };
        const auto given = [](const std::string& t) {
            return t.empty() ? QStringLiteral("not given") : one_line(t);
        };
        y += two_columns(QStringLiteral("Assessor"), given(d_.assessor),
                         QStringLiteral("Organisation"), given(d_.organisation), value, y) +
             gap;
        for (const record_field& f : d_.fields) {
            row(one_line(f.name), one_line(f.value));
        }
        if (d_.site_ref.position > 0) {
            const site_reference& r = d_.site_ref;
            QString text =
                QStringLiteral("%1 of %2 transmitters at ").arg(r.position).arg(r.transmitters) +
                (d_.site.empty() ? QStringLiteral("this site") : one_line(d_.site));
            if (r.total_public) {
                text += QStringLiteral("; site total ") + ratio(*r.total_public) +
                        QStringLiteral(" (public): ") + one_line(r.public_verdict);
            }
            if (r.total_occupational) {
                text += QStringLiteral("; ") + ratio(*r.total_occupational) +
                        QStringLiteral(" (occupational): ") + one_line(r.occupational_verdict);
            }
            if (!r.source.empty()) {
                text += QStringLiteral("; from ") + one_line(r.source);
            }
            row(QStringLiteral("Site"), text);
        }
        QString frequency = range_caption(d_.codes.range);
        if (d_.codes.range == 2) {
            frequency += QStringLiteral(", precise frequency f = ") + number(d_.values.f) +
                         QStringLiteral(" MHz");
        } else if (d_.codes.range == 1 || d_.codes.range == 3) {
            frequency += QStringLiteral(" (no precise frequency in this range)");
        }
        y += key_value(QStringLiteral("Frequency range"), frequency, value, y);
        return y;
    }

    double categories(double top) {
        double y = top;
        const double gap = mm(8.0);
        const double panel_width = (mm(content_width) - gap) / 2;
        const std::array<category_panel, 2> panels{accessibility_panel(d_.codes.acc),
                                                   directivity_panel(d_.codes.dir)};
        const QFont head = font(9.0, true);
        const QFont body = font(7.6);
        std::array<wrapped, 2> captions;
        double caption_height = 0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            captions[i] = s_.wrap(panels[i].caption, body, panel_width, 100000);
            if (panels[i].caption.isEmpty()) {
                captions[i].lines.clear();
            }
            caption_height = std::max(
                caption_height, s_.line(body) * static_cast<double>(captions[i].lines.size()));
        }
        const double picture_top = y + s_.line(head) + mm(0.6) + caption_height + mm(1.6);
        const double picture_width = mm(38.0);
        const double picture_height = picture_width * 520.0 / 640.0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const double x = mm(left_edge) + (static_cast<double>(i) * (panel_width + gap));
            s_.text(panels[i].heading, head, x, y + s_.metrics(head).ascent());
            s_.lines(captions[i].lines, body, x, y + s_.line(head) + mm(0.6));
            if (!panels[i].picture.isEmpty() && !s_.dry()) {
                picture(s_,
                        QRectF(x + ((panel_width - picture_width) / 2), picture_top, picture_width,
                               picture_height),
                        pictures_, panels[i].picture);
            }
        }
        return picture_top + picture_height;
    }

    double inputs_table(double top) {
        double y = s_.heading(QStringLiteral("Inputs"), top);
        const QFont head = font(8.0, true);
        const QFont cell = font(8.5);
        // Columns, mm from the left edge: quantity, symbol, typed (right), read (right), unit.
        const double symbol_x = 92.0;
        const double typed_right = 130.0;
        const double read_right = 164.0;
        const double unit_x = 167.0;
        const double baseline_head = y + s_.metrics(head).ascent();
        s_.text(QStringLiteral("Quantity"), head, mm(left_edge), baseline_head, false, quiet);
        s_.text(QStringLiteral("Symbol"), head, mm(left_edge + symbol_x), baseline_head, false,
                quiet);
        s_.text(QStringLiteral("As typed"), head, mm(left_edge + typed_right), baseline_head, true,
                quiet);
        s_.text(QStringLiteral("As read"), head, mm(left_edge + read_right), baseline_head, true,
                quiet);
        s_.text(QStringLiteral("Unit"), head, mm(left_edge + unit_x), baseline_head, false, quiet);
        y += s_.line(head) + mm(0.5);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.15, rule);
        y += mm(0.8);

        const QFontMetricsF cf = s_.metrics(cell);
        const auto elide = [&](const QString& t, double width) {
            return cf.elidedText(t, Qt::ElideRight, mm(width));
        };
        for (const record_input& e : d_.entries) {
            const double baseline = y + cf.ascent();
            s_.text(elide(one_line(e.description), symbol_x - 3.0), cell, mm(left_edge), baseline);
            s_.text(elide(one_line(e.symbol), typed_right - symbol_x - 24.0), cell,
                    mm(left_edge + symbol_x), baseline);
            s_.text(elide(one_line(e.typed), 30.0), cell, mm(left_edge + typed_right), baseline,
                    true);
            s_.text(elide(number(e.value), read_right - typed_right - 3.0), cell,
                    mm(left_edge + read_right), baseline, true);
            s_.text(elide(one_line(e.unit), right_edge - left_edge - unit_x), cell,
                    mm(left_edge + unit_x), baseline);
            y += cf.lineSpacing() + mm(0.35);
        }
        if (d_.entries.empty()) {
            s_.text(QStringLiteral("No inputs."), font(8.5), mm(left_edge), y + cf.ascent(), false,
                    quiet);
            y += cf.lineSpacing();
        }
        const QFont small = font(8.0);
        for (const std::string& a : d_.adjustments) {
            y += mm(0.6) + key_value(QStringLiteral("Read differently"), one_line(a), small, y);
        }
        for (const std::string& i : d_.ignored) {
            y += mm(0.6) + key_value(QStringLiteral("Given, not read"), one_line(i), small, y);
        }
        return y;
    }

    QString ratio(double r) const {
        return text_of(num::significant(ratio_rounded_up(r), ratio_digits, conv_, true));
    }

    // A value cell of the results table, right-aligned, shrunk and wrapped when a number is
    // too long for its column rather than cut.
    double value_cell(const QString& value, bool bold, double right, double width, double top,
                      bool draw) {
        QFont f = font(8.5, bold);
        wrapped w = s_.wrap(value, f, width, 1);
        if (w.cut) {
            f = font(7.0, bold);
            w = s_.wrap(value, f, width, 100000);
        }
        if (draw) {
            s_.lines(w.lines, f, right, top, true);
        }
        return s_.line(f) * static_cast<double>(w.lines.size());
    }

    double result_row(const QString& key, const QString& pub, const QString& occ, double top,
                      bool bold = false) {
        constexpr double public_right = 126.0;
        constexpr double width = 50.0;
        const QFont k = font(8.5);
        const double h = std::max({s_.line(k), value_cell(pub, bold, 0, mm(width), 0, false),
                                   value_cell(occ, bold, 0, mm(width), 0, false)});
        s_.text(key, k, mm(left_edge), top + s_.metrics(k).ascent(), false, quiet);
        value_cell(pub, bold, mm(left_edge + public_right), mm(width), top, true);
        value_cell(occ, bold, mm(right_edge), mm(width), top, true);
        return h + mm(0.45);
    }

    QString eirp_source() const {
        if (d_.eirp_from) {
            const eirp_parts& p = *d_.eirp_from;
            const double dbm = p.power_dbm + p.gain_dbi - p.loss_db;
            return QStringLiteral("from transmitter power P = ") + number(p.power_dbm) +
                   QStringLiteral(" dBm (given as \u201C") + text_of(p.power_typed) +
                   QStringLiteral("\u201D), antenna gain G = ") + number(p.gain_dbi) +
                   QStringLiteral(" dBi (\u201C") + text_of(p.gain_typed) +
                   QStringLiteral("\u201D) and losses L = ") + number(p.loss_db) +
                   QStringLiteral(" dB (\u201C") + text_of(p.loss_typed) +
                   QStringLiteral("\u201D): P + G \u2212 L = ") + number(dbm) +
                   QStringLiteral(" dBm");
        }
        return {};
    }

    double results(double top) {
        double y = s_.heading(QStringLiteral("Result"), top);
        const QString watt = QStringLiteral(" W");
        if (d_.eirp_w) {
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
                           QStringLiteral("not given, so no verdict and no exposure ratio"),
                           font(8.5), y);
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

        y += result_row(QStringLiteral("EIRP threshold"), one_line(d_.public_text) + watt,
                        one_line(d_.occupational_text) + watt, y, true);
        y += result_row(QStringLiteral("EIRP threshold, full precision"),
                        number(d_.result.eirp_public) + watt,
                        number(d_.result.eirp_occupational) + watt, y);
        if (d_.eirp_w) {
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
            const auto only_from_minimum = [](const std::vector<height_interval>& all,
                                              const std::optional<double>& minimum) {
                return all.size() == 1 && minimum && all.front().from_m == *minimum;
            };
            if (!only_from_minimum(d_.compliant_public_m, d_.min_h_public_m) ||
                !only_from_minimum(d_.compliant_occupational_m, d_.min_h_occupational_m)) {
                y += result_row(QStringLiteral("Compliant heights h"),
                                intervals(d_.compliant_public_m),
                                intervals(d_.compliant_occupational_m), y);
            }
        }
        y += mm(1.2);
        const QFont note = font(7.8);
        const wrapped w = s_.wrap(verdict_meaning, note, mm(content_width), 100000);
        y += s_.lines(w.lines, note, mm(left_edge), y, false, quiet);
        return y;
    }

    double method(double top) {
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
            if (d_.codes.range == 2) {
                levels += QStringLiteral(" (f / 200 and f / 40 at f = ") + number(d_.values.f) +
                          QStringLiteral(" MHz)");
            }
            levels += QStringLiteral("; each factor of the formulas is 4\u03C0 times it");
            row(QStringLiteral("Reference levels"), levels);
        }
        if (!b.formula1.empty()) {
            const QString first = QStringLiteral("candidate 1 = ") + text_of(b.formula1) +
                                  QStringLiteral(" = ") + number(b.candidate1_w) +
                                  QStringLiteral(" W");
            const QString second = QStringLiteral("candidate 2 = ") + text_of(b.formula2) +
                                   QStringLiteral(" = ") + number(b.candidate2_w) +
                                   QStringLiteral(" W");
            QString governs;
            if (b.governing == 0) {
                governs = QStringLiteral("neither candidate is a number: ");
            } else if (b.candidate1_w == b.candidate2_w) {
                governs = QStringLiteral("both candidates equal: ");
            } else {
                governs = QStringLiteral("candidate %1 governs, the smaller: ").arg(b.governing);
            }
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
        row(QStringLiteral("Person height"),
            QStringLiteral("2 m assumed: u = h \u2212 2 m, the centre of radiation's height above "
                           "a person's head"));
        return y;
    }

    // Every note in full, each kept whole on a page; the heading stays with the first.
    double notes(double top) {
        const QFont f = font(8.5);
        const double width = mm(content_width - 4.0);
        const auto heading = [this](double t) {
            return s_.heading(QStringLiteral("Validity notes"), t);
        };
        if (d_.notes.empty()) {
            return place(top, [&](double t) {
                return t + key_value(QStringLiteral("Validity notes"),
                                     QStringLiteral("No validity notes."), f, t);
            });
        }
        double y = top;
        for (std::size_t i = 0; i < d_.notes.size(); ++i) {
            const wrapped w = s_.wrap(one_line(d_.notes[i]), f, width, 100000);
            y = place(y, [&](double t) {
                double at = i == 0 ? heading(t) : t;
                s_.text(QStringLiteral("\u2022"), f, mm(left_edge + 0.8),
                        at + s_.metrics(f).ascent());
                at += s_.lines(w.lines, f, mm(left_edge + 4.0), at);
                return at + mm(0.5);
            });
        }
        return y;
    }

    // The plot takes what the sections above leave, down to its least height; below that
    // it goes to the next page.
    double plot(double top) {
        double height = std::min(bottom() - top, mm(plot_max_height));
        if (height < mm(plot_min_height)) {
            top = next_page();
            height = mm(plot_max_height);
        }
        if (!s_.dry()) {
            paint_plot(s_, d_, top, height);
        }
        return top + height;
    }

    // What no installed font could draw, so that the paper says where it is not whole.
    void undrawn(double top) {
        const auto& missing = s_.undrawn();
        if (missing.empty()) {
            return;
        }
        QStringList items;
        for (const auto& u : missing) {
            items << code_point(u.code) + QStringLiteral(" in \u201C") + u.text.left(60) +
                         QStringLiteral("\u201D");
        }
        place(top, [&](double t) {
            double y = s_.heading(QStringLiteral("Characters not drawn"), t);
            y += key_value(QStringLiteral("No font has"), items.join(QStringLiteral("; ")),
                           font(8.0), y);
            return y;
        });
    }

    void footer() {
        const double y = mm(footer_top_);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
        const QFont f = font(7.5);
        const double baseline = y + mm(1.2) + s_.metrics(f).ascent();
        s_.text(s_.metrics(f).elidedText(QStringLiteral("Kestrel ") + one_line(d_.program_version) +
                                             QStringLiteral(" \u2013 record ") +
                                             text_of(d_.digest) + QStringLiteral(", ") +
                                             one_line(d_.timestamp),
                                         Qt::ElideRight, mm(content_width - 25.0)),
                f, mm(left_edge), baseline, false, quiet);
        s_.text(QStringLiteral("Page %1 of %2").arg(page_).arg(total_), f, mm(right_edge), baseline,
                true, quiet);
    }

    sheet& s_;
    const record_data& d_;
    const record_pictures& pictures_;
    const number_conventions& conv_;
    double footer_top_;
    const std::function<void()>& new_page_;
    int page_ = 1;
    int total_ = 1;
    std::vector<bool> breaks_; // of each placed section, from the first pass
    std::size_t next_break_ = 0;
    double first_line_ = 0; // the top of the current page's first section
};

} // namespace

void paint_record(sheet& s, const record_data& d, const record_pictures& pictures,
                  double paper_height, const std::function<void()>& new_page) {
    record_pages(s, d, pictures, paper_height, new_page).paint();
}

} // namespace kestrel::record_paint
