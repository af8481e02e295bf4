#include "form1.hpp"

#include "form_layout.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QWindow>
#include <algorithm>
#include <map>
#include <vector>

namespace kestrel {

void install_font_substitution() {
    // Qt turns to a substitute only when the family itself is missing, so this changes
    // nothing where "Microsoft Sans Serif" is installed; asking the font database first
    // would cost more than the whole window.
    QFont::insertSubstitution(QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("Liberation Sans"));
}

namespace {

// Where "Microsoft Sans Serif" is missing, its stand-in is named directly: Qt searches for a
// missing family again, its fallbacks and all, for every size and style made from it.
// (Asking for a family's styles looks it up by name; asking whether the database has it
// would load every family.)
QString layout_family() {
    const QString designed = QStringLiteral("Microsoft Sans Serif");
    const QString stand_in = QStringLiteral("Liberation Sans");
    return QFontDatabase::styles(designed).isEmpty() && !QFontDatabase::styles(stand_in).isEmpty()
               ? stand_in
               : designed;
}

} // namespace

QFont layout_font(double points, bool bold, bool italic) {
    QFont f(layout_family());
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

namespace {

// A line edit lays its empty text out in the application's font before it takes its own, and
// the desktop's family is usually an alias, whose fallbacks Qt searches; no control here shows
// that font. While the controls are made the application's font is the layout's, which they
// load anyway; the desktop's comes back before anything else is made.
class layout_font_while_building {
public:
    explicit layout_font_while_building(const QFont& layout) : desktop_(QGuiApplication::font()) {
        // QGuiApplication's, not QApplication's: that one would also drop the fonts the
        // desktop gives classes of widgets, and tell every widget of the change.
        QGuiApplication::setFont(layout);
    }
    ~layout_font_while_building() { QGuiApplication::setFont(desktop_); }
    layout_font_while_building(const layout_font_while_building&) = delete;
    layout_font_while_building& operator=(const layout_font_while_building&) = delete;

private:
    QFont desktop_;
};

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent), scale_((install_font_substitution(), layout_font(8.25))) {
    InitializeComponent();
}

// The controls go with the base class; the focus they give up as they go must not reach
// the scrolling, which is gone by then.
Form1::~Form1() {
    disconnect(follow_focus);
}

void Form1::InitializeComponent() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ITU-T Sendral v. 3.0"));
    setFont(layout_font(8.25));
    const layout_font_while_building building(font());
    // The outer frame is the window manager's; fixing the client area keeps the user
    // from resizing, as equal minimum and maximum sizes would.
    setFixedSize(designed_size());

    tabControl1 = form_layout::make<QTabWidget>(this, "tabControl1");
    tabControl1->setGeometry(scale_.rect(0, 0, 786, 563)); // the excess is clipped
    Frequency = form_layout::make<QWidget>(nullptr, "Frequency");
    Accessibility = form_layout::make<QWidget>(nullptr, "Accessibility");
    Directivity = form_layout::make<QWidget>(nullptr, "Directivity");
    Result = form_layout::make<QWidget>(nullptr, "Result");
    tabControl1->addTab(Frequency, QStringLiteral("Frequency"));
    tabControl1->addTab(Accessibility, QStringLiteral("Accessibility"));
    tabControl1->addTab(Directivity, QStringLiteral("Directivity"));
    tabControl1->addTab(Result, QStringLiteral("Result"));
    tabControl1->setCurrentIndex(0);

    build_frequency_tab();
    build_accessibility_tab();
    build_directivity_tab();
    build_result_tab();
    make_accessible();
    set_tab_order();
    connect_handlers();
}

void Form1::connect_handlers() {
    connect(this, &Form1::Load, this, &Form1::Form1_Load);
    // toggled, not clicked: a handler runs on every change of its option, either way and
    // whoever makes it, the losing option first.
    connect(radioButton1, &QRadioButton::toggled, this, &Form1::radioButton1_CheckedChanged);
    connect(radioButton2, &QRadioButton::toggled, this, &Form1::radioButton2_CheckedChanged);
    connect(radioButton3, &QRadioButton::toggled, this, &Form1::radioButton3_CheckedChanged);
    connect(acc1, &QRadioButton::toggled, this, &Form1::acc1_CheckedChanged);
    connect(acc2, &QRadioButton::toggled, this, &Form1::acc2_CheckedChanged);
    connect(acc3, &QRadioButton::toggled, this, &Form1::acc3_CheckedChanged);
    connect(acc4, &QRadioButton::toggled, this, &Form1::acc4_CheckedChanged);
    connect(label3, &clickable_label::Click, this, &Form1::label3_Click);
    connect(dir_1, &QRadioButton::toggled, this, &Form1::dir_1_CheckedChanged);
    connect(dir_2, &QRadioButton::toggled, this, &Form1::dir_2_CheckedChanged);
    connect(dir_3, &QRadioButton::toggled, this, &Form1::dir_3_CheckedChanged);
    connect(freq, &numeric_box::KeyPress, this, &Form1::freq_KeyPress);
    connect(h_txt, &numeric_box::KeyPress, this, &Form1::h_txt_KeyPress);
    connect(h2_txt, &numeric_box::KeyPress, this, &Form1::h2_txt_KeyPress);
    connect(a_txt, &numeric_box::KeyPress, this, &Form1::a_txt_KeyPress);
    connect(d_txt, &numeric_box::KeyPress, this, &Form1::d_txt_KeyPress);
    connect(Obw_txt, &numeric_box::KeyPress, this, &Form1::Obw_txt_KeyPress);
    connect(Asl_txt, &numeric_box::KeyPress, this, &Form1::Asl_txt_KeyPress);
    connect(Alpha_txt, &numeric_box::KeyPress, this, &Form1::Alpha_txt_KeyPress);
    // Paste from the context menu or the middle button, cut and undo reach a box without
    // a key press; results computed from the old text must not stay beside the new one.
    for (const entry_field f : all_entry_fields) {
        connect(box(f), &QLineEdit::textEdited, this, &Form1::entry_TextEdited);
        // Pasted text passes the filter typed characters pass, all of it or none.
        box(f)->set_key_filter([f](char16_t ch) { return accept_entry_key(f, ch); });
    }
    connect(button1, &QPushButton::clicked, this, &Form1::button1_Click);
}

void Form1::set_tab_order() {
    // A page per line.
    // clang-format off
    const QList<QWidget*> order{
        radioButton1, radioButton2, radioButton3, freq,
        acc1, acc2, acc3, acc4, h_txt, h2_txt, a_txt, d_txt,
        dir_1, dir_2, dir_3, Obw_txt, Asl_txt, Alpha_txt,
        button1, textBox1, textBox2, site_txt, eirp_txt, eirp_unit_choice, assessor_txt,
        organisation_txt, notes_text, save_record_button};
    // clang-format on
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Form1::showEvent(QShowEvent* event) {
    if (!loaded_) {
        loaded_ = true;
        fit_to_screen();
        emit Load(); // just before the window is shown for the first time
        tabControl1->tabBar()->setFocus();
    }
    QWidget::showEvent(event);
}

// The window frame learns its size from the window manager only after it is shown, and a
// move can take the window to another screen: either can change what fits.
void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (loaded_) {
        fit_to_screen();
    }
}

// Where the window's frame fits the screen's available area the window is as designed.
// Where it does not (a small screen, a large scale factor), the window takes what room
// there is and the tab control scrolls inside it, so that every control stays in reach.
void Form1::fit_to_screen() {
    const QScreen* const on = screen();
    if (on == nullptr) {
        return; // no screen to fit
    }
    const QSize designed = designed_size();
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QSize room = on->availableGeometry().size().shrunkBy(frame);
    const bool fits = designed.width() <= room.width() && designed.height() <= room.height();
    if (fits && overflow_scroll == nullptr) {
        return;
    }
    if (fits) {
        move_tab_control(this);
        disconnect(follow_focus);
        delete overflow_scroll;
        overflow_scroll = nullptr;
        setFixedSize(designed);
    } else {
        if (overflow_scroll == nullptr) {
            scroll_tab_control(designed);
        }
        // Scroll bars only where needed; one of them can make the other needed.
        const int bar = overflow_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                              overflow_scroll);
        bool across = designed.width() > room.width();
        const bool down = designed.height() + (across ? bar : 0) > room.height();
        across = designed.width() + (down ? bar : 0) > room.width();
        const QSize size(std::min(designed.width() + (down ? bar : 0), room.width()),
                         std::min(designed.height() + (across ? bar : 0), room.height()));
        setFixedSize(size);
        overflow_scroll->setGeometry(QRect(QPoint(), size));
    }
}

void Form1::move_tab_control(QWidget* parent) {
    QWidget* const focused = focusWidget(); // a new parent takes the focus from it
    tabControl1->setParent(parent);
    tabControl1->show();
    if (focused != nullptr) {
        focused->setFocus();
    }
}

void Form1::scroll_tab_control(const QSize& designed) {
    overflow_scroll = form_layout::make<QScrollArea>(this, "overflow_scroll");
    overflow_scroll->setFrameShape(QFrame::NoFrame);
    overflow_scroll->setFocusPolicy(Qt::NoFocus);
    // The designed client area, which clips the tab control's excess as the window does.
    auto* content = form_layout::make<QWidget>(overflow_scroll, "overflow_content");
    content->resize(designed);
    // In the scroll area first: setting its widget moves that, which would take the focus
    // from the tab control again after move_tab_control has given it back.
    overflow_scroll->setWidget(content);
    move_tab_control(content);
    overflow_scroll->show();
    // Keys move the focus out of sight (Tab, Ctrl+Tab, arrows): bring the whole control into
    // view. Not on a click, which needs no scrolling, and would be lost by scrolling under
    // the pressed button.
    follow_focus =
        connect(qApp, &QApplication::focusChanged, overflow_scroll, [this](QWidget*, QWidget* now) {
            QWidget* const scrolled = overflow_scroll->widget();
            if (now == nullptr || !scrolled->isAncestorOf(now) ||
                QGuiApplication::mouseButtons() != Qt::NoButton) {
                return;
            }
            const QRect r(now->mapTo(scrolled, QPoint()), now->size());
            const int margin = 4;
            overflow_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + margin,
                                           r.height() / 2 + margin);
        });
}

// Tab and Shift+Tab enter an option group at its checked option, or at its first one when
// none is checked. Qt leaves the group's tab stop on whichever option last had the focus,
// which is another one when the check was moved from code, or when the arrows moved the
// focus with nothing checked. The group being left keeps Qt's stop, so that Tab leaves it.
bool Form1::focusNextPrevChild(bool next) {
    std::map<QWidget*, std::vector<QRadioButton*>> groups; // by parent, in tab order
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (auto* o = qobject_cast<QRadioButton*>(w); o != nullptr && o->autoExclusive()) {
            groups[o->parentWidget()].push_back(o);
        }
    }
    const QWidget* focused = focusWidget();
    for (const auto& [parent, options] : groups) {
        if (std::find(options.begin(), options.end(), focused) != options.end()) {
            continue;
        }
        const auto takes_focus = [](const QRadioButton* o) { return o->isEnabled(); };
        auto entry = std::find_if(options.begin(), options.end(), [&](const QRadioButton* o) {
            return o->isChecked() && takes_focus(o);
        });
        if (entry == options.end()) {
            entry = std::find_if(options.begin(), options.end(), takes_focus);
        }
        for (auto it = options.begin(); it != options.end(); ++it) {
            const int policy = (*it)->focusPolicy();
            (*it)->setFocusPolicy(static_cast<Qt::FocusPolicy>(
                it == entry ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
        }
    }
    return QWidget::focusNextPrevChild(next);
}

choice decision;

void Form1::Form1_Load() {
    decision = {0, 0, 0};
}

numeric_box* Form1::box(entry_field field) const {
    switch (field) {
    case entry_field::freq:
        return freq;
    case entry_field::h_txt:
        return h_txt;
    case entry_field::h2_txt:
        return h2_txt;
    case entry_field::a_txt:
        return a_txt;
    case entry_field::d_txt:
        return d_txt;
    case entry_field::Obw_txt:
        return Obw_txt;
    case entry_field::Asl_txt:
        return Asl_txt;
    case entry_field::Alpha_txt:
        return Alpha_txt;
    }
    return nullptr;
}

void Form1::show_error(const std::string& message) {
    // No owner: modal to whichever window is active.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
}

void Form1::show_results(const std::string& public_text, const std::string& occupational_text) {
    // A box scrolls to its cursor, which setText leaves at the end: a number wider than its
    // box would lose its leading digits, and a reader would take the rest for the result.
    const auto show = [](QLineEdit* result_box, const std::string& text) {
        result_box->setText(QString::fromStdString(text));
        result_box->setCursorPosition(0);
        result_box->setToolTip(result_box->text());
    };
    show(textBox1, public_text);
    show(textBox2, occupational_text);
}

void Form1::clear_results() {
    textBox1->clear();
    textBox1->setToolTip({});
    textBox2->clear();
    textBox2->setToolTip({});
    clear_assessment();
}

void Form1::entry_TextEdited() {
    clear_results();
}

void Form1::freq_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::freq, e.KeyChar, [this] { clear_results(); });
}
void Form1::h_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::h_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::h2_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::h2_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::a_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::a_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::d_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::d_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::Obw_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::Obw_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::Asl_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::Asl_txt, e.KeyChar, [this] { clear_results(); });
}
void Form1::Alpha_txt_KeyPress(key_press_args& e) {
    e.Handled = handle_entry_key(entry_field::Alpha_txt, e.KeyChar, [this] { clear_results(); });
}

} // namespace kestrel
