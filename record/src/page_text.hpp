// Text on the record's page: free text made one line of a form, and the measured, wrapped
// and drawn lines, rules and headings the sections are built from.
#pragma once

#include "page_style.hpp"

#include <QByteArray>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kestrel::record_paint {

QString text_of(const std::string& s);

// Everything on the page is a line of a form: control characters (line breaks, tabs) of
// free text become spaces, runs of spaces one, and the marks that reorder text are dropped,
// so that a site name cannot show its letters in another order than they are stored.
QString one_line(const std::string& s);

// Lines of text broken to a width, and whether the text had to be cut short.
struct wrapped {
    QStringList lines;
    bool cut = false;
};

// Line breaks already found, for the records of a run: most of a record's texts (captions,
// the method, labels) are every record's, and breaking them is a good part of painting one.
// Bounded: a run of many different texts starts afresh. Safe from several threads at once.
class wrap_memory {
public:
    [[nodiscard]] std::optional<wrapped> find(const QString& text, const QFont& f, double width,
                                              int max_lines);
    void keep(const QString& text, const QFont& f, double width, int max_lines,
              const wrapped& lines);

private:
    using key = std::tuple<QString, QString, double, int>;
    std::mutex m_;
    std::map<key, wrapped> known_;
};

// Draws a picture already encoded for the document's format, so that its pixels are not
// encoded again for every document.
class encoded_images {
public:
    encoded_images() = default;
    encoded_images(const encoded_images&) = delete;
    encoded_images& operator=(const encoded_images&) = delete;
    virtual ~encoded_images() = default;
    // False when it cannot: the caller draws the pixels.
    virtual bool draw(QPainter& painter, const QRectF& target, const QImage& stand_in,
                      const QByteArray& xobject) = 0;
};

// The page being painted, measured in its own device's units.
class sheet {
public:
    sheet(QPainter& painter, QPaintDevice* device) : p_(painter), device_(device) {}

    QPainter& painter() { return p_; }

    // While dry, nothing is drawn: the page is laid out only, to know its height and pages.
    [[nodiscard]] bool dry() const { return dry_; }
    void set_dry(bool dry) { dry_ = dry; }

    // Null when every text is broken anew.
    void set_wraps(wrap_memory* wraps) { wraps_ = wraps; }

    // Null when the device encodes every picture itself.
    [[nodiscard]] encoded_images* images() const { return images_; }
    void set_images(encoded_images* images) { images_ = images; }

    // The characters of drawn text that no installed font has, each once, with the text it
    // was in, in the order met.
    struct undrawn_char {
        char32_t code;
        QString text;
    };
    [[nodiscard]] const std::vector<undrawn_char>& undrawn() const { return undrawn_; }

    // The font as this device resolves it, one object for each font for the sheet's life:
    // a font made anew looks its faces up anew on its first use, which took a tenth of
    // painting a record.
    const QFont& on_device(const QFont& f) const;

    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(on_device(f), device_); }
    double line(const QFont& f) const { return metrics(f).lineSpacing(); }
    double advance(const QFont& f, const QString& s) const {
        return metrics(f).horizontalAdvance(s);
    }

    // Broken at word boundaries, or anywhere in a word longer than the width; at most
    // `max_lines`, the last one elided when there is more.
    wrapped wrap(const QString& text, const QFont& f, double width, int max_lines) const;

    // One line at a baseline: from x, or ending at x when right-aligned.
    void text(const QString& s, const QFont& f, double x, double baseline, bool right = false,
              const QColor& colour = ink);

    // Lines from a top edge; returns the height they take.
    double lines(const QStringList& ls, const QFont& f, double x, double top, bool right = false,
                 const QColor& colour = ink);

    void hline(double x0, double x1, double y, double width_mm, const QColor& colour);

    // A section heading with a rule under it; returns the y below it.
    double heading(const QString& title, double top);
    // The title line at the top of a page that continues a record, with its rule; returns
    // the rule's y.
    double continued_head(const QString& title);

private:
    void check_glyphs(const QString& s, const QFont& f);
    [[nodiscard]] wrapped wrap_anew(const QString& text, const QFont& f, double width,
                                    int max_lines) const;

    QPainter& p_;
    QPaintDevice* device_;
    bool dry_ = false;
    encoded_images* images_ = nullptr;
    wrap_memory* wraps_ = nullptr;
    std::vector<undrawn_char> undrawn_;
    mutable std::deque<QFont> fonts_; // on_device's; a deque keeps their places
};

} // namespace kestrel::record_paint
