// Helpers the tab sources share for building controls at the layout's scaled places.
#pragma once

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

// Decoded from the resource's own bytes (stored uncompressed), without reading a copy first.
inline QImage resource_image(const char* key) {
    const QResource stored(QStringLiteral(":/kestrel.Form1.resources/") + QString::fromLatin1(key));
    return stored.isValid() ? read_bmp(stored.uncompressedData()) : QImage();
}

} // namespace kestrel::form_layout
