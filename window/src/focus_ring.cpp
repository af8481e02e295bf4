// The focus ring: the style's own focus marks are too faint on several controls and absent on
// the notes, so one ring that follows the focus marks them all alike.
#include "assistive.hpp"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTabBar>
#include <cmath>

namespace kestrel {

namespace {

double relative_luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// The highlight colour, darkened on a light background and lightened on a dark one until it
// stands out clearly; black or white if it never does.
QColor ring_colour(const QPalette& palette) {
    const QColor background = palette.color(QPalette::Window);
    const bool light = relative_luminance(background) > 0.18;
    QColor c = palette.color(QPalette::Highlight);
    for (int step = 0; step < 12 && contrast_ratio(c, background) < 4.5; ++step) {
        c = light ? c.darker(120) : c.lighter(120);
    }
    if (contrast_ratio(c, background) < 4.5) {
        c = light ? QColor(Qt::black) : QColor(Qt::white);
    }
    return c;
}

} // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

focus_ring::focus_ring(QWidget* host)
    : QFocusFrame(host), host_(host), colour_(ring_colour(host->palette())) {
    setObjectName(QStringLiteral("focus_ring"));
    setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void focus_ring::follow(QWidget* focused) {
    if (target_ != nullptr) {
        target_->removeEventFilter(this);
        if (auto* bar = qobject_cast<QTabBar*>(target_.data())) {
            disconnect(bar, nullptr, this, nullptr);
        }
    }
    target_ = focused != nullptr && host_->isAncestorOf(focused) ? focused : nullptr;
    if (target_ == nullptr) {
        hide();
        return;
    }
    target_->installEventFilter(this);
    if (auto* bar = qobject_cast<QTabBar*>(target_.data())) {
        connect(bar, &QTabBar::currentChanged, this, &focus_ring::place);
    }
    place();
}

// Around the control, outside it; around the current tab, inside it, as the strip starts at
// the host's edge.
void focus_ring::place() {
    if (target_ == nullptr || !target_->isVisible()) {
        hide();
        return;
    }
    QRect r;
    if (auto* bar = qobject_cast<QTabBar*>(target_.data())) {
        const QRect tab = bar->tabRect(bar->currentIndex());
        r = QRect(bar->mapTo(host_, tab.topLeft()), tab.size()).adjusted(1, 1, -1, -1);
    } else {
        r = QRect(target_->mapTo(host_, QPoint()), target_->size())
                .adjusted(-width, -width, width, width);
    }
    setGeometry(r);
    raise();
    show();
    update();
}

bool focus_ring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    return QFocusFrame::eventFilter(watched, event);
}

void focus_ring::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(width, width, -width, -width);
    p.drawRect(QRect(outer.left(), outer.top(), outer.width(), width));
    p.drawRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), width));
    p.drawRect(QRect(outer.left(), inner.top(), width, inner.height()));
    p.drawRect(QRect(inner.right() + 1, inner.top(), width, inner.height()));
}

} // namespace kestrel
