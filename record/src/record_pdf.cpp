#include "kestrel/record_pdf.hpp"

#include "kestrel/picture_file.hpp"
#include "record_file.hpp"
#include "record_numbers.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace kestrel {
namespace {

namespace num = record_numbers;

// Device units per inch. Every length below is given in mm and converted.
constexpr double dpi = 600.0;
constexpr double mm(double v) {
    return v * dpi / 25.4;
}

constexpr double page_width = 210.0;
constexpr double page_height = 297.0;
constexpr double left_edge = 16.0;
constexpr double right_edge = page_width - 16.0;
constexpr double top_edge = 13.0;
constexpr double footer_top = page_height - 14.0;
constexpr double content_width = right_edge - left_edge;
constexpr double label_column = 36.0; // key column of the key-value rows
constexpr double section_gap = 3.0;
constexpr double plot_min_height = 46.0;
constexpr double plot_max_height = 80.0;
constexpr int plot_samples = 600;

// The window's six sketches: accessibility 1 to 4, directivity 1, directivity 2 and 3.
constexpr std::array<const char*, 6> picture_files{"acc1.bmp",  "acc2.bmp", "acc3.bmp",
                                                   "acc4a.bmp", "dir1.bmp", "dir2.bmp"};

const QColor ink(20, 20, 20);
const QColor quiet(95, 95, 95);
const QColor rule(150, 150, 150);
const QColor grid_major(200, 200, 200);
const QColor grid_minor(235, 235, 235);
const QColor public_ink(25, 55, 140);
const QColor occupational_ink(150, 30, 30);

QString text_of(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Everything on the page is a line of a form: control characters (line breaks, tabs) of
// free text become spaces, runs of spaces one, and the marks that reorder text are dropped,
// so that a site name cannot show its letters in another order than they are stored.
QString one_line(const std::string& s) {
    QString text = text_of(s);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text.simplified();
}

// One face in two weights: each face a document uses costs as much to embed as all the
// rest of the page costs to paint, so there is no italic.
QFont font(double points, bool bold = false) {
    QFont f;
    // DejaVu Sans carries what Liberation Sans lacks, such as the narrow no-break space
    // some locales group digits with.
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The long captions come from the same texts the window shows.
const QString& caption(const QString& key) {
    static const std::map<QString, QString> texts = [] {
        std::map<QString, QString> all;
        for (const char* name : {"acc1", "acc2", "acc3", "acc4", "dir1", "dir2", "dir3"}) {
            const QString key_name = QString::fromLatin1(name);
            QFile file(QStringLiteral(":/kestrel/record/") + key_name + QStringLiteral(".Text"));
            if (file.open(QIODevice::ReadOnly)) {
                all[key_name] = QString::fromUtf8(file.readAll()).simplified();
            }
        }
        return all;
    }();
    static const QString none;
    const auto it = texts.find(key);
    return it == texts.end() ? none : it->second;
}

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

// Lines of text broken to a width, and whether the text had to be cut short.
struct wrapped {
    QStringList lines;
    bool cut = false;
};

class sheet {
public:
    sheet(QPainter& painter, QPaintDevice* device) : p_(painter), device_(device) {}

    QPainter& painter() { return p_; }

    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, device_); }
    double line(const QFont& f) const { return metrics(f).lineSpacing(); }
    double advance(const QFont& f, const QString& s) const {
        return metrics(f).horizontalAdvance(s);
    }

    // Broken at word boundaries, or anywhere in a word longer than the width; at most
    // `max_lines`, the last one elided when there is more.
    wrapped wrap(const QString& text, const QFont& f, double width, int max_lines) const {
        wrapped out;
        QTextLayout layout(text, f, device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) {
                break;
            }
            l.setLineWidth(width);
            if (out.lines.size() == max_lines - 1) {
                const QString rest = text.mid(l.textStart());
                const QString elided = metrics(f).elidedText(rest, Qt::ElideRight, width);
                out.cut = elided != rest;
                out.lines << elided.trimmed();
                break;
            }
            out.lines << text.mid(l.textStart(), l.textLength()).trimmed();
        }
        layout.endLayout();
        if (out.lines.isEmpty()) {
            out.lines << QString();
        }
        return out;
    }

    // One line at a baseline: from x, or ending at x when right-aligned.
    void text(const QString& s, const QFont& f, double x, double baseline, bool right = false,
              const QColor& colour = ink) {
        p_.setFont(f);
        p_.setPen(colour);
        const double at = right ? x - advance(f, s) : x;
        p_.drawText(QPointF(at, baseline), s);
    }

    // Lines from a top edge; returns the height they take.
    double lines(const QStringList& ls, const QFont& f, double x, double top, bool right = false,
                 const QColor& colour = ink) {
        const QFontMetricsF fm = metrics(f);
        double baseline = top + fm.ascent();
        for (const QString& l : ls) {
            text(l, f, x, baseline, right, colour);
            baseline += fm.lineSpacing();
        }
        return fm.lineSpacing() * static_cast<double>(ls.size());
    }

    void hline(double x0, double x1, double y, double width_mm, const QColor& colour) {
        p_.setPen(QPen(colour, mm(width_mm), Qt::SolidLine, Qt::FlatCap));
        p_.drawLine(QPointF(x0, y), QPointF(x1, y));
    }

    // A section heading with a rule under it; returns the y below it.
    double heading(const QString& title, double top) {
        const QFont f = font(10.0, true);
        const QFontMetricsF fm = metrics(f);
        text(title, f, mm(left_edge), top + fm.ascent());
        const double y = top + fm.height() + mm(0.8);
        hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
        return y + mm(1.6);
    }

private:
    QPainter& p_;
    QPaintDevice* device_;
};

// A picture fitted into a box, its proportions kept, or a framed note in its place.
void picture(sheet& s, const QRectF& box, const record_pictures& pictures, const QString& file) {
    QPainter& p = s.painter();
    const auto found = pictures.images.find(file);
    const QImage image = found == pictures.images.end() ? QImage() : found->second;
    const auto why = pictures.problems.find(file);
    const QString problem =
        why == pictures.problems.end() ? QStringLiteral("not read") : why->second;
    if (!image.isNull()) {
        const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.left() + ((box.width() - fitted.width()) / 2), box.top(),
                            fitted.width(), fitted.height());
        p.drawImage(target, image);
        p.setPen(QPen(rule, mm(0.2)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(target);
        return;
    }
    const QRectF frame(box.left(), box.top(), box.width(), box.width() * 520.0 / 640.0);
    p.setPen(QPen(quiet, mm(0.3), Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    const QFont f = font(8.0, true);
    const QFont g = font(7.5);
    const double h = s.line(f) + s.line(g);
    const double top = frame.center().y() - (h / 2);
    const QString first = QStringLiteral("Picture not available");
    s.text(first, f, frame.center().x() - (s.advance(f, first) / 2), top + s.metrics(f).ascent(),
           false, quiet);
    const QString second = file + QStringLiteral(": ") + problem;
    const wrapped w = s.wrap(second, g, frame.width() - mm(4), 1);
    s.text(w.lines.front(), g, frame.center().x() - (s.advance(g, w.lines.front()) / 2),
           top + s.line(f) + s.metrics(g).ascent(), false, quiet);
}

struct category_panel {
    QString heading;
    QString caption;
    QString picture; // file name, empty when the category has none
};

category_panel accessibility_panel(int acc) {
    if (acc < 1 || acc > 4) {
        return {QStringLiteral("Accessibility category: not chosen"), QString(), QString()};
    }
    return {QStringLiteral("Accessibility category %1").arg(acc),
            caption(QStringLiteral("acc%1").arg(acc)),
            QString::fromLatin1(picture_files[static_cast<std::size_t>(acc - 1)])};
}

category_panel directivity_panel(int dir) {
    if (dir < 1 || dir > 3) {
        return {QStringLiteral("Directivity category: not chosen"), QString(), QString()};
    }
    // The pencil-beam category shares the broad-coverage sketch, as in the window.
    return {QStringLiteral("Directivity category %1").arg(dir),
            caption(QStringLiteral("dir%1").arg(dir)),
            dir == 1 ? QStringLiteral("dir1.bmp") : QStringLiteral("dir2.bmp")};
}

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
        plot(top, plot_height);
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

    void plot(double top, double height);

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

// ---- The plot of both thresholds against h -------------------------------------------

bool plottable(double v) {
    return std::isfinite(v) && v > 0;
}

// A step of 1, 2 or 5 times a power of ten, at least `raw`.
double nice_step(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * magnitude >= raw * (1 - 1e-12)) {
            return m * magnitude;
        }
    }
    return 10.0 * magnitude;
}

void record_page::plot(double top, double height) {
    QPainter& p = s_.painter();
    const QFont tick = font(7.0);
    const QFont label = font(7.5);
    const QFont label_bold = font(7.5, true);
    const QFont remark_font = font(6.8);
    const QFontMetricsF tf = s_.metrics(tick);
    const QFontMetricsF lf = s_.metrics(label);

    // The span of h: from 3 m to at least twice the installation's h, ending on a tick.
    const double h = d_.values.h;
    const bool h_known = std::isfinite(h) && h >= 3.0 && h < 1e12;
    const double x0 = 3.0;
    double x1 = h_known ? std::max(2.0 * h, 10.0) : 10.0;
    // About eight steps, fewer when their labels would touch.
    const double left = mm(left_edge) + s_.advance(tick, QStringLiteral("1,000,000")) + mm(6.5);
    const double frame_width = mm(right_edge) - left;
    double x_step = nice_step((x1 - x0) / 8.0);
    for (int widen = 0; widen < 20; ++widen) {
        const double end = std::ceil((x1 / x_step) - 1e-9) * x_step;
        const double room = x_step / (end - x0) * frame_width;
        if (s_.advance(tick, text_of(format_eirp(end, conv_))) + mm(3.0) <= room) {
            break;
        }
        x_step = nice_step(x_step * 1.5);
    }
    x1 = std::ceil((x1 / x_step) - 1e-9) * x_step;

    // Both thresholds with h varied and every other input as given, finely enough for the
    // categories whose threshold is not monotonic in h.
    std::vector<double> hs(plot_samples + 1);
    std::vector<double> pub(hs.size());
    std::vector<double> occ(hs.size());
    bool some_hidden = false;
    double lo_value = HUGE_VAL;
    double hi_value = -HUGE_VAL;
    const auto take = [&](double v) {
        if (plottable(v)) {
            lo_value = std::min(lo_value, v);
            hi_value = std::max(hi_value, v);
        }
    };
    for (std::size_t i = 0; i < hs.size(); ++i) {
        inputs in = d_.values;
        in.h = x0 + ((x1 - x0) * static_cast<double>(i) / plot_samples);
        const thresholds t = compute_thresholds(d_.codes, in);
        hs[i] = in.h;
        pub[i] = t.eirp_public;
        occ[i] = t.eirp_occupational;
        some_hidden = some_hidden || !plottable(t.eirp_public) || !plottable(t.eirp_occupational);
        take(t.eirp_public);
        take(t.eirp_occupational);
    }
    const bool any_curve = lo_value <= hi_value;
    const bool eirp_line = any_curve && d_.eirp_w && plottable(*d_.eirp_w);
    if (eirp_line) {
        take(*d_.eirp_w);
    }

    // Decades: all of them, but not more than twelve below the highest value, with some room
    // below the lowest value, so that nothing lies on the frame.
    double hi = std::ceil(std::log10(hi_value) - 1e-9);
    double lo = std::floor(std::log10(lo_value) - 0.1);
    if (hi <= lo) {
        hi = lo + 1;
    }
    const bool clipped_below = hi - lo > 12;
    lo = std::max(lo, hi - 12);

    // What the plot cannot show is said under it rather than drawn wrongly.
    QStringList remarks;
    if (!h_known) {
        remarks << QStringLiteral("The installation's h (%1 m) is outside the heights plotted.")
                       .arg(number(h));
    }
    if (any_curve && some_hidden) {
        remarks << QStringLiteral("Zero, infinite or undefined thresholds are left out.");
    }
    if (any_curve && clipped_below) {
        remarks << QStringLiteral(
            "Thresholds more than twelve decades below the highest are cut off.");
    }
    if (any_curve && d_.eirp_w && !eirp_line) {
        remarks << QStringLiteral("The installation's EIRP cannot be shown on this axis.");
    }

    double y = s_.heading(QStringLiteral("EIRP thresholds against the height h"), top);

    // The legend on the heading line: line styles, so that black and white print reads.
    struct style {
        QString name;
        QPen pen;
        bool shown;
    };
    const auto pen = [](const QColor& c, double w, Qt::PenStyle st) {
        return QPen(c, mm(w), st, Qt::FlatCap);
    };
    const std::array<style, 4> legend{{
        {QStringLiteral("General public"), pen(public_ink, 0.45, Qt::SolidLine), true},
        {QStringLiteral("Occupational"), pen(occupational_ink, 0.45, Qt::DashLine), true},
        {QStringLiteral("Installation EIRP"), pen(ink, 0.3, Qt::DashDotLine), eirp_line},
        {QStringLiteral("Installation's h"), pen(quiet, 0.3, Qt::DotLine), h_known},
    }};
    if (any_curve) {
        double x = mm(right_edge);
        const double mid = top + (s_.metrics(font(10.0, true)).height() / 2);
        for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
            if (!it->shown) {
                continue;
            }
            x -= s_.advance(label, it->name);
            s_.text(it->name, label, x, mid + (lf.ascent() / 2.8));
            x -= mm(1.2);
            p.setPen(it->pen);
            p.drawLine(QPointF(x - mm(7.0), mid), QPointF(x, mid));
            x -= mm(7.0) + mm(4.0);
        }
    }

    // The frame: room on the left for the decade labels and the axis title, below for the
    // h labels, the axis title and the remarks.
    const double below = tf.height() + mm(1.2) + lf.height() +
                         (remarks.isEmpty() ? 0.0 : s_.line(remark_font) + mm(0.8)) + mm(1.0);
    const QRectF frame(left, y + mm(1.5), frame_width, top + height - below - (y + mm(1.5)));
    p.setBrush(Qt::NoBrush);
    if (frame.height() < mm(12.0)) {
        s_.text(QStringLiteral("Long texts above leave no room for the plot on this page."), label,
                mm(left_edge), y + lf.ascent(), false, quiet);
        return;
    }

    const QString h_title = QStringLiteral("Height of the centre of radiation h [m]");
    const double h_title_baseline = frame.bottom() + tf.height() + mm(1.2) + lf.ascent();
    s_.text(h_title, label, frame.center().x() - (s_.advance(label, h_title) / 2),
            h_title_baseline);
    if (!remarks.isEmpty()) {
        const QString all = remarks.join(QLatin1Char(' '));
        const wrapped w = s_.wrap(all, remark_font, frame.width(), 1);
        s_.text(w.lines.front(), remark_font, frame.left(),
                h_title_baseline + lf.descent() + mm(0.8) + s_.metrics(remark_font).ascent(), false,
                quiet);
    }
    {
        // The unit alone on a plot squeezed too low for the whole title.
        const QString whole = QStringLiteral("EIRP threshold [W]");
        const QString title =
            s_.advance(label, whole) < frame.height() ? whole : QStringLiteral("[W]");
        p.save();
        p.translate(mm(left_edge) + lf.ascent(), frame.center().y());
        p.rotate(-90);
        s_.text(title, label, -s_.advance(label, title) / 2, 0);
        p.restore();
    }

    const auto x_of = [&](double v) {
        return frame.left() + ((v - x0) / (x1 - x0) * frame.width());
    };
    const auto y_of = [&](double v) {
        return frame.bottom() - ((std::log10(v) - lo) / (hi - lo) * frame.height());
    };

    // h ticks on multiples of the step, and the start of the span when there is room.
    const auto h_tick = [&](double t) {
        const QString s = text_of(format_eirp(t, conv_));
        s_.text(s, tick, x_of(t) - (s_.advance(tick, s) / 2),
                frame.bottom() + mm(0.8) + tf.ascent());
    };
    const double first = std::ceil((x0 / x_step) - 1e-9) * x_step;
    for (double t = first; t <= x1 + (x_step * 1e-9); t += x_step) {
        if (any_curve && t > x0 + (x_step * 1e-9) && t < x1 - (x_step * 1e-9)) {
            p.setPen(QPen(grid_major, mm(0.15)));
            p.drawLine(QPointF(x_of(t), frame.top()), QPointF(x_of(t), frame.bottom()));
        }
        h_tick(t);
    }
    if (x_of(first) - x_of(x0) > s_.advance(tick, QStringLiteral("00000"))) {
        h_tick(x0);
    }

    if (!any_curve) {
        p.setPen(QPen(ink, mm(0.25)));
        p.drawRect(frame);
        const QString none =
            QStringLiteral("No threshold between %1 m and %2 m is a positive finite number, so "
                           "there is nothing to plot.")
                .arg(text_of(format_eirp(x0, conv_)), text_of(format_eirp(x1, conv_)));
        s_.text(none, label, frame.center().x() - (s_.advance(label, none) / 2), frame.center().y(),
                false, quiet);
        return;
    }

    // The grid and the decade labels.
    const int decades = static_cast<int>(hi - lo);
    // Every decade labelled while the labels stay apart, else every second or third.
    const double decade_height = frame.height() / decades;
    const int label_every = static_cast<int>(std::ceil(tf.height() * 1.3 / decade_height));
    for (int k = 0; k <= decades; ++k) {
        const double e = lo + k;
        const double gy = frame.bottom() - (static_cast<double>(k) / decades * frame.height());
        if (k > 0 && k < decades) {
            s_.hline(frame.left(), frame.right(), gy, 0.15, grid_major);
        }
        if (decades <= 6 && k < decades) {
            for (int m = 2; m <= 9; ++m) {
                const double my = gy - (std::log10(m) / decades * frame.height());
                s_.hline(frame.left(), frame.right(), my, 0.1, grid_minor);
            }
        }
        const double baseline = gy + (tf.ascent() * 0.35);
        const double right = frame.left() - mm(1.2);
        if ((decades - k) % label_every != 0) {
            continue;
        }
        if (e >= -2 && e <= 6) {
            s_.text(text_of(format_eirp(std::pow(10.0, e), conv_)), tick, right, baseline, true);
        } else {
            // 10 with a raised exponent, which the text face has no glyphs for.
            const QFont sup = font(5.2);
            const QString exponent =
                (e < 0 ? text_of(conv_.minus_sign) : QString()) + QString::number(std::fabs(e));
            s_.text(exponent, sup, right, baseline - (tf.ascent() * 0.45), true);
            s_.text(QStringLiteral("10"), tick, right - s_.advance(sup, exponent), baseline, true);
        }
    }
    p.setPen(QPen(ink, mm(0.25)));
    p.drawRect(frame);

    // The curves, broken wherever a value cannot be shown on a log axis.
    p.save();
    p.setClipRect(frame.adjusted(-mm(0.3), -mm(0.3), mm(0.3), mm(0.3)));
    const auto curve = [&](const std::vector<double>& v, const QPen& pn) {
        p.setPen(pn);
        QPainterPath path;
        bool open = false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!plottable(v[i])) {
                open = false;
                continue;
            }
            // Far below the axis is drawn just below it, where the clip ends it.
            const QPointF pt(x_of(hs[i]), std::min(y_of(v[i]), frame.bottom() + mm(1.0)));
            if (open) {
                path.lineTo(pt);
            } else {
                path.moveTo(pt);
                open = true;
            }
        }
        p.drawPath(path);
    };
    curve(pub, legend[0].pen);
    curve(occ, legend[1].pen);
    if (eirp_line) {
        p.setPen(legend[2].pen);
        const double ey = y_of(*d_.eirp_w);
        p.drawLine(QPointF(frame.left(), ey), QPointF(frame.right(), ey));
    }
    if (h_known) {
        const double hx = x_of(h);
        p.setPen(legend[3].pen);
        p.drawLine(QPointF(hx, frame.top()), QPointF(hx, frame.bottom()));
        p.setPen(Qt::NoPen);
        for (const auto& [v, c] : {std::pair{d_.result.eirp_public, public_ink},
                                   std::pair{d_.result.eirp_occupational, occupational_ink}}) {
            if (plottable(v) && std::log10(v) >= lo) {
                p.setBrush(c);
                p.drawEllipse(QPointF(hx, y_of(v)), mm(0.8), mm(0.8));
            }
        }
        p.setBrush(Qt::NoBrush);
    }
    p.restore();

    // Labels on a white ground, each at the first of its places where it stays inside the
    // frame and clear of the other labels and of every line; failing that, at the first
    // place clear of the other labels.
    std::vector<QRectF> taken;
    const QRectF inside = frame.adjusted(mm(0.4), mm(0.4), -mm(0.4), -mm(0.4));
    const double h_x = h_known ? x_of(h) : -HUGE_VAL;
    const double eirp_y = eirp_line ? y_of(*d_.eirp_w) : -HUGE_VAL;
    const auto crosses_a_line = [&](const QRectF& box) {
        const QRectF near = box.adjusted(-mm(0.4), -mm(0.4), mm(0.4), mm(0.4));
        if ((near.left() < h_x && h_x < near.right()) ||
            (near.top() < eirp_y && eirp_y < near.bottom())) {
            return true;
        }
        for (std::size_t i = 0; i < hs.size(); ++i) {
            const double x = x_of(hs[i]);
            if (x < near.left() || x > near.right()) {
                continue;
            }
            for (const double v : {pub[i], occ[i]}) {
                if (plottable(v) && near.top() < y_of(v) && y_of(v) < near.bottom()) {
                    return true;
                }
            }
        }
        return false;
    };
    const auto free_of_labels = [&](const QRectF& box) {
        return inside.contains(box) &&
               std::none_of(taken.begin(), taken.end(),
                            [&](const QRectF& t) { return t.intersects(box); });
    };
    const auto put = [&](const QString& text, const QFont& f, const std::vector<QRectF>& places,
                         const QColor& c) {
        const QRectF* chosen = nullptr;
        for (const QRectF& box : places) {
            if (free_of_labels(box) && !crosses_a_line(box)) {
                chosen = &box;
                break;
            }
        }
        for (const QRectF& box : places) {
            if (chosen == nullptr && free_of_labels(box)) {
                chosen = &box;
            }
        }
        if (chosen == nullptr) {
            return;
        }
        p.fillRect(*chosen, Qt::white);
        s_.text(text, f, chosen->left() + mm(0.6), chosen->top() + mm(0.3) + lf.ascent(), false, c);
        taken.push_back(*chosen);
    };
    const double box_height = lf.height() + mm(0.6);
    const auto box_at = [&](const QString& text, const QFont& f, double x, double box_top) {
        return QRectF(x, box_top, s_.advance(f, text) + mm(1.2), box_height);
    };
    if (h_known) {
        const QString t = QStringLiteral("h = ") + number(h) + QStringLiteral(" m");
        const double w = s_.advance(label, t) + mm(1.2);
        std::vector<QRectF> places;
        for (double down = mm(1.0); down < frame.height() - box_height; down += box_height) {
            places.push_back(box_at(t, label, h_x + mm(0.8), frame.top() + down));
            places.push_back(box_at(t, label, h_x - mm(0.8) - w, frame.top() + down));
        }
        put(t, label, places, ink);
    }
    if (eirp_line) {
        const QString t =
            QStringLiteral("Installation EIRP ") + number(*d_.eirp_w) + QStringLiteral(" W");
        const double w = s_.advance(label, t) + mm(1.2);
        std::vector<QRectF> places;
        for (const double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const double x = frame.left() + mm(1.5) + (at * (frame.width() - w - mm(3.0)));
            places.push_back(box_at(t, label, x, eirp_y - mm(0.5) - box_height));
            places.push_back(box_at(t, label, x, eirp_y + mm(0.5)));
        }
        put(t, label, places, ink);
    }
    // A curve's label under (public) or over (occupational) its line across the label's
    // width, so that the two never sit between the lines in each other's way.
    const auto curve_label = [&](const QString& text, const std::vector<double>& v, bool under,
                                 const QColor& c) {
        const double w = s_.advance(label_bold, text) + mm(1.2);
        std::vector<QRectF> places;
        for (const double at : {0.80, 0.62, 0.44, 0.26, 0.08, 0.9}) {
            const double box_left = frame.left() + (at * (frame.width() - w));
            double extreme = under ? -HUGE_VAL : HUGE_VAL;
            bool whole = true;
            for (std::size_t i = 0; i < hs.size(); ++i) {
                const double x = x_of(hs[i]);
                if (x < box_left - mm(1.0) || x > box_left + w + mm(1.0)) {
                    continue;
                }
                if (!plottable(v[i])) {
                    whole = false;
                    break;
                }
                const double cy = y_of(v[i]);
                extreme = under ? std::max(extreme, cy) : std::min(extreme, cy);
            }
            if (whole && std::isfinite(extreme)) {
                places.emplace_back(box_left,
                                    under ? extreme + mm(1.0) : extreme - mm(1.0) - box_height, w,
                                    box_height);
            }
        }
        put(text, label_bold, places, c);
    };
    curve_label(QStringLiteral("General public"), pub, true, public_ink);
    curve_label(QStringLiteral("Occupational"), occ, false, occupational_ink);
}

} // namespace

record_pictures read_record_pictures(const QString& folder) {
    record_pictures out;
    for (const char* name : picture_files) {
        const QString file = QString::fromLatin1(name);
        QString problem;
        QImage image = read_picture_file(QDir(folder).filePath(file), problem);
        if (image.isNull()) {
            out.problems[file] = problem;
            continue;
        }
        if (image.hasAlphaChannel()) {
            // On paper, as on the window's page: over white.
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, image);
            image = flat;
        }
        out.images[file] = image;
    }
    return out;
}

QByteArray record_pdf(const record_data& data, const record_pictures& pictures) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(static_cast<int>(dpi));
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QString site = one_line(data.site);
        writer.setTitle(site.isEmpty()
                            ? QStringLiteral("EIRP threshold assessment record")
                            : QStringLiteral("EIRP threshold assessment record: ") + site);
        writer.setCreator(QStringLiteral("Kestrel ") + one_line(data.program_version));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        sheet s(painter, &writer);
        record_page(s, data, pictures).paint();
        painter.end();
    }
    return bytes;
}

QByteArray record_pdf(const record_data& data, const QString& picture_dir) {
    return record_pdf(data, read_record_pictures(picture_dir));
}

bool write_record(const record_data& data, const QString& path, const record_pictures& pictures,
                  bool overwrite, QString& error) {
    const QByteArray pdf = record_pdf(data, pictures);
    if (pdf.isEmpty()) {
        error = path + QStringLiteral(": the record could not be painted");
        return false;
    }
    std::string reason;
    if (!write_file_safely(QFile::encodeName(path).toStdString(),
                           std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                           overwrite, reason)) {
        error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    return true;
}

bool write_record(const record_data& data, const QString& path, const QString& picture_dir,
                  bool overwrite, QString& error) {
    return write_record(data, path, read_record_pictures(picture_dir), overwrite, error);
}

} // namespace kestrel
