/*
 * Cleans free text into single lines, breaks it to a width and draws it with the rules and
 * headings of the page. Measuring and drawing use the same device fonts from on_device(), so that
 * a dry pass arrives at the same heights as a painted one. Line breaks may come from a wrap_memory
 * shared between sheets, while the fonts and the list of undrawn characters belong to one sheet.
 */
#include "page_text.hpp"

#include <QTextLayout>
#include <algorithm>

namespace kestrel::record_paint {

QString text_of(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString one_line(const std::string& s) {
    QString text = text_of(s);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            // Done before simplified(), which then joins the new spaces with their neighbours:
            // "A", a line break, a tab and "B" become "A B".
            c = u' ';
        }
    }
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // The embedding, override and isolate marks. They go before the spaces are joined, since a
        // mark between two spaces would keep them apart.
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text.simplified();
}

std::optional<wrapped> wrap_memory::find(const QString& text, const QFont& f, double width,
                                         int max_lines) {
    const std::lock_guard lock(m_);
    const auto found = known_.find({text, f.key(), width, max_lines});
    if (found == known_.end()) {
        return std::nullopt;
    }
    // A copy, because another thread may clear the map once the lock is released.
    return found->second;
}

void wrap_memory::keep(const QString& text, const QFont& f, double width, int max_lines,
                       const wrapped& lines) {
    constexpr std::size_t most = 4096;
    const std::lock_guard lock(m_);
    if (known_.size() >= most) {
        known_.clear();
    }
    // Two threads may both have missed the same text and broken it; emplace leaves the first
    // result in place.
    known_.emplace(key{text, f.key(), width, max_lines}, lines);
}

// No lock is held while the text is broken, so threads wait for each other only during the lookup
// and the storing.
wrapped sheet::wrap(const QString& text, const QFont& f, double width, int max_lines) const {
    if (wraps_ != nullptr) {
        if (auto known = wraps_->find(text, f, width, max_lines)) {
            return *std::move(known);
        }
    }
    wrapped out = wrap_anew(text, f, width, max_lines);
    if (wraps_ != nullptr) {
        wraps_->keep(text, f, width, max_lines, out);
    }
    return out;
}

wrapped sheet::wrap_anew(const QString& text, const QFont& f, double width, int max_lines) const {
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
        // The last line allowed takes all the remaining text and elides it. With max_lines 3, two
        // lines break normally and the third gets the rest; with 1, this happens at once.
        // max_lines must be at least 1 for the limit to be met.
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
    // Callers can count on at least one line, even for an empty text.
    if (out.lines.isEmpty()) {
        out.lines << QString();
    }
    return out;
}

void sheet::check_glyphs(const QString& s, const QFont& f) {
    // Printable ASCII is in the record's first face; most texts are nothing else.
    if (std::all_of(s.begin(), s.end(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; })) {
        return;
    }
    const QFontMetricsF fm = metrics(f);
    for (const char32_t c : s.toUcs4()) {
        const auto category = QChar::category(c);
        // Spaces, controls, format characters and combining marks are not reported, whether or not
        // the font has them.
        if (category == QChar::Separator_Space || category == QChar::Other_Format ||
            category == QChar::Other_Control || category == QChar::Mark_NonSpacing ||
            fm.inFontUcs4(c)) {
            continue;
        }
        const bool known = std::any_of(undrawn_.begin(), undrawn_.end(),
                                       [&](const undrawn_char& u) { return u.code == c; });
        if (!known) {
            undrawn_.push_back({c, s});
        }
    }
}

// The references handed out stay valid as long as the sheet. The list grows inside a const method,
// without a lock.
const QFont& sheet::on_device(const QFont& f) const {
    for (const QFont& known : fonts_) {
        // The cheap tests first: a page has a dozen fonts, told apart by size and weight.
        if (known.pointSizeF() == f.pointSizeF() && known.weight() == f.weight() && known == f) {
            return known;
        }
    }
    return fonts_.emplace_back(f, device_);
}

void sheet::text(const QString& s, const QFont& f, double x, double baseline, bool right,
                 const QColor& colour) {
    // Comes before the dry test, so that a layout pass already finds the characters no font has.
    check_glyphs(s, f);
    if (dry_) {
        return;
    }
    // Set anew, the painter's font would look its faces up again for this text.
    if (const QFont& font = on_device(f); !(p_.font() == font)) {
        p_.setFont(font);
    }
    p_.setPen(colour);
    // Right-aligned text ends at x: with x 1000 and an advance of 300 it starts at 700.
    const double at = right ? x - advance(f, s) : x;
    p_.drawText(QPointF(at, baseline), s);
}

double sheet::lines(const QStringList& ls, const QFont& f, double x, double top, bool right,
                    const QColor& colour) {
    const QFontMetricsF fm = metrics(f);
    // top is the upper edge of the first line, while text() wants a baseline, hence the ascent.
    double baseline = top + fm.ascent();
    for (const QString& l : ls) {
        text(l, f, x, baseline, right, colour);
        baseline += fm.lineSpacing();
    }
    return fm.lineSpacing() * static_cast<double>(ls.size());
}

void sheet::hline(double x0, double x1, double y, double width_mm, const QColor& colour) {
    if (dry_) {
        return;
    }
    // Flat caps end the rule exactly at x0 and x1, without half a pen's width beyond.
    p_.setPen(QPen(colour, mm(width_mm), Qt::SolidLine, Qt::FlatCap));
    p_.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// The position returned comes from the font's measures alone and is the same in a dry pass.
double sheet::heading(const QString& title, double top) {
    const QFont f = font(10.0, true);
    const QFontMetricsF fm = metrics(f);
    text(title, f, mm(left_edge), top + fm.ascent());
    const double y = top + fm.height() + mm(0.8);
    hline(mm(left_edge), mm(right_edge), y, 0.25, quiet);
    return y + mm(1.6);
}

double sheet::continued_head(const QString& title) {
    const QFont f = font(9.0, true);
    const double y = mm(top_edge) + line(f) + mm(0.8);
    text(title, f, mm(left_edge), mm(top_edge) + metrics(f).ascent());
    hline(mm(left_edge), mm(right_edge), y, 0.3, ink);
    return y;
}

} // namespace kestrel::record_paint
