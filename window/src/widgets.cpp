#include "widgets.hpp"

#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace kestrel {

std::optional<char16_t> typed_character(const QKeyEvent& event) {
    if (editing_command(event) == edit_command::paste) {
        return u'\x16';
    }
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    switch (key) {
    case Qt::Key_Backspace:
        return u'\b';
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u'\r';
    case Qt::Key_Escape:
        return u'\x1b';
    default:
        break;
    }
    // Keys outside Unicode (arrows, Delete, Home, F1, Shift ...) deliver no character.
    if (key <= 0 || key >= 0x110000) {
        return std::nullopt;
    }
    if (key > 0xFFFF) {
        return static_cast<char16_t>(0xD800 + ((key - 0x10000) >> 10)); // its first half
    }
    if (mods & Qt::AltModifier) {
        return std::nullopt; // a menu key, not a character
    }
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return static_cast<char16_t>(key - Qt::Key_A + 1);
        }
        return u'\0';
    }
    if (key == Qt::Key_Space) {
        return u' ';
    }
    // Latin letters arrive as their capital; the case makes no difference to the filter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
        return static_cast<char16_t>(key - Qt::Key_A + u'a');
    }
    return static_cast<char16_t>(key);
}

edit_command editing_command(const QKeyEvent& event) {
    static constexpr std::pair<QKeySequence::StandardKey, edit_command> standard[] = {
        {QKeySequence::SelectAll, edit_command::select_all},
        {QKeySequence::Undo, edit_command::undo},
        {QKeySequence::Redo, edit_command::redo},
        {QKeySequence::Copy, edit_command::copy},
        {QKeySequence::Cut, edit_command::cut},
        {QKeySequence::Paste, edit_command::paste}};
    for (const auto& [keys, command] : standard) {
        if (event.matches(keys)) {
            return command;
        }
    }
    const Qt::KeyboardModifiers mods =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int key = event.key();
    if (mods == Qt::ControlModifier && key == Qt::Key_Y) {
        return edit_command::redo;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z) {
        return edit_command::redo;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_Insert) {
        return edit_command::copy;
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Insert) {
        return edit_command::paste;
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Delete) {
        return edit_command::cut;
    }
    return edit_command::none;
}

// Every insertion into the box passes here, whichever path it took (keys, the context menu,
// the middle button, paste() and insert() from code, input methods): the one place a
// QLineEdit lets a change be refused, with the box and its undo history left as they were.
// setText() and undo/redo are let through: they set or restore text, nothing is inserted.
class numeric_box::insertion_guard : public QValidator {
public:
    explicit insertion_guard(numeric_box* box) : QValidator(box), box_(box) {
        // The state before a change, which the box has already left when it asks. An input
        // method's commit moves the cursor before the change is judged: a move over text
        // not yet taken is not remembered.
        const auto remember_text = [this] {
            before_ = box_->text();
            remember_place();
        };
        const auto remember_move = [this] {
            if (box_->text() == before_) {
                remember_place();
            }
        };
        remember_text();
        connect(box, &QLineEdit::textChanged, this, remember_text);
        connect(box, &QLineEdit::selectionChanged, this, remember_move);
        connect(box, &QLineEdit::cursorPositionChanged, this, remember_move);
    }

    State validate(QString& text, int& /*pos*/) const override {
        // An insertion has just added to the history and cut off its redo part; setText()
        // has emptied it, undo left something to redo.
        if (!box_->isUndoAvailable() || box_->isRedoAvailable()) {
            return Acceptable;
        }
        return box_->accepts_text(inserted(text)) ? Acceptable : Invalid;
    }

private:
    void remember_place() {
        from_ = box_->hasSelectedText() ? box_->selectionStart() : box_->cursorPosition();
        to_ = from_ + box_->selectionLength();
    }

    // What the change put in: the selection (or nothing at the cursor) replaced, when the
    // text has that shape; otherwise what lies between the parts that did not change.
    [[nodiscard]] QString inserted(const QString& after) const {
        const qsizetype kept_after = before_.size() - to_;
        if (after.size() >= from_ + kept_after &&
            QStringView(after).first(from_) == QStringView(before_).first(from_) &&
            QStringView(after).last(kept_after) == QStringView(before_).last(kept_after)) {
            return after.mid(from_, after.size() - from_ - kept_after);
        }
        const qsizetype shorter = std::min(after.size(), before_.size());
        qsizetype start = 0;
        while (start < shorter && after[start] == before_[start]) {
            ++start;
        }
        qsizetype end = 0;
        while (end < shorter - start &&
               after[after.size() - 1 - end] == before_[before_.size() - 1 - end]) {
            ++end;
        }
        return after.mid(start, after.size() - start - end);
    }

    numeric_box* box_;
    QString before_;
    qsizetype from_ = 0;
    qsizetype to_ = 0;
};

numeric_box::numeric_box(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new insertion_guard(this));
}

void numeric_box::set_key_filter(std::function<bool(char16_t)> accepts) {
    accepts_ = std::move(accepts);
}

void numeric_box::key_filter_changed() {
    const int cursor = cursorPosition();
    setText(text()); // the same text, so nothing is emitted; only the history goes
    setCursorPosition(cursor);
}

bool numeric_box::accepts_text(const QString& text) const {
    return !accepts_ || std::all_of(text.begin(), text.end(),
                                    [this](QChar ch) { return accepts_(ch.unicode()); });
}

void numeric_box::keyPressEvent(QKeyEvent* event) {
    const edit_command command = editing_command(*event);
    if (const std::optional<char16_t> ch = typed_character(*event)) {
        key_press_args args{*ch};
        emit KeyPress(args);
        // A command is no character: the handler sees its key (and clears what it clears on
        // every key), but its verdict on the control character does not stop the command.
        if (args.Handled && command == edit_command::none) {
            event->accept(); // dropped: the box never sees it
            return;
        }
    }
    switch (command) {
    case edit_command::none:
        QLineEdit::keyPressEvent(event);
        return;
    case edit_command::select_all:
        selectAll();
        break;
    case edit_command::undo:
        undo();
        break;
    case edit_command::redo:
        redo();
        break;
    case edit_command::copy:
        copy();
        break;
    case edit_command::cut:
        cut();
        break;
    case edit_command::paste:
        paste(); // filtered as every insertion is
        break;
    }
    event->accept();
}

// Refused before the drop: a drop the box took and then undid would let the source of a
// move delete its text.
void numeric_box::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepts_text(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void numeric_box::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts_text(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void numeric_box::dropEvent(QDropEvent* event) {
    if (!accepts_text(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

namespace {

bool is_enter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Enter as the Space key Qt's buttons react to, with the same timing and repeat flag.
QKeyEvent as_space(const QKeyEvent& event) {
    return {event.type(),        Qt::Key_Space,        event.modifiers(),
            QStringLiteral(" "), event.isAutoRepeat(), static_cast<quint16>(event.count())};
}

} // namespace

enter_button::enter_button(QWidget* parent) : QPushButton(parent) {}

void enter_button::keyPressEvent(QKeyEvent* event) {
    if (!is_enter(*event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = as_space(*event);
    QPushButton::keyPressEvent(&space);
    event->setAccepted(space.isAccepted());
}

void enter_button::keyReleaseEvent(QKeyEvent* event) {
    if (!is_enter(*event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    QKeyEvent space = as_space(*event);
    QPushButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
}

wrapping_option::wrapping_option(QWidget* parent) : QRadioButton(parent) {}

QRect wrapping_option::text_rect() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this);
    const int spacing = style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, this);
    return rect().adjusted(indicator + spacing, 0, 0, 0);
}

QSize wrapping_option::sizeHint() const {
    return size();
}

void wrapping_option::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int indicator_w = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this);
    const int indicator_h = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this);
    QStyleOptionButton mark = opt;
    mark.rect = QRect(0, (height() - indicator_h) / 2, indicator_w, indicator_h);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &mark, &p, this);

    const QRect area = text_rect();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    style()->drawItemText(&p, area, flags, opt.palette, isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = p.boundingRect(area, flags, text()).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

bool wrapping_option::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

clickable_label::clickable_label(QWidget* parent) : QLabel(parent) {}

void clickable_label::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) {
        emit Click();
    }
}

picture_box::picture_box(QWidget* parent) : QWidget(parent) {}

void picture_box::set_image(const QImage& image) {
    image_ = image;
    stretch_ = true;
    loaded_ = true;
    location_.clear();
    update();
}

void picture_box::set_image_location(const QString& file_name) {
    location_ = file_name;
    stretch_ = false;
    loaded_ = false;
    update();
    emit location_changed();
}

void picture_box::paintEvent(QPaintEvent* /*event*/) {
    if (!loaded_) {
        image_ = location_.isEmpty() ? QImage() : read_picture_file(location_);
        loaded_ = true;
    }
    QPainter p(this);
    if (image_.isNull()) {
        last_drawn_ = shown::nothing;
        if (!location_.isEmpty()) {
            const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
            const QSize own(32, 32);
            icon.paint(
                &p, QRect(QPoint((width() - own.width()) / 2, (height() - own.height()) / 2), own));
            last_drawn_ = shown::error_symbol;
        }
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch_) {
        p.drawImage(rect(), image_);
    } else {
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                           fitted);
        p.drawImage(target, image_);
    }
    last_drawn_ = shown::picture;
}

page_sizer::page_sizer(QWidget* page, bool deferred) : QObject(page), deferred_(deferred) {
    if (deferred_) {
        page->installEventFilter(this);
    }
}

void page_sizer::run(std::function<void()> step) {
    if (deferred_) {
        steps_.push_back(std::move(step));
    } else {
        step();
    }
}

bool page_sizer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && deferred_) {
        deferred_ = false;
        watched->removeEventFilter(this);
        for (const auto& step : steps_) {
            step();
        }
        steps_.clear();
    }
    return QObject::eventFilter(watched, event);
}

layout_scale::layout_scale(const QFont& font) {
    const QFontMetricsF fm(font);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    sx_ = (fm.horizontalAdvance(letters) / 52.0) / 6.0;
    sy_ = std::ceil(fm.height()) / 13.0;
}

QRect layout_scale::rect(int x, int y, int w, int h) const {
    return {point(x, y), size(w, h)};
}

QSize layout_scale::size(int w, int h) const {
    return {static_cast<int>(std::lround(w * sx_)), static_cast<int>(std::lround(h * sy_))};
}

QPoint layout_scale::point(int x, int y) const {
    return {static_cast<int>(std::lround(x * sx_)), static_cast<int>(std::lround(y * sy_))};
}

} // namespace kestrel
