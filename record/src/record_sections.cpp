/*
 * Lays out the whole record on as many pages as it needs. paint_record() builds a record_pages and
 * calls paint(), which runs flow() twice: a dry pass to count the pages, then the pass that
 * paints. In flow() each section takes its starting y and returns the y where it ended, and most
 * are handed to place() as functions so that they can start on a fresh page. The current page
 * number, the page total and the first usable line are members shared by these steps, so both
 * passes have to break at the same places.
 */
#include "record_sections.hpp"

#include "category_panels.hpp"
#include "kestrel/record_builder.hpp"
#include "record_numbers.hpp"
#include "record_pages.hpp"
#include "record_plot.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kestrel::record_paint {
namespace {

namespace num = record_numbers;

// Codes outside 1 to 3 count as no choice made, so the row still has a text.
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

// At least four hexadecimal digits, padded with zeros: é becomes U+00E9, while a code above FFFF
// keeps its five or six digits, as in U+1F600.
QString code_point(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// footer_top_ is worked out once from the paper height and stays in millimetres; footer() converts
// it when it paints.
record_pages::record_pages(sheet& s, const record_data& d, const record_pictures& pictures,
                           double paper_height, const std::function<void()>& new_page)
    : s_(s), d_(d), pictures_(pictures), conv_(d.conventions),
      footer_top_(footer_top(paper_height)), new_page_(new_page) {}

// The footer prints "Page 1 of 3" before the later pages exist, so the total has to be known
// beforehand. The dry pass goes through the same sections and leaves page_ at the last page: two
// calls of next_page() take it from 1 to 3. That becomes total_, and page_ goes back to 1 for
// painting. Any step that took a different height when dry would make the total or the breaks
// wrong.
void record_pages::paint() {
    s_.set_dry(true);
    flow();
    total_ = page_;
    page_ = 1;
    s_.set_dry(false);
    // The painting pass must not go on from where the dry pass left this.
    next_break_ = 0;
    flow();
}

// For values shown in full; ratios go through ratio(), which rounds up.
QString record_pages::number(double v) const {
    return text_of(num::shortest(v, conv_));
}

// The header needs no place(), as it opens an empty page. notes() and plot() are called directly
// because they choose their own breaks: notes() places every note by itself, and plot() adapts its
// height to the room left. undrawn() comes last so that it can report characters met in the
// sections before it. The closing footer() belongs to the last page; earlier pages get theirs from
// next_page().
void record_pages::flow() {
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

// The footer comes first because it prints page_, which must still be the number of the page being
// left. The dry pass asks for no new paper but still counts the page. The y returned lies below
// the continued heading and is kept in first_line_ as the top of the usable page.
double record_pages::next_page() {
    footer();
    if (!s_.dry()) {
        new_page_();
    }
    ++page_;
    first_line_ =
        s_.continued_head(QStringLiteral("EIRP threshold assessment record, continued")) + mm(2.0);
    return first_line_;
}

// A key-value row: the key in the key column, the value wrapped beside it, whole.
double record_pages::key_value(const QString& key, const QString& value, const QFont& value_font,
                               double top) {
    // The line limit is set so high that the value is in practice never cut.
    const wrapped w = s_.wrap(value, value_font, value_width(), 100000);
    const QFont k = font(8.5, false);
    const QFontMetricsF kf = s_.metrics(k);
    const QFontMetricsF vf = s_.metrics(value_font);
    // Long keys wrap as well, 2 mm short of the value column so that the two do not touch.
    const QStringList key_lines = s_.wrap(key, k, mm(label_column - 2.0), 100000).lines;
    // Both on the first value line's baseline.
    const double baseline = top + std::max(kf.ascent(), vf.ascent());
    // lines() takes the top of the first line, so each font's own ascent is taken off the shared
    // baseline. Beside a site name in 11.5 the 8.5 key therefore starts a little lower.
    s_.lines(key_lines, k, mm(left_edge), baseline - kf.ascent(), false, quiet);
    s_.lines(w.lines, value_font, mm(left_edge + label_column), baseline - vf.ascent());
    // The longer of the two columns decides where the next row begins.
    return std::max(kf.lineSpacing() * static_cast<double>(key_lines.size()),
                    vf.lineSpacing() * static_cast<double>(w.lines.size()));
}

// Two key-value pairs side by side, each value wrapped in its half, whole.
double record_pages::two_columns(const QString& key1, const QString& value1, const QString& key2,
                                 const QString& value2, const QFont& f, double top) {
    // Measured from the paper's edge, not from left_edge: the right key starts at 104 mm and its
    // value at 104 + 22 = 126 mm. The left value stops 3 mm before the right key. Unlike in
    // key_value(), the keys are not wrapped and have to fit on one line.
    constexpr double right_x = 104.0;
    constexpr double right_label = 22.0;
    const QFont k = font(8.5);
    const QFontMetricsF kf = s_.metrics(k);
    const QFontMetricsF vf = s_.metrics(f);
    const double baseline = top + std::max(kf.ascent(), vf.ascent());
    const wrapped left = s_.wrap(value1, f, mm(right_x - left_edge - label_column - 3.0), 100000);
    const wrapped right = s_.wrap(value2, f, mm(right_edge - right_x - right_label), 100000);
    s_.text(key1, k, mm(left_edge), baseline, false, quiet);
    s_.lines(left.lines, f, mm(left_edge + label_column), baseline - vf.ascent());
    s_.text(key2, k, mm(right_x), baseline, false, quiet);
    s_.lines(right.lines, f, mm(right_x + right_label), baseline - vf.ascent());
    return std::max({kf.lineSpacing(), vf.lineSpacing() * static_cast<double>(left.lines.size()),
                     vf.lineSpacing() * static_cast<double>(right.lines.size())});
}

// Besides painting the title block this sets first_line_ for the first page, so it has to run
// before any section is placed.
double record_pages::header(double top) {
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
        // Wrapped here only to learn whether two lines are enough; key_value() wraps it again with
        // the font chosen.
        if (s_.wrap(site, f, value_width(), 2).cut) {
            f = font(9.0, true);
        }
        y += key_value(QStringLiteral("Site"), site, f, y);
    }
    y += mm(1.0);
    const QFont small = font(8.5);
    const double row_gap = mm(0.6);
    QString program = QStringLiteral("Kestrel ") + one_line(d_.program_version);
    program += d_.program_build.empty() ? QStringLiteral(" (not built from git)")
                                        : QStringLiteral(", build ") + one_line(d_.program_build);
    // The date and the digest with the program's version and build in the right half.
    y += two_columns(QStringLiteral("Date and time"), one_line(d_.timestamp),
                     QStringLiteral("Program"), program, small, y) +
         row_gap;
    y += two_columns(QStringLiteral("Record digest"), text_of(d_.digest),
                     QStringLiteral("Same inputs"), QStringLiteral("give the same digest"), small,
                     y);
    // Set anew in each pass, because next_page() leaves it at the first line of a continued page,
    // which lies below that page's heading.
    first_line_ = mm(top_edge);
    return y;
}

// Paints who made the assessment, the free fields in the order given, the transmitter's place
// within a site if it has one, and the frequency range.
double record_pages::installation(double top) {
    double y = s_.heading(QStringLiteral("Installation"), top);
    const QFont value = font(8.5);
    const double gap = mm(0.6);
    const auto row = [&](const QString& key, const QString& text) {
        y += key_value(key, text, value, y) + gap;
    };
    // An empty entry is stated as "not given", so that a reader does not take a blank for a
    // printing fault.
    const auto given = [](const std::string& t) {
        return t.empty() ? QStringLiteral("not given") : one_line(t);
    };
    y += two_columns(QStringLiteral("Assessor"), given(d_.assessor), QStringLiteral("Organisation"),
                     given(d_.organisation), value, y) +
         gap;
    for (const record_field& f : d_.fields) {
        row(one_line(f.name), one_line(f.value));
    }
    // Positions count from 1, so 0 stands for a transmitter that is not part of a site record, and
    // the row is left out.
    if (d_.site_ref.position > 0) {
        const site_reference& r = d_.site_ref;
        // The numbers are filled in before the site's name is appended, so a "%1" within a name
        // stays as it is. Position 2 among 5 gives "2 of 5 transmitters at" and the name.
        QString text =
            QStringLiteral("%1 of %2 transmitters at ").arg(r.position).arg(r.transmitters) +
            (d_.site.empty() ? QStringLiteral("this site") : one_line(d_.site));
        // The totals for the public and for workers are independent; either can be shown without
        // the other, each with its own verdict.
        if (r.total_public) {
            text += QStringLiteral("; site total ") + ratio(*r.total_public) +
                    QStringLiteral(" (public): ") + one_line(r.public_verdict);
        }
        if (r.total_occupational) {
            text += QStringLiteral("; ") + ratio(*r.total_occupational) +
                    QStringLiteral(" (occupational): ") + one_line(r.occupational_verdict);
        }
        // A row of the site failed or has no ratio: no sum, and the site's verdicts say so.
        if (!r.total_public && !r.total_occupational && !r.public_verdict.empty()) {
            text += QStringLiteral("; site total not known: ") + one_line(r.public_verdict) +
                    QStringLiteral(" (public), ") + one_line(r.occupational_verdict) +
                    QStringLiteral(" (occupational)");
        }
        if (!r.source.empty()) {
            text += QStringLiteral("; from ") + one_line(r.source);
        }
        if (!r.site_record.empty()) {
            text += QStringLiteral("; site record ") + one_line(r.site_record);
        }
        row(QStringLiteral("Site"), text);
    }
    QString frequency = range_caption(d_.codes.range);
    // The precise frequency is printed for range 2 only, the one range where the reference levels
    // depend on it. Ranges 1 and 3 say that there is none, and an unchosen range adds nothing.
    if (d_.codes.range == 2) {
        frequency += QStringLiteral(", precise frequency f = ") + number(d_.values.f) +
                     QStringLiteral(" MHz");
    } else if (d_.codes.range == 1 || d_.codes.range == 3) {
        frequency += QStringLiteral(" (no precise frequency in this range)");
    }
    y += key_value(QStringLiteral("Frequency range"), frequency, value, y);
    return y;
}

// Sets the two category panels side by side, each with a heading, a caption and a picture. All
// captions are wrapped before anything is painted, since the longer one decides where both
// pictures start.
double record_pages::categories(double top) {
    double y = top;
    const double gap = mm(8.0);
    // Two equal panels with the 8 mm gap between them fill the content width exactly.
    const double panel_width = (mm(content_width) - gap) / 2;
    const std::array<category_panel, 2> panels{accessibility_panel(d_.codes.acc),
                                               directivity_panel(d_.codes.dir)};
    const QFont head = font(9.0, true);
    const QFont body = font(7.6);
    std::array<wrapped, 2> captions;
    double caption_height = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        captions[i] = s_.wrap(panels[i].caption, body, panel_width, 100000);
        // An empty caption must take no room, whatever wrap() returns for an empty text.
        if (panels[i].caption.isEmpty()) {
            captions[i].lines.clear();
        }
        caption_height =
            std::max(caption_height, s_.line(body) * static_cast<double>(captions[i].lines.size()));
    }
    const double picture_top = y + s_.line(head) + mm(0.6) + caption_height + mm(1.6);
    const double picture_width = mm(38.0);
    // Keeps the box at 640 to 520: 38 mm wide gives 30.875 mm high.
    const double picture_height = picture_width * 520.0 / 640.0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const double x = mm(left_edge) + (static_cast<double>(i) * (panel_width + gap));
        s_.text(panels[i].heading, head, x, y + s_.metrics(head).ascent());
        s_.lines(captions[i].lines, body, x, y + s_.line(head) + mm(0.6));
        // Pictures are skipped in the dry pass and for a panel without one, but the height
        // returned below includes their room either way, so both passes break alike.
        if (!panels[i].picture.isEmpty() && !s_.dry()) {
            picture(s_,
                    QRectF(x + ((panel_width - picture_width) / 2), picture_top, picture_width,
                           picture_height),
                    pictures_, panels[i].picture);
        }
    }
    return picture_top + picture_height;
}

// Paints one line for each input, with the value as typed next to the value as read, then the
// adjusted and the ignored inputs as rows below the table.
double record_pages::inputs_table(double top) {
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
    s_.text(QStringLiteral("Symbol"), head, mm(left_edge + symbol_x), baseline_head, false, quiet);
    s_.text(QStringLiteral("As typed"), head, mm(left_edge + typed_right), baseline_head, true,
            quiet);
    s_.text(QStringLiteral("As read"), head, mm(left_edge + read_right), baseline_head, true,
            quiet);
    s_.text(QStringLiteral("Unit"), head, mm(left_edge + unit_x), baseline_head, false, quiet);
    y += s_.line(head) + mm(0.5);
    s_.hline(mm(left_edge), mm(right_edge), y, 0.15, rule);
    y += mm(0.8);

    const QFontMetricsF cf = s_.metrics(cell);
    // Table cells are shortened with an ellipsis and not wrapped, so every entry takes exactly one
    // line and the row height below is fixed.
    const auto elide = [&](const QString& t, double width) {
        return cf.elidedText(t, Qt::ElideRight, mm(width));
    };
    for (const record_input& e : d_.entries) {
        const double baseline = y + cf.ascent();
        s_.text(elide(one_line(e.description), symbol_x - 3.0), cell, mm(left_edge), baseline);
        s_.text(elide(one_line(e.symbol), typed_right - symbol_x - 24.0), cell,
                mm(left_edge + symbol_x), baseline);
        s_.text(elide(one_line(e.typed), 30.0), cell, mm(left_edge + typed_right), baseline, true);
        // The read value may take 164 − 130 − 3 = 31 mm, which keeps it clear of the typed column
        // to its left.
        s_.text(elide(number(e.value), read_right - typed_right - 3.0), cell,
                mm(left_edge + read_right), baseline, true);
        // right_edge counts from the paper's edge and unit_x from left_edge, so left_edge is
        // subtracted to get the room left for the unit.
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
    // These two lists go through key_value(), so unlike the cells above they wrap and are shown in
    // full.
    for (const std::string& a : d_.adjustments) {
        y += mm(0.6) + key_value(QStringLiteral("Read differently"), one_line(a), small, y);
    }
    for (const std::string& i : d_.ignored) {
        y += mm(0.6) + key_value(QStringLiteral("Given, not read"), one_line(i), small, y);
    }
    return y;
}

// Every note in full, each kept whole on a page; the heading stays with the first.
double record_pages::notes(double top) {
    const QFont f = font(8.5);
    const double width = mm(content_width - 4.0);
    const auto heading = [this](double t) {
        return s_.heading(QStringLiteral("Validity notes"), t);
    };
    // Without notes a single row says so, in place of a heading with nothing under it.
    if (d_.notes.empty()) {
        return place(top, [&](double t) {
            return t + key_value(QStringLiteral("Validity notes"),
                                 QStringLiteral("No validity notes."), f, t);
        });
    }
    double y = top;
    for (std::size_t i = 0; i < d_.notes.size(); ++i) {
        const wrapped w = s_.wrap(one_line(d_.notes[i]), f, width, 100000);
        // The heading is painted inside the first note's block, so a page break moves both
        // together. The block works from t, the y that place() gives it, and not from the outer y,
        // which may belong to the page before.
        y = place(y, [&](double t) {
            double at = i == 0 ? heading(t) : t;
            s_.text(QStringLiteral("\u2022"), f, mm(left_edge + 0.8), at + s_.metrics(f).ascent());
            at += s_.lines(w.lines, f, mm(left_edge + 4.0), at);
            return at + mm(0.5);
        });
    }
    return y;
}

// The plot takes what the sections above leave, down to its least height; below that
// it goes to the next page.
double record_pages::plot(double top) {
    // The room left can be small or even negative when the sections end near the foot of the page;
    // both cases fall below the least height and move the plot on. On a fresh page it takes its
    // full height.
    double height = std::min(bottom() - top, mm(plot_max_height));
    if (height < mm(plot_min_height)) {
        top = next_page();
        height = mm(plot_max_height);
    }
    // Only the painting is skipped when dry; the page change above and the height below count in
    // both passes.
    if (!s_.dry()) {
        paint_plot(s_, d_, top, height);
    }
    return top + height;
}

// What no installed font could draw, so that the paper says where it is not whole.
void record_pages::undrawn(double top) {
    const auto& missing = s_.undrawn();
    if (missing.empty()) {
        return;
    }
    QStringList items;
    for (const auto& u : missing) {
        // At most the first 60 UTF-16 units of the text are quoted, enough to find the place
        // without filling the page.
        items << code_point(u.code) + QStringLiteral(" in \u201C") + u.text.left(60) +
                     QStringLiteral("\u201D");
    }
    place(top, [&](double t) {
        double y = s_.heading(QStringLiteral("Characters not drawn"), t);
        y += key_value(QStringLiteral("No font has"), items.join(QStringLiteral("; ")), font(8.0),
                       y);
        return y;
    });
}

// Needs page_ and total_ as they stand for the page being closed. During the dry pass total_ is
// not yet known, which does no harm as nothing is painted.
void record_pages::footer() {
    const double y = mm(footer_top_);
    s_.hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
    const QFont f = font(7.5);
    const double baseline = y + mm(1.2) + s_.metrics(f).ascent();
    // The line is shortened at the end to leave 25 mm for the page number on the right, so a long
    // version or timestamp cannot run into it.
    s_.text(s_.metrics(f).elidedText(QStringLiteral("Kestrel ") + one_line(d_.program_version) +
                                         QStringLiteral(" \u2013 record ") + text_of(d_.digest) +
                                         QStringLiteral(", ") + one_line(d_.timestamp),
                                     Qt::ElideRight, mm(content_width - 25.0)),
            f, mm(left_edge), baseline, false, quiet);
    s_.text(QStringLiteral("Page %1 of %2").arg(page_).arg(total_), f, mm(right_edge), baseline,
            true, quiet);
}

// new_page is called only between pages, so the caller must have the first sheet ready before this
// call.
void paint_record(sheet& s, const record_data& d, const record_pictures& pictures,
                  double paper_height, const std::function<void()>& new_page) {
    record_pages(s, d, pictures, paper_height, new_page).paint();
}

} // namespace kestrel::record_paint
