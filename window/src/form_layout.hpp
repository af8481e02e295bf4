// Helpers the tab sources share for building controls at the layout's scaled places.
#pragma once

#include "raw_picture.hpp"
#include "widgets.hpp"

#include <QFile>
#include <QLabel>
#include <QResource>
#include <QString>

namespace kestrel::form_layout {

template <class W> W* make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Auto-size: at its place, sized to its text on one line.
inline void place_auto(page_sizer& sizer, QWidget* w, const layout_scale& s, int x, int y) {
    w->move(s.point(x, y));
    sizer.run([w] { w->adjustSize(); });
}

inline void place(QWidget* w, const layout_scale& s, int x, int y, int width, int height) {
    w->setGeometry(s.rect(x, y, width, height));
}

// Text boxes and buttons never get less height than their text needs.
inline void place_box(page_sizer& sizer, QWidget* w, const layout_scale& s, int x, int y, int width,
                      int height) {
    w->setGeometry(s.rect(x, y, width, height));
    sizer.run([w] {
        const int needed = w->minimumSizeHint().height();
        if (w->height() < needed) {
            w->resize(w->width(), needed);
        }
    });
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font) {
    auto* l = make<QLabel>(parent, name);
    l->setFont(font);
    l->setText(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A text of the window's resource set kestrel.Form1.resources.
inline QString resource_text(const char* key) {
    QFile f(QStringLiteral(":/kestrel.Form1.resources/") + QString::fromLatin1(key));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// An opaque picture of the resource set, kept as raw pixels (stored uncompressed, so that
// its bytes are the resource's own, not a copy); null when it is missing or not one.
inline QImage resource_image(const char* key) {
    const QResource stored(QStringLiteral(":/kestrel.Form1.resources/") + QString::fromLatin1(key));
    QImage picture = stored.isValid() ? raw_picture(stored.uncompressedData()) : QImage();
    // Opaque as drawn: the same pixels as RGB32, which Qt paints without blending.
    if (!picture.isNull()) {
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return picture;
}

} // namespace kestrel::form_layout
