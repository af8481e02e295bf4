#include "record_sections.hpp"

#include "category_panels.hpp"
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
    "An installation with an EIRP below the threshold is considered compliant at the "
    "assessment location according to ITU-T K.52 without requiring further assessment; "
    "otherwise a more accurate method shall be used to demonstrate compliance.");

// The page, painted top to bottom; the footer says when the site's name was cut short.
class record_page {
public:
    record_page(sheet& s, const record_data& d, const record_pictures& pictures)
        : s_(s), d_(d), pictures_(pictures), conv_(d.conventions) {}

    void paint() {
        double y = mm(top_edge);
        y = header(y);
        y = installation(y + mm(section_gap));
        y = inputs_table(y + mm(section_gap));
        y = results(y + mm(section_gap));
        lower_half(y + mm(section_gap));
        footer();
    }

private:
    QString number(double v) const { return text_of(num::shortest(v, conv_)); }

    // A key-value row: the key in the key column, the value wrapped beside it.
    double key_value(const QString& key, const QStringList& value_lines, const QFont& value_font,
                     double top) {
        const QFont k = font(8.5, false);
        const QFontMetricsF kf = s_.metrics(k);
        const QFontMetricsF vf = s_.metrics(value_font);
        // Both on the first value line's baseline.
        const double baseline = top + std::max(kf.ascent(), vf.ascent());
        s_.text(key, k, mm(left_edge), baseline, false, quiet);
        s_.lines(value_lines, value_font, mm(left_edge + label_column), baseline - vf.ascent());
        return std::max(kf.lineSpacing(),
                        vf.lineSpacing() * static_cast<double>(value_lines.size()));
    }

    double header(double top) {
        const QFont title = font(16.0, true);
        const QFontMetricsF tf = s_.metrics(title);
        s_.text(QStringLiteral("EIRP threshold assessment record"), title, mm(left_edge),
                top + tf.ascent());
        double y = top + tf.height() + mm(1.2);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.5, ink);
        y += mm(2.2);

        const double value_width = mm(content_width - label_column);
        const QString site = one_line(d_.site);
        if (site.isEmpty()) {
            y += key_value(QStringLiteral("Site"), {QStringLiteral("not given")}, font(11.0), y);
        } else {
            // Large while it fits on two lines; smaller for a long name, which then wraps
            // further, and is cut short only past four lines of that.
            QFont f = font(11.5, true);
            wrapped w = s_.wrap(site, f, value_width, 2);
            if (w.cut) {
                f = font(9.0, true);
                w = s_.wrap(site, f, value_width, 4);
            }
            site_cut_ = w.cut;
            y += key_value(QStringLiteral("Site"), w.lines, f, y);
        }
        y += mm(1.0);
        const QFont small = font(8.5);
        const double row_gap = mm(0.6);
        // The program on the same row, in the right half; each cut short rather than overlap.
        const double program_x = 118.0;
        const QFontMetricsF sf = s_.metrics(small);
        const double row =
            key_value(QStringLiteral("Date and time"),
                      {sf.elidedText(one_line(d_.timestamp), Qt::ElideRight,
                                     mm(program_x - left_edge - label_column - 3.0))},
                      small, y);
        const double baseline = y + sf.ascent();
        s_.text(QStringLiteral("Program"), small, mm(program_x), baseline, false, quiet);
        s_.text(sf.elidedText(QStringLiteral("Kestrel ") + one_line(d_.program_version),
                              Qt::ElideRight, mm(right_edge - program_x - 16.0)),
                small, mm(program_x + 16.0), baseline);
        y += row + row_gap;
        y += key_value(QStringLiteral("Method"),
                       {QStringLiteral("ITU-T Recommendation K.52 conservative approach with the "
                                       "ICNIRP limits")},
                       small, y);
        return y;
    }

    double installation(double top) {
        double y = s_.heading(QStringLiteral("Installation"), top);
        const QFont value = font(8.5);
        QString frequency = range_caption(d_.codes.range);
        if (d_.codes.range == 2) {
            frequency += QStringLiteral(", precise frequency f = ") + number(d_.values.f) +
                         QStringLiteral(" MHz");
        } else if (d_.codes.range == 1 || d_.codes.range == 3) {
            frequency += QStringLiteral(" (no precise frequency in this range)");
        }
        y += key_value(QStringLiteral("Frequency range"), {frequency}, value, y) + mm(2.0);

        const double gap = mm(8.0);
        const double panel_width = (mm(content_width) - gap) / 2;
        const std::array<category_panel, 2> panels{accessibility_panel(d_.codes.acc),
                                                   directivity_panel(d_.codes.dir)};
        const QFont head = font(9.0, true);
        const QFont body = font(7.6);
        std::array<wrapped, 2> captions;
        double caption_height = 0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            captions[i] = s_.wrap(panels[i].caption, body, panel_width, 8);
            if (panels[i].caption.isEmpty()) {
                captions[i].lines.clear();
            }
            caption_height = std::max(
                caption_height, s_.line(body) * static_cast<double>(captions[i].lines.size()));
        }
        const double picture_top = y + s_.line(head) + mm(0.6) + caption_height + mm(1.6);
        const double picture_width = mm(58.0);
        const double picture_height = picture_width * 520.0 / 640.0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const double x = mm(left_edge) + (static_cast<double>(i) * (panel_width + gap));
            s_.text(panels[i].heading, head, x, y + s_.metrics(head).ascent());
            s_.lines(captions[i].lines, body, x, y + s_.line(head) + mm(0.6));
            if (!panels[i].picture.isEmpty()) {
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
        // Six at most in any category; room for a few more.
        const std::size_t shown = std::min<std::size_t>(d_.entries.size(), 8);
        const auto elide = [&](const QString& t, double width) {
            return cf.elidedText(t, Qt::ElideRight, mm(width));
        };
        for (std::size_t i = 0; i < shown; ++i) {
            const record_input& e = d_.entries[i];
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
        } else if (shown < d_.entries.size()) {
            s_.text(QStringLiteral("\u2026 and %1 more inputs").arg(d_.entries.size() - shown),
                    font(8.5), mm(left_edge), y + cf.ascent(), false, quiet);
            y += cf.lineSpacing();
        }
        return y;
    }

    // A value cell of the results table, right-aligned, shrunk and wrapped when a number is
    // too long for its column rather than cut.
    double value_cell(const QString& value, bool bold, double right, double width, double top,
                      bool draw) {
        QFont f = font(8.5, bold);
        wrapped w = s_.wrap(value, f, width, 1);
        if (w.cut) {
            f = font(7.0, bold);
            w = s_.wrap(value, f, width, 4);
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

    double results(double top) {
        double y = s_.heading(QStringLiteral("Result"), top);
        const QString watt = QStringLiteral(" W");
        if (d_.eirp_w) {
            y += key_value(QStringLiteral("Installation EIRP"),
                           {number(*d_.eirp_w) + watt + QStringLiteral(" = ") +
                            text_of(num::dbm(*d_.eirp_w, conv_))},
                           font(8.5, true), y);
        } else {
            y += key_value(QStringLiteral("Installation EIRP"),
                           {QStringLiteral("not given, so no verdict and no exposure ratio")},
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
            const auto ratio = [&](const std::optional<double>& r) {
                return r ? text_of(num::significant(*r, 4, conv_)) : QStringLiteral("\u2014");
            };
            y += result_row(QStringLiteral("Exposure ratio (EIRP / threshold)"),
                            ratio(d_.ratio_public), ratio(d_.ratio_occupational), y);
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
            y += result_row(QStringLiteral("Minimum height h"), height(d_.min_h_public_m),
                            height(d_.min_h_occupational_m), y);
        }
        y += mm(1.2);
        const QFont note = font(7.8);
        const wrapped w = s_.wrap(verdict_meaning, note, mm(content_width), 3);
        y += s_.lines(w.lines, note, mm(left_edge), y, false, quiet);
        return y;
    }

    // The plot takes what the notes leave, between its least and its greatest height; on a
    // page crowded by long texts it gives way further, down to a line of notes.
    void lower_half(double top) {
        const double bottom = mm(footer_top) - mm(2.0);
        const double notes_heading = mm(8.5);
        const double room = bottom - top - notes_heading - mm(section_gap);
        const double least_notes = s_.line(font(8.5)) + mm(0.5);
        const notes_layout notes = lay_out_notes(std::max(room - mm(plot_min_height), least_notes));
        const double plot_height = std::min(room - notes.height, mm(plot_max_height));
        paint_plot(s_, d_, top, plot_height);
        double y =
            s_.heading(QStringLiteral("Validity notes"), top + plot_height + mm(section_gap));
        for (const auto& [bullet, lines] : notes.items) {
            if (bullet) {
                s_.text(QStringLiteral("\u2022"), notes.font, mm(left_edge + 0.8),
                        y + s_.metrics(notes.font).ascent());
            }
            y += s_.lines(lines, notes.font, mm(left_edge + 4.0), y, false, bullet ? ink : quiet) +
                 mm(0.5);
        }
    }

    struct notes_layout {
        QFont font;
        std::vector<std::pair<bool, QStringList>> items; // bullet or closing line, its lines
        double height = 0;
    };

    notes_layout lay_out_notes(double room) {
        const double width = mm(content_width - 4.0);
        const double gap = mm(0.5);
        notes_layout out;
        if (d_.notes.empty()) {
            out.font = font(8.5);
            out.items.push_back({false, {QStringLiteral("No validity notes.")}});
            out.height = s_.line(out.font) + gap;
            return out;
        }
        for (const double size : {8.5, 7.5, 6.8}) {
            out.font = font(size);
            out.items.clear();
            out.height = 0;
            const double ls = s_.line(out.font);
            const double closing = ls + gap;
            std::size_t placed = 0;
            for (const std::string& n : d_.notes) {
                const wrapped w = s_.wrap(one_line(n), out.font, width, 6);
                const double h = (ls * static_cast<double>(w.lines.size())) + gap;
                const bool last = placed + 1 == d_.notes.size();
                if (out.height + h + (last ? 0 : closing) > room &&
                    !(last && out.height + h <= room)) {
                    break;
                }
                out.items.push_back({true, w.lines});
                out.height += h;
                ++placed;
            }
            if (placed == d_.notes.size()) {
                return out;
            }
            if (size == 6.8) {
                const std::size_t more = d_.notes.size() - placed;
                out.items.push_back(
                    {false,
                     {QStringLiteral("\u2026 and %1 more %2")
                          .arg(more)
                          .arg(more == 1 ? QStringLiteral("note") : QStringLiteral("notes"))}});
                out.height += closing;
            }
        }
        return out;
    }

    void footer() {
        const double y = mm(footer_top);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
        const QFont f = font(7.5);
        const double baseline = y + mm(1.2) + s_.metrics(f).ascent();
        s_.text(s_.metrics(f).elidedText(
                    QStringLiteral("Kestrel ") + one_line(d_.program_version) +
                        QStringLiteral(" \u2013 EIRP threshold assessment record, ") +
                        one_line(d_.timestamp),
                    Qt::ElideRight, mm(content_width - 25.0)),
                f, mm(left_edge), baseline, false, quiet);
        s_.text(QStringLiteral("Page 1 of 1"), f, mm(right_edge), baseline, true, quiet);
        if (site_cut_) {
            s_.text(QStringLiteral("The site name is shortened above; the document's title "
                                   "holds it in full."),
                    font(7.0), mm(left_edge), baseline + s_.line(f), false, quiet);
        }
    }

    sheet& s_;
    const record_data& d_;
    const record_pictures& pictures_;
    const number_conventions& conv_;
    bool site_cut_ = false;
};

} // namespace

void paint_page(sheet& s, const record_data& d, const record_pictures& pictures) {
    record_page(s, d, pictures).paint();
}

} // namespace kestrel::record_paint
