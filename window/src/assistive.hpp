// What the window adds for screen readers and keyboard users, beyond the layout: option
// groups a screen reader can name, spoken announcements, and a focus ring that can be seen.
#pragma once

#include <QColor>
#include <QFocusFrame>
#include <QList>
#include <QPointer>
#include <QRadioButton>
#include <QString>
#include <QWidget>

class QAccessibleInterface;

namespace kestrel {

// The options of one page moved into a container of their own, which assistive technology
// sees as a named group. It covers exactly its options, so that it changes neither what is
// drawn nor where a click lands; the options keep their places and their stacking order.
class option_group : public QWidget {
    Q_OBJECT
public:
    option_group(QWidget* page, const QList<QRadioButton*>& options, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
};

// A notification without a place on screen: each text given to it is shown anew, which a
// screen reader speaks at once, wherever the keyboard focus is.
class announcement : public QWidget {
    Q_OBJECT
public:
    explicit announcement(QWidget* window);
    void say(const QString& text);
};

// Gives the window's own classes the roles Qt cannot know: option_group a grouping,
// picture_box a graphic, announcement a notification. Installing it twice is harmless.
void install_accessible_roles();

// WCAG's contrast ratio of two colours, from 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// A 2-pixel ring around the control that has the keyboard focus, in a colour of at least
// 4.5:1 against the window's background; for the tab strip, inside the current tab. It is
// drawn over the controls and takes no clicks, so no control changes in size or look.
// (A focus frame, so that assistive technology leaves it out of the window's tree.)
class focus_ring : public QFocusFrame {
    Q_OBJECT
public:
    // Drawn inside host, which holds every control that can take the focus.
    explicit focus_ring(QWidget* host);
    [[nodiscard]] QColor colour() const { return colour_; }
    static constexpr int width = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();

    QWidget* host_;
    QPointer<QWidget> target_;
    QColor colour_;
};

} // namespace kestrel
