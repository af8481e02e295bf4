// The few controls Qt Widgets lacks in the form this window needs.
#pragma once

#include "kestrel/picture_file.hpp"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace kestrel {

// A typed character and the flag that drops it, as a character handler sees them.
struct key_press_args {
    char16_t KeyChar;
    bool Handled = false;
};

// The character a key press delivers to a text box, decided on the key and its modifiers
// (text() differs between real X input and synthesised events). Nothing for keys that
// raise no character event: Delete, arrows, Home, End, Tab, function keys, Alt and lone
// modifiers. Ctrl combinations give their control character; paste (Ctrl+V, Shift+Insert)
// counts as one.
std::optional<char16_t> typed_character(const QKeyEvent& event);

// The editing commands of a text box, on the platform's keys and on the ones every desktop
// knows (Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+Insert, Shift+Insert, Shift+Delete).
enum class edit_command { none, select_all, undo, redo, copy, cut, paste };
edit_command editing_command(const QKeyEvent& event);

// A single-line box whose typed characters pass through a handler first. The editing
// commands work on their keys whatever the handler says of their control character, and
// text that arrives whole (paste by any path, drop) is taken only when every character
// passes the key filter; otherwise the box, and its undo history, stay as they were.
class numeric_box : public QLineEdit {
    Q_OBJECT
public:
    explicit numeric_box(QWidget* parent = nullptr);

    // What may enter the box, one UTF-16 code unit at a time; everything until set.
    void set_key_filter(std::function<bool(char16_t)> accepts);
    // For a filter that has come to judge otherwise: the box keeps its text, but no longer
    // undoes or redoes the edits made before, as a redo could bring back what it refuses.
    void key_filter_changed();
    [[nodiscard]] bool accepts_text(const QString& text) const;

signals:
    void KeyPress(kestrel::key_press_args& e);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class insertion_guard;
    std::function<bool(char16_t)> accepts_;
};

// A push button that Return and keypad Enter press while it has the focus, exactly as Space
// does. Qt gives Enter to a push button only when it is a default button, and a default
// button would also take Enter pressed anywhere else in the window.
class enter_button : public QPushButton {
    Q_OBJECT
public:
    explicit enter_button(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// An option whose caption wraps inside its box, the mark at the left and both centred
// vertically; the whole box takes the click.
class wrapping_option : public QRadioButton {
    Q_OBJECT
public:
    explicit wrapping_option(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    [[nodiscard]] QRect text_rect() const;
};

// A label that reports clicks.
class clickable_label : public QLabel {
    Q_OBJECT
public:
    explicit clickable_label(QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture box: an image from memory stretched to the box, or a file named relative to
// the working directory, read when the box is next drawn and zoomed to fit with its
// proportions kept. A file that is missing or unreadable shows the error symbol, centred.
class picture_box : public QWidget {
    Q_OBJECT
public:
    explicit picture_box(QWidget* parent = nullptr);

    void set_image(const QImage& image); // stretched
    void set_image_location(const QString& file_name);
    [[nodiscard]] QString image_location() const { return location_; }
    // What the box drew last: the picture, the error symbol, or nothing.
    enum class shown { nothing, picture, error_symbol };
    [[nodiscard]] shown last_drawn() const { return last_drawn_; }

signals:
    void location_changed(); // a file name given, even the same one

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QString location_;
    bool stretch_ = false;
    bool loaded_ = false;
    shown last_drawn_ = shown::nothing;
};

// Sizing that needs a font's metrics loads that font; a page the user never opens should
// not cost that at start. Steps given to a deferred sizer run, in order, when its page is
// first shown (before it is painted); an immediate one runs them at once.
class page_sizer : public QObject {
    Q_OBJECT
public:
    page_sizer(QWidget* page, bool deferred);
    void run(std::function<void()> step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool deferred_;
    std::vector<std::function<void()>> steps_;
};

// The layout's automatic scaling: locations and sizes are given for a 6 x 13 font cell
// and scaled by the cell of the font in use (mean advance of the 52 Latin letters, height).
class layout_scale {
public:
    explicit layout_scale(const QFont& font);
    [[nodiscard]] QRect rect(int x, int y, int w, int h) const;
    [[nodiscard]] QSize size(int w, int h) const;
    [[nodiscard]] QPoint point(int x, int y) const;

private:
    double sx_;
    double sy_;
};

} // namespace kestrel
