/*
 * Turns one site's data into a PDF by giving pdf_document a painter that lays the record out block
 * by block. The same layout runs twice, first dry to learn the page count and then drawing, so
 * every step has to take the same path in both passes. Each block starts at the y where the one
 * before it ended, and fit moves a block to a new page when the rest of this one is too short. The
 * widths of the data columns are settled from all rows beforehand, since the table's head and its
 * rows both read them.
 */
#include "site_record.hpp"

#include "kestrel/display.hpp"
#include "kestrel/record_builder.hpp"
#include "page_style.hpp"
#include "page_text.hpp"
#include "record_document.hpp"
#include "record_numbers.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel {
namespace {

namespace num = record_numbers;
using namespace record_paint;

// Used in three places that should agree: the first page's title, the head of each continued page
// and the title in the document's identity.
const QString title_text = QStringLiteral("EIRP threshold site record");

// Carried columns beyond this many share one column as "name: value" lines: each would
// otherwise be too narrow to read. The transmitter's record file has a column of its own.
constexpr std::size_t own_columns = 2;
// The room between data_right and eirp_right is 18 mm, so a figure wrapped to this width still
// stands 2 mm clear of the data.
constexpr double eirp_width = 16.0;  // mm
constexpr double column_gap = 2.0;   // mm
// The least width a data column asks for before the room is shared out, however short its texts
// are.
constexpr double least_column = 8.0; // mm
// The EIRP is rounded up to this many significant digits and written with as many, so the writing
// does not round it a second time.
constexpr int eirp_digits = 7;

// The table's columns, mm from the left edge; without minimum heights the numbers move
// right and the installation data get the room.
struct columns {
    double data_x = 9.0, data_right;
    double eirp_right, group_x, threshold_right, ratio_right, verdict_x, height_right;
    // Works from the right edge leftwards, each edge taken from the one before it, so the order of
    // these lines matters. With minimum heights data_right comes to content_width - 104 mm;
    // without them the verdict moves 11 mm to the right, everything left of it follows, and
    // data_right is content_width - 93 mm.
    explicit columns(bool solved) {
        height_right = content_width;
        verdict_x = content_width - 33.0 + (solved ? 0.0 : 11.0);
        ratio_right = verdict_x - 3.0;
        threshold_right = ratio_right - 16.0;
        group_x = threshold_right - 32.0;
        eirp_right = group_x - 2.0;
        data_right = eirp_right - 18.0;
    }
};

// Holds the sheet, the data and the page callback by reference, so all three have to outlive it.
// Lengths in the layout constants are millimetres and go through mm() before they reach the sheet;
// a y passed between the methods is already converted.
class site_pages {
public:
    site_pages(sheet& s, const site_record_data& d, double paper_height,
               const std::function<void()>& new_page)
        : s_(s), d_(d), conv_(d.conventions), footer_top_(footer_top(paper_height)),
          new_page_(new_page), cols_(d.solved) {}

    // Laid out once without drawing, to count the pages, then drawn.
    void paint() {
        // Has to come before either pass: the table's head and rows look up their widths in
        // widths_, which is empty until then.
        share_data_room();
        s_.set_dry(true);
        flow();
        // next_page counts page_ up from 1 in the dry pass too, so here it is the number of pages.
        // Until now the footers were laid out with a total of 1, which moves nothing because the
        // footer's place is fixed.
        total_ = page_;
        // Numbering starts again for the pass that draws; without this a record of three pages
        // would begin with "Page 3 of 3".
        page_ = 1;
        s_.set_dry(false);
        flow();
    }

private:
    // The lowest y a block may reach, 2 mm above the footer's rule.
    [[nodiscard]] double bottom() const { return mm(footer_top_) - mm(2.0); }
    // The room right of the keys. The header tries the site's name against it and undrawn works
    // out its height with it, so both agree with what key_value wraps to.
    [[nodiscard]] double value_width() const { return mm(content_width - label_column); }
    // Two carried columns still get a column each; from three on they share one.
    [[nodiscard]] bool one_data_column() const { return d_.columns.size() > own_columns; }

    // The ratio is rounded up before it is written, as the note under the totals promises the
    // reader.
    QString ratio(double r) const {
        return text_of(num::significant(ratio_rounded_up(r), ratio_digits, conv_, true));
    }
    // For the table's rows, where a missing ratio is a dash; the totals call ratio themselves and
    // write "not known" instead.
    QString shown_ratio(const std::optional<double>& r) const {
        return r ? ratio(*r) : QStringLiteral("\u2014");
    }
    // A missing height is written as the word "none", not as the dash used for a missing ratio or
    // verdict.
    QString height(const std::optional<double>& h) const {
        return h ? text_of(num::height_up(*h, conv_)) : QStringLiteral("none");
    }
    static QString verdict(const std::string& v) {
        return v.empty() ? QStringLiteral("\u2014") : one_line(v);
    }

    // header, table, totals and notes return the y below themselves, which is where the next one
    // starts. undrawn comes last because it reports on the characters of the blocks before it.
    // next_page writes the footer of a page it leaves, so the last page gets its footer here.
    void flow() {
        double y = header(mm(top_edge));
        y = table(y + mm(section_gap));
        y = totals(y);
        y = notes(y + mm(section_gap));
        undrawn(y + mm(section_gap));
        footer();
    }

    // A block kept whole on a page: on the next one when it does not fit in what is left,
    // unless it is the first on its page.
    double fit(double y, double height, bool table_continues) {
        if (y + height <= bottom() || y <= first_line_ + mm(1.0)) {
            return y;
        }
        // A block moves on by one page at most: the new position is returned without being tested
        // again.
        y = next_page();
        // A row that moves takes a fresh table head with it and starts under that; totals, notes
        // and the list of characters start right at the top.
        return table_continues ? table_head(y) : y;
    }

    // Ends the current page and opens the next, returning the y where its first block goes. In the
    // dry pass no page is really made, but page_ and first_line_ change just the same, so both
    // passes break at the same places.
    double next_page() {
        // The footer belongs to the page being left, so it is written before the page changes and
        // before page_ goes up.
        footer();
        if (!s_.dry()) {
            new_page_();
        }
        ++page_;
        // The name is cut to 100 mm here so that the continued head stays short; the first page
        // has it in full.
        const QString site =
            s_.metrics(font(9.0, true)).elidedText(one_line(d_.site), Qt::ElideRight, mm(100.0));
        first_line_ =
            s_.continued_head(title_text + QStringLiteral(", continued: ") + site) + mm(2.0);
        return first_line_;
    }

    // Draws one key with its value beside it, both wrapped in full, and returns the height they
    // take, not the y below them. The caller adds that height and its own gap.
    double key_value(const QString& key, const QString& value, const QFont& value_font,
                     double top) {
        const QFont k = font(8.5);
        const QFontMetricsF kf = s_.metrics(k);
        const QFontMetricsF vf = s_.metrics(value_font);
        const QStringList values = s_.wrap(value, value_font, value_width(), 100000).lines;
        const QStringList keys = s_.wrap(key, k, mm(label_column - 2.0), 100000).lines;
        // Puts the first lines of key and value on one baseline although their fonts differ. With
        // ascents of 8 and 11 and a top of 100 the baseline is 111: the key's lines start at 103,
        // the value's at 100.
        const double baseline = top + std::max(kf.ascent(), vf.ascent());
        s_.lines(keys, k, mm(left_edge), baseline - kf.ascent(), false, quiet);
        s_.lines(values, value_font, mm(left_edge + label_column), baseline - vf.ascent());
        return std::max(kf.lineSpacing() * static_cast<double>(keys.size()),
                        vf.lineSpacing() * static_cast<double>(values.size()));
    }

    // Lays out the first page's title and the list of facts about the run, and returns the y below
    // them. It does not test for the page's end, as it is the first thing on the page.
    double header(double top) {
        const QFont title = font(16.0, true);
        const QFontMetricsF tf = s_.metrics(title);
        s_.text(title_text, title, mm(left_edge), top + tf.ascent());
        double y = top + tf.height() + mm(1.2);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.5, ink);
        y += mm(2.2);
        // The whole name, large while it takes two lines at most, smaller beyond.
        const QString site = one_line(d_.site);
        QFont f = font(11.5, true);
        // The limit of two lines is only a trial: when the name would be cut, the smaller font is
        // chosen, and key_value then wraps it without such a limit, so no part of the name is
        // lost.
        if (s_.wrap(site, f, value_width(), 2).cut) {
            f = font(9.0, true);
        }
        y += key_value(QStringLiteral("Site"), site, f, y) + mm(1.0);
        const QFont small = font(8.5);
        const double gap = mm(0.6);
        QString program = QStringLiteral("Kestrel ") + one_line(d_.program_version);
        // A program without a build id says so in words rather than leaving the build out.
        program += d_.program_build.empty()
                       ? QStringLiteral(" (not built from git)")
                       : QStringLiteral(", build ") + one_line(d_.program_build);
        y += key_value(QStringLiteral("Date and time"), one_line(d_.timestamp), small, y) + gap;
        y += key_value(QStringLiteral("Program"), program, small, y) + gap;
        y += key_value(QStringLiteral("Record digest"),
                       text_of(d_.digest) +
                           QStringLiteral(" (the same inputs give the same digest)"),
                       small, y) +
             gap;
        // One row reads "1 transmitter"; none or several read "0 transmitters" or "12
        // transmitters". The arg calls apply to the literal alone, so a "%1" within the source's
        // own text stays as it is.
        const std::size_t n = d_.rows.size();
        y += key_value(QStringLiteral("Source"),
                       one_line(d_.source) + QStringLiteral(", %1 transmitter%2")
                                                 .arg(n)
                                                 .arg(n == 1 ? QString() : QStringLiteral("s")),
                       small, y);
        // On the first page the title is the first block, so fit does not take the table below it
        // for the first on the page.
        first_line_ = mm(top_edge);
        return y;
    }

    // The texts of a row's data cells: its record's file, then one per carried column, or
    // one cell of "name: value" lines.
    QStringList data_cells(const site_record_row& r) const {
        // The list has as many cells as data_count says, and a cell's index is its column's index
        // in widths_; a change to one needs the same change to the other.
        QStringList cells{r.record.empty() ? QStringLiteral("none") : one_line(r.record)};
        if (d_.columns.empty()) {
            return cells;
        }
        if (one_data_column()) {
            QStringList lines;
            // Stops at the shorter of the two lists, and leaves out a carried column that is empty
            // in this row, so the shared cell has lines only for what is known.
            for (std::size_t i = 0; i < d_.columns.size() && i < r.fields.size(); ++i) {
                if (!r.fields[i].empty()) {
                    lines << one_line(d_.columns[i]) + QStringLiteral(": ") + one_line(r.fields[i]);
                }
            }
            // Added even when no line was collected, so that the row still has its second cell.
            // The line breaks are taken apart again by cell_lines.
            cells << lines.join(QLatin1Char('\n'));
            return cells;
        }
        for (std::size_t i = 0; i < d_.columns.size(); ++i) {
            // Here an empty value keeps its cell, since leaving it out would move the later values
            // under the wrong heads. A row with fewer fields than columns is filled up with empty
            // cells.
            cells << (i < r.fields.size() ? one_line(r.fields[i]) : QString());
        }
        return cells;
    }

    // The record's file and what is carried: 1 without carried columns, 3 with two of them, 2 with
    // five, which share one.
    [[nodiscard]] std::size_t data_count() const {
        return 1 + (one_data_column() ? 1 : d_.columns.size());
    }
    [[nodiscard]] double data_width(std::size_t i) const { return widths_.at(i); }
    // In mm from the left edge. With widths of 30 and 20 the third column starts at 9 + 30 + 2 +
    // 20 + 2 = 63.
    [[nodiscard]] double data_left(std::size_t i) const {
        double x = cols_.data_x;
        for (std::size_t j = 0; j < i; ++j) {
            x += widths_[j] + column_gap;
        }
        return x;
    }

    // The data columns share their room as their widest texts need it, so that the long
    // file names wrap less than the short sectors would leave room for.
    void share_data_room() {
        const std::size_t n = data_count();
        // The width each column would need to show its widest text unwrapped, in mm.
        std::vector<double> natural(n, 0.0);
        // These three fonts have to stay the ones table_head and table_row draw with, or the
        // widths are measured for other text than is shown.
        const QFont head = font(7.6, true);
        const QFont cell = font(8.0);
        const QFont small = font(7.2);
        // Measures each line of a cell by itself, as a shared cell holds several, and turns the
        // sheet's dots into millimetres.
        const auto widest = [&](std::size_t i, const QString& text, const QFont& f) {
            for (const QString& part : text.split(QLatin1Char('\n'))) {
                natural[i] = std::max(natural[i], s_.advance(f, part) * 25.4 / dpi);
            }
        };
        // The heads count as well, so that a column of short values is not measured narrower than
        // its own name.
        widest(0, QStringLiteral("Record"), head);
        for (std::size_t i = 1; i < n; ++i) {
            widest(i,
                   one_data_column() ? QStringLiteral("Installation data")
                                     : one_line(d_.columns[i - 1]),
                   head);
        }
        for (const site_record_row& r : d_.rows) {
            const QStringList cells = data_cells(r);
            for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(cells.size()); ++i) {
                widest(i, cells[static_cast<qsizetype>(i)], i == 0 ? small : cell);
            }
        }
        // What is left for text once the gaps between the n columns are taken off.
        const double room =
            cols_.data_right - cols_.data_x - (column_gap * static_cast<double>(n - 1));
        double sum = 0;
        for (double& w : natural) {
            // The half millimetre keeps a text that just fits from wrapping over a rounding. No
            // column asks for more than the whole room. std::clamp needs least_column to be no
            // greater than room, so the edges in `columns` have to leave at least 8 mm here.
            w = std::clamp(w + 0.5, least_column, room);
            sum += w;
        }
        widths_.clear();
        // All fit: each is widened in proportion until the room is full. Widths of 20 and 30 in a
        // room of 100 become 40 and 60.
        if (sum <= room) {
            for (const double w : natural) {
                widths_.push_back(w * room / sum);
            }
            return;
        }
        // Too wide together: the narrow ones keep their width, the wide ones share the rest
        // equally, up to what each needs.
        double cap = room / static_cast<double>(n);
        // Each pass lets columns under the cap keep their width and shares the rest among the
        // others, which can raise the cap and bring another column under it; so n passes are
        // enough. With a room of 90 and needs of 10, 35 and 80 the cap goes 30, 40, 45, and the
        // widths come to 10, 35 and 45.
        for (std::size_t pass = 0; pass < n; ++pass) {
            double kept = 0;
            std::size_t wide = 0;
            for (const double w : natural) {
                if (w <= cap) {
                    kept += w;
                } else {
                    ++wide;
                }
            }
            // Keeps the division below from dividing by zero.
            if (wide == 0) {
                break;
            }
            cap = (room - kept) / static_cast<double>(wide);
        }
        // A column under the final cap keeps what it needs, the others get the cap itself.
        for (const double w : natural) {
            widths_.push_back(std::min(w, cap));
        }
    }

    // A cell's lines, each of its own lines wrapped to its width.
    QStringList cell_lines(const QString& text, const QFont& f, double width_mm) const {
        // Heads and data cells both go through here, so a line break within a cell is kept and
        // each part wraps on its own.
        QStringList out;
        for (const QString& part : text.split(QLatin1Char('\n'))) {
            out << s_.wrap(part, f, mm(width_mm), 100000).lines;
        }
        return out;
    }

    // Draws the heads at this top and returns the y where the first row goes. It runs once under
    // the heading and again after each page break within the table.
    double table_head(double top) {
        const QFont head = font(7.6, true);
        double y = top;
        // Draws one head and returns its height. For a right-aligned head x is its right edge and
        // the width reaches leftwards from it.
        const auto at = [&](const QString& t, double x, bool right, double width) {
            const QStringList ls = cell_lines(t, head, width);
            s_.lines(ls, head, mm(left_edge + x), y, right, quiet);
            return s_.line(head) * static_cast<double>(ls.size());
        };
        // All heads start at the same y and may wrap to different numbers of lines; the tallest
        // decides where the rule goes.
        double h = at(QStringLiteral("Row"), 0.0, false, cols_.data_x - 1.0);
        h = std::max(h, at(QStringLiteral("Record"), data_left(0), false, data_width(0)));
        if (one_data_column()) {
            h = std::max(
                h, at(QStringLiteral("Installation data"), data_left(1), false, data_width(1)));
        } else {
            for (std::size_t i = 0; i < d_.columns.size(); ++i) {
                h = std::max(
                    h, at(one_line(d_.columns[i]), data_left(i + 1), false, data_width(i + 1)));
            }
        }
        h = std::max(h, at(QStringLiteral("EIRP (W)"), cols_.eirp_right, true, eirp_width));
        h = std::max(h, at(QStringLiteral("Threshold (W)"), cols_.threshold_right, true, 24.0));
        h = std::max(h, at(QStringLiteral("Ratio"), cols_.ratio_right, true, 14.0));
        h = std::max(h, at(QStringLiteral("Verdict"), cols_.verdict_x, false, 20.0));
        // Without minimum heights the verdict column has moved into this room, so the head must be
        // left out together with the figures in table_row.
        if (d_.solved) {
            h = std::max(h, at(QStringLiteral("Min. h (m)"), cols_.height_right, true, 16.0));
        }
        y += h + mm(0.5);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.15, rule);
        return y + mm(0.8);
    }

    // One transmitter: the public figures on its first line, the occupational ones on the
    // second, its installation data beside them, and what went wrong under them.
    double table_row(const site_record_row& r, double top, bool draw) {
        const QFont cell = font(8.0);
        const QFont small = font(7.2);
        const double line = s_.line(cell);
        // A row can be measured in the middle of the drawing pass, so the sheet's state is
        // remembered and put back at the end. A return in between would leave the sheet dry and
        // the rest of the record blank.
        const bool was_dry = s_.dry();
        if (!draw) {
            s_.set_dry(true);
        }
        s_.text(QString::number(r.row), cell, mm(left_edge), top + s_.metrics(cell).ascent());
        double data_h = 0;
        const QStringList cells = data_cells(r);
        for (std::size_t i = 0; i < static_cast<std::size_t>(cells.size()); ++i) {
            // The file names are long and alike: smaller, as a reference beside the data.
            const QFont& f = i == 0 ? small : cell;
            // Wrapped to the widths from share_data_room, which measured the same cells with the
            // same fonts.
            const QStringList ls = cell_lines(cells[static_cast<qsizetype>(i)], f, data_width(i));
            data_h = std::max(data_h, s_.lines(ls, f, mm(left_edge + data_left(i)), top));
        }
        double figures_h = 0;
        // A row without an EIRP has no figures, not even the names of the two populations; its
        // problem text then starts at the row's top.
        if (r.eirp_w) {
            const auto baseline = [&](int i) {
                return top + (line * i) + s_.metrics(cell).ascent();
            };
            // Rounded up, never shown lower than it is (the transmitter record has it in
            // full), and as it was given.
            const QString eirp =
                text_of(num::significant(rounded_up(*r.eirp_w, eirp_digits), eirp_digits, conv_));
            QStringList eirp_lines = s_.wrap(eirp, cell, mm(eirp_width), 100000).lines;
            figures_h = s_.lines(eirp_lines, cell, mm(left_edge + cols_.eirp_right), top, true);
            // What was given goes in brackets under the rounded figure, smaller and quieter, and
            // pushes the problem text further down.
            if (!r.eirp_typed.empty()) {
                figures_h += s_.lines(
                    s_.wrap(QStringLiteral("(") + one_line(r.eirp_typed) + QLatin1Char(')'), small,
                            mm(eirp_width), 100000)
                        .lines,
                    small, mm(left_edge + cols_.eirp_right), top + figures_h, true, quiet);
            }
            // Pairs each threshold with its line in the row, 0 for public and 1 for occupational;
            // the index then also picks the ratio, verdict, height and colour. Pointers keep the
            // optionals from being copied.
            const std::array<std::pair<const std::optional<double>*, int>, 2> groups{
                {{&r.public_w, 0}, {&r.occupational_w, 1}}};
            for (const auto& [threshold, i] : groups) {
                const bool pub = i == 0;
                s_.text(pub ? QStringLiteral("public") : QStringLiteral("occupational"), small,
                        mm(left_edge + cols_.group_x), baseline(i), false,
                        pub ? public_ink : occupational_ink);
                // A missing threshold leaves its place blank, while the ratio and verdict beside
                // it show a dash.
                if (*threshold) {
                    s_.text(text_of(format_eirp(**threshold, conv_)), cell,
                            mm(left_edge + cols_.threshold_right), baseline(i), true);
                }
                s_.text(shown_ratio(pub ? r.ratio_public : r.ratio_occupational), cell,
                        mm(left_edge + cols_.ratio_right), baseline(i), true);
                s_.text(verdict(pub ? r.public_verdict : r.occupational_verdict), cell,
                        mm(left_edge + cols_.verdict_x), baseline(i));
                if (d_.solved) {
                    s_.text(height(pub ? r.min_h_public_m : r.min_h_occupational_m), cell,
                            mm(left_edge + cols_.height_right), baseline(i), true);
                }
            }
            // The EIRP may take a single line, but the two populations always take two, and the
            // problem text has to start below both.
            figures_h = std::max(figures_h, 2 * line);
        }
        // Takes the room from 2 mm right of the data to the right edge, under the figures: 102 mm
        // wide with minimum heights, 91 mm without.
        if (!r.problem.empty()) {
            const double x = cols_.data_right + 2.0;
            const QStringList ls =
                s_.wrap(one_line(r.problem), small, mm(content_width - x), 100000).lines;
            figures_h +=
                s_.lines(ls, small, mm(left_edge + x), top + figures_h, false, occupational_ink);
        }
        s_.set_dry(was_dry);
        // The tallest part decides, and a row is never less than one line high. The 1.2 mm below
        // it hold the thin line that table draws halfway, 0.6 mm above the next row.
        return std::max({line, data_h, figures_h}) + mm(1.2);
    }

    double table(double top) {
        double y = s_.heading(QStringLiteral("Transmitters"), top);
        y = table_head(y);
        for (std::size_t i = 0; i < d_.rows.size(); ++i) {
            const site_record_row& r = d_.rows[i];
            // The row is first measured without drawing, then fit settles its place, and only then
            // is it drawn there. In the dry pass both calls just measure.
            y = fit(y, table_row(r, y, false), true);
            y += table_row(r, y, !s_.dry());
            // No line after the last row, since totals draws a stronger one of its own there.
            if (i + 1 < d_.rows.size()) {
                s_.hline(mm(left_edge), mm(right_edge), y - mm(0.6), 0.1, grid_major);
            }
        }
        return y;
    }

    // The site's totals under the table, with the site's verdicts and what they mean.
    double totals(double top) {
        const QFont bold = font(8.5, true);
        const QFont f = font(8.5);
        const QFont note = font(7.8);
        const QString meaning = QStringLiteral(
            "The exposure ratios of the site's transmitters add up: for each population the site "
            "is compliant when its total is at or below 1 and no transmitter has a validity note "
            "or failed; otherwise it needs further assessment. EIRPs and ratios are rounded up; "
            "each transmitter's record gives its EIRP in full.");
        const QStringList meaning_lines = s_.wrap(meaning, note, mm(content_width), 100000).lines;
        const double line = s_.line(bold);
        // Adds up the steps taken below: 1.2 mm, two lines, 1.6 mm and the note. A change to the
        // spacing there needs the same change here, or the block could run past the bottom of the
        // page.
        const double height = mm(1.2) + (2 * line) + mm(1.6) +
                              (s_.line(note) * static_cast<double>(meaning_lines.size()));
        double y = fit(top, height, false);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.3, ink);
        y += mm(1.2);
        s_.text(QStringLiteral("Site total"), bold, mm(left_edge), y + s_.metrics(bold).ascent());
        // Uses the table's own edges for the population, ratio and verdict, so the totals stand
        // right under the columns they add up.
        for (int i = 0; i < 2; ++i) {
            const bool pub = i == 0;
            const double baseline = y + (line * i) + s_.metrics(bold).ascent();
            const std::optional<double>& total = pub ? d_.total_public : d_.total_occupational;
            s_.text(pub ? QStringLiteral("public") : QStringLiteral("occupational"), font(7.2),
                    mm(left_edge + cols_.group_x), baseline, false,
                    pub ? public_ink : occupational_ink);
            // Only a known total is bold; "not known" stays in the plain weight.
            s_.text(total ? ratio(*total) : QStringLiteral("not known"), total ? bold : f,
                    mm(left_edge + cols_.ratio_right), baseline, true);
            s_.text(verdict(pub ? d_.public_verdict : d_.occupational_verdict), bold,
                    mm(left_edge + cols_.verdict_x), baseline);
        }
        y += (2 * line) + mm(1.6);
        y += s_.lines(meaning_lines, note, mm(left_edge), y, false, quiet);
        return y;
    }

    // Every note in full, each kept whole on a page; the heading stays with the first.
    double notes(double top) {
        const QFont f = font(8.5);
        const double width = mm(content_width - 4.0);
        double y = top;
        if (d_.notes.empty()) {
            // The heading's room, a line of its font and 3 mm, is reckoned in before anything is
            // drawn, so that it cannot be left alone at the foot of a page.
            const double h = s_.line(font(10.0, true)) + mm(3.0) + s_.line(f);
            y = fit(y, h, false);
            y = s_.heading(QStringLiteral("Site notes"), y);
            s_.text(QStringLiteral("No notes."), f, mm(left_edge), y + s_.metrics(f).ascent(),
                    false, quiet);
            return y + s_.line(f);
        }
        for (std::size_t i = 0; i < d_.notes.size(); ++i) {
            const QStringList ls = s_.wrap(one_line(d_.notes[i]), f, width, 100000).lines;
            double h = s_.line(f) * static_cast<double>(ls.size()) + mm(0.5);
            // Only the first note brings the heading with it; the later ones are fitted by their
            // own height, so a long list can break between any two notes.
            if (i == 0) {
                h += s_.line(font(10.0, true)) + mm(3.0);
            }
            y = fit(y, h, false);
            if (i == 0) {
                y = s_.heading(QStringLiteral("Site notes"), y);
            }
            // The bullet stands in the 4 mm that the note's lines are indented by, on the baseline
            // of the first line.
            s_.text(QStringLiteral("\u2022"), f, mm(left_edge + 0.8), y + s_.metrics(f).ascent());
            y += s_.lines(ls, f, mm(left_edge + 4.0), y) + mm(0.5);
        }
        return y;
    }

    // What no installed font could draw, so that the paper says where it is not whole.
    void undrawn(double top) {
        QStringList items;
        for (const auto& u : s_.undrawn()) {
            // At least four hexadecimal digits, filled up with zeros: 0x41 becomes U+0041, and
            // 0x1F600 keeps its five as U+1F600.
            const QString code =
                QStringLiteral("%1").arg(static_cast<unsigned>(u.code), 4, 16, QLatin1Char('0'));
            items << QStringLiteral("U+") + code.toUpper() + QStringLiteral(" in \u201C") +
                         u.text.left(60) + QStringLiteral("\u201D");
        }
        // When everything could be drawn, the record has no such heading at all.
        if (items.isEmpty()) {
            return;
        }
        const QFont f = font(8.0);
        const QString text = items.join(QStringLiteral("; "));
        // Wrapped here just as key_value will wrap it, so that the heading and the whole list move
        // to the next page together.
        const double h = s_.line(font(10.0, true)) + mm(3.0) +
                         (s_.line(f) * static_cast<double>(
                                           s_.wrap(text, f, value_width(), 100000).lines.size()));
        double y = s_.heading(QStringLiteral("Characters not drawn"), fit(top, h, false));
        key_value(QStringLiteral("No font has"), text, f, y);
    }

    // Stands at a fixed height, so it neither takes nor returns a y. It is called once for each
    // page, by next_page or at the end of flow.
    void footer() {
        const double y = mm(footer_top_);
        s_.hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
        const QFont f = font(7.5);
        const double baseline = y + mm(1.2) + s_.metrics(f).ascent();
        // The text is cut 25 mm short of the full width, which keeps it clear of the page number
        // at the right edge.
        s_.text(s_.metrics(f).elidedText(QStringLiteral("Kestrel ") + one_line(d_.program_version) +
                                             QStringLiteral(" \u2013 site record ") +
                                             text_of(d_.digest) + QStringLiteral(", ") +
                                             one_line(d_.timestamp),
                                         Qt::ElideRight, mm(content_width - 25.0)),
                f, mm(left_edge), baseline, false, quiet);
        s_.text(QStringLiteral("Page %1 of %2").arg(page_).arg(total_), f, mm(right_edge), baseline,
                true, quiet);
    }

    sheet& s_;
    const site_record_data& d_;
    const number_conventions& conv_;
    double footer_top_;
    const std::function<void()>& new_page_;
    columns cols_;
    std::vector<double> widths_; // of the data columns, mm
    int page_ = 1;
    // Right only once the dry pass is over.
    int total_ = 1;
    double first_line_ = 0; // the top of the current page's first block
};

} // namespace

QByteArray site_record_pdf(const site_record_data& data, const record_pictures& run,
                           QStringList& undrawn) {
    // The site's name follows the title here, so that records of different sites can be told apart
    // by the document's title.
    const document_identity id =
        identity_of(title_text + QStringLiteral(": ") + one_line(data.site), QString(), data);
    return pdf_document(
        id,
        [&](sheet& s, double paper_height, const std::function<void()>& new_page) {
            // A new object for each call of the painter, so page numbers and column widths start
            // afresh and nothing is shared between two records being written.
            site_pages(s, data, paper_height, new_page).paint();
        },
        run, undrawn);
}

} // namespace kestrel
