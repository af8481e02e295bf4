// What a screen reader reads of the window: names and units of the boxes, the labels tied to
// them, named groups, pages and pictures, verdicts whose names carry them, and announcements
// of results and of the record's status; and the keys the window adds for keyboard users.
#include "assistive.hpp"

#include "form1.hpp"
#include "kestrel/record_builder.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>

namespace kestrel {

namespace {

QAccessibleInterface* kestrel_roles(const QString& class_name, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w == nullptr) {
        return nullptr;
    }
    if (class_name == QLatin1String("kestrel::option_group")) {
        return new QAccessibleWidget(w, QAccessible::Grouping);
    }
    if (class_name == QLatin1String("kestrel::picture_box")) {
        return new QAccessibleWidget(w, QAccessible::Graphic);
    }
    if (class_name == QLatin1String("kestrel::announcement")) {
        return new QAccessibleWidget(w, QAccessible::Notification);
    }
    return nullptr;
}

// What each category picture shows, for those who cannot see it: the geometry that the
// symbols of the boxes refer to.
struct picture_text {
    const char* file;
    const char* name;
    const char* description;
};

constexpr picture_text picture_texts[] = {
    {"acc1.bmp", "Picture of accessibility category 1",
     "Two side views. Left, an inaccessible tower: the centre of radiation of its antenna is at "
     "height h above the ground. Right, a publicly accessible rooftop where people stand: the "
     "centre of radiation of the antenna on its mast is at height h above the roof."},
    {"acc2.bmp", "Picture of accessibility category 2",
     "Side view: an antenna on a mast at ground level, its centre of radiation at height h. Its "
     "main beam goes towards a publicly accessible building of about the same height h, at "
     "distance d from the antenna along the direction of propagation."},
    {"acc3.bmp", "Picture of accessibility category 3",
     "Side view: an antenna on a mast at ground level, its centre of radiation at height h. Its "
     "main beam goes towards a publicly accessible building of height h', at distance d from "
     "the antenna along the direction of propagation."},
    {"acc4a.bmp", "Picture of accessibility category 4, geometry 1",
     "Side view: an antenna on a mast on a structure, its centre of radiation at height h above "
     "the structure, with an exclusion area of radius a around the mast that people do not "
     "enter. Plan view: the exclusion area is a circle of radius a around the antenna."},
    {"dir1.bmp", "Picture of directivity category 1",
     "A vertical half-wave dipole, half a wavelength long, and its vertical radiation pattern: "
     "two lobes, strongest in the horizontal plane."},
    {"dir2.bmp", "Picture of directivity categories 2 and 3",
     "Top, a broad coverage antenna: its main beam is tilted down from the horizontal by the "
     "beam tilt alpha, and the vertical half-power beamwidth theta is the angle between the "
     "beam's half-power directions; its small side lobes have a maximum amplitude in dB. "
     "Bottom, a high-gain dish antenna with a narrow, circularly symmetrical pencil beam."},
};

// What a verdict label shows while the EIRP box does not hold a number.
const QString no_verdict_shown = QStringLiteral("\u2014");

// A verdict label's text as it is heard.
QString verdict_phrase(const QString& shown) {
    if (shown.isEmpty()) {
        return QStringLiteral("no results");
    }
    if (shown == no_verdict_shown) {
        return QStringLiteral("none until the installation EIRP is a number");
    }
    return shown;
}

// The notes as sentences, without the bullets that mark them on screen.
QString spoken_notes(const QString& shown) {
    QStringList notes = shown.split(u'\n', Qt::SkipEmptyParts);
    for (QString& n : notes) {
        if (n.startsWith(QStringLiteral("\u2022 "))) {
            n.remove(0, 2);
        }
    }
    return notes.join(QStringLiteral("; "));
}

} // namespace

void install_accessible_roles() {
    QAccessible::installFactory(kestrel_roles); // Qt keeps one entry per factory
}

option_group::option_group(QWidget* page, const QList<QRadioButton*>& options, const QString& name)
    : QWidget(page) {
    setAccessibleName(name);
    QRect area;
    for (const QRadioButton* o : options) {
        area = area.united(o->geometry());
    }
    move(area.topLeft());
    // In the page's stacking order, where its lowest option was.
    const QObjectList children = page->children();
    const auto lowest = std::find_if(children.begin(), children.end(), [&](const QObject* c) {
        return options.contains(qobject_cast<QRadioButton*>(const_cast<QObject*>(c)));
    });
    if (lowest != children.end()) {
        stackUnder(static_cast<QWidget*>(*lowest));
    }
    for (const QObject* c : children) {
        auto* o = qobject_cast<QRadioButton*>(const_cast<QObject*>(c));
        if (o == nullptr || !options.contains(o)) {
            continue;
        }
        const bool hidden = o->isHidden();
        const QPoint at = o->pos() - area.topLeft();
        o->setParent(this); // on top of the options moved before it, as it was
        o->move(at);
        o->setHidden(hidden);
        o->installEventFilter(this);
    }
    fit();
}

// Options that size themselves to their text do so when their page is first shown.
bool option_group::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        fit();
    }
    return QWidget::eventFilter(watched, event);
}

void option_group::fit() {
    QRect area;
    for (const QWidget* o : findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        area = area.united(o->geometry());
    }
    resize(area.right() + 1, area.bottom() + 1);
}

announcement::announcement(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    hide();
}

void announcement::say(const QString& text) {
    setAccessibleName(text);
    // Appearing is what a screen reader speaks a notification on.
    hide();
    show();
}

// Names, units, relations and roles; the groups must exist before the tab order is set.
void Form1::make_accessible() {
    install_accessible_roles();
    name_pages_and_groups();
    name_boxes();
    add_spoken_status_and_keys();
}

// The pages by their tab captions, the option groups by their "Choose ..." captions.
void Form1::name_pages_and_groups() {
    for (int i = 0; i < tabControl1->count(); ++i) {
        tabControl1->widget(i)->setAccessibleName(tabControl1->tabText(i));
    }
    // Entering a page, a screen reader names the tab control's stack of pages before the
    // controls: by the page shown, not as a bare "layered pane".
    if (auto* stack =
            tabControl1->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const auto name_stack = [this, stack] {
            stack->setAccessibleName(tabControl1->tabText(tabControl1->currentIndex()));
        };
        name_stack();
        connect(tabControl1, &QTabWidget::currentChanged, stack, name_stack);
    }
    const auto group = [](QLabel* caption, QWidget* page, const QList<QRadioButton*>& options,
                          const char* object_name, const char* name) {
        auto* g = new option_group(page, options, QString::fromUtf8(name));
        g->setObjectName(QString::fromLatin1(object_name));
        caption->setBuddy(g);
        // A screen reader says a group's caption and its name, unless they agree; the caption
        // on screen keeps its spelling.
        caption->setAccessibleName(g->accessibleName());
    };
    group(label1, Frequency, {radioButton1, radioButton2, radioButton3}, "range_options",
          "Choose frequency range");
    group(label9, Accessibility, {acc1, acc2, acc3, acc4}, "accessibility_options",
          "Choose accessibility category");
    group(label2, Directivity, {dir_1, dir_2, dir_3}, "directivity_options",
          "Choose directivity category");
}

void Form1::name_boxes() {
    // Each box by its quantity in words and its symbol, as the record names it, the unit and
    // any hint in the description; its caption speaks the same words, and every label beside
    // it is tied to it.
    struct named_box {
        QLineEdit* box;
        QString name;
        QString description;
        QList<QLabel*> labels; // the caption first
    };
    const auto spec_box = [&](entry_field f, const char* hint, QList<QLabel*> labels) {
        const box_wording w = wording_of(f);
        return named_box{box(f),
                         QString::fromUtf8(w.description) + u' ' + QString::fromUtf8(w.symbol),
                         QString::fromUtf8(w.unit) + QString::fromUtf8(hint), std::move(labels)};
    };
    const named_box boxes[] = {
        spec_box(entry_field::freq, "", {freq_txt, label8}),
        spec_box(entry_field::h_txt, "", {h_label, label10}),
        spec_box(entry_field::h2_txt, "", {h2_label, label11}),
        spec_box(entry_field::a_txt, "", {a_label, label12}),
        spec_box(entry_field::d_txt, "", {d_label, label13}),
        spec_box(entry_field::Obw_txt, "", {bw_label, label14}),
        spec_box(entry_field::Asl_txt, "; the value should be negative",
                 {Asl_label, label16, lbl22}),
        spec_box(entry_field::Alpha_txt, "", {beam_tilt_label, label15}),
        {eirp_txt,
         QStringLiteral("Installation EIRP"),
         QStringLiteral("in the unit chosen beside it: W, dBW or dBm"),
         {eirp_label}},
        {site_txt, QStringLiteral("Site"), QString(), {site_label}},
        {assessor_txt,
         QStringLiteral("Assessor"),
         QStringLiteral("who made the assessment"),
         {assessor_label}},
        {organisation_txt,
         QStringLiteral("Organisation"),
         QStringLiteral("for whom the assessment is made"),
         {organisation_label}},
    };
    for (const named_box& b : boxes) {
        b.box->setAccessibleName(b.name);
        b.box->setAccessibleDescription(b.description);
        for (QLabel* l : b.labels) {
            l->setBuddy(b.box);
        }
        b.labels.first()->setAccessibleName(b.name);
    }
    eirp_unit_choice->setAccessibleName(QStringLiteral("Unit of the installation EIRP"));
    // The result boxes go by their names alone: their captions say less.
    textBox1->setAccessibleName(QStringLiteral("EIRP threshold, general public"));
    textBox2->setAccessibleName(QStringLiteral("EIRP threshold, occupational"));
    for (QLineEdit* b : {textBox1, textBox2}) {
        b->setAccessibleDescription(QStringLiteral("W")); // not the tooltip's copy of the value
    }
    public_verdict_label->setBuddy(public_verdict);
    occupational_verdict_label->setBuddy(occupational_verdict);
    notes_label->setBuddy(notes_text);
    name_verdicts();

    for (picture_box* p : {pictureBox1, pictureBox2}) {
        describe_picture(p);
        connect(p, &picture_box::location_changed, this, [this, p] { describe_picture(p); });
    }
}

// What is said without moving the focus, and the keys the keyboard adds.
void Form1::add_spoken_status_and_keys() {
    // The record's status, beside the save button.
    record_status = make_record_status();
    announcer = new announcement(this);

    // Connected after the verdicts' own update, so that their names follow their texts.
    connect(eirp_txt, &QLineEdit::textChanged, this, [this] {
        if (name_verdicts() && kept_) {
            announcer->say(spoken_verdicts());
        }
    });

    // Ctrl+S with nothing to save yet says why, instead of doing nothing.
    results_first_shortcut = new QShortcut(QKeySequence::Save, this);
    results_first_shortcut->setContext(Qt::WindowShortcut);
    connect(results_first_shortcut, &QShortcut::activated, this, [this] {
        set_record_status(QStringLiteral("Show results first: there is nothing to save yet."));
    });
    results_withdrawn();

    // As Ctrl+Tab and Ctrl+Shift+Tab, which other tabbed windows also take these keys for.
    auto* next_page = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    auto* previous_page = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    for (QShortcut* s : {next_page, previous_page}) {
        s->setContext(Qt::WindowShortcut);
    }
    connect(next_page, &QShortcut::activated, this, [this] { switch_tab(1); });
    connect(previous_page, &QShortcut::activated, this, [this] { switch_tab(-1); });

    focus_mark = new focus_ring(tabControl1);
}

QLabel* Form1::make_record_status() {
    auto* l = new QLabel(record_group);
    l->setObjectName(QStringLiteral("record_status"));
    l->setFont(layout_font(8.25));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Between the EIRP's unit and "Save record…", the button whose outcome it reports.
    l->setGeometry(scale_.rect(362, 57, 176, 34));
    return l;
}

// The verdict labels' names carry their verdicts, so that a change of verdict is a change of
// name, which Qt reports. True when either name changed.
bool Form1::name_verdicts() {
    bool changed = false;
    for (const auto& [label, caption] :
         {std::pair{public_verdict, QStringLiteral("General public verdict: ")},
          std::pair{occupational_verdict, QStringLiteral("Occupational verdict: ")}}) {
        const QString name = caption + verdict_phrase(label->text());
        if (label->accessibleName() != name) {
            label->setAccessibleName(name);
            changed = true;
        }
    }
    return changed;
}

// Both verdicts as sentences; once, not twice, when neither can be given.
QString Form1::spoken_verdicts() const {
    if (public_verdict->text() == no_verdict_shown &&
        occupational_verdict->text() == no_verdict_shown) {
        return QStringLiteral("No verdicts until the installation EIRP is a number.");
    }
    return public_verdict->accessibleName() + QStringLiteral(". ") +
           occupational_verdict->accessibleName() + u'.';
}

void Form1::announce_results() {
    name_verdicts();
    set_record_status({});
    results_first_shortcut->setEnabled(!save_record_shortcut->isEnabled());
    if (textBox1->text().isEmpty()) {
        return; // the request did not get as far as results
    }
    const QString notes = spoken_notes(notes_text->toPlainText());
    announcer->say(QStringLiteral("Results: EIRP threshold, general public, %1 W; occupational, "
                                  "%2 W. %3 Notes: %4.")
                       .arg(textBox1->text(), textBox2->text(), spoken_verdicts(), notes));
}

void Form1::results_withdrawn() {
    name_verdicts();
    results_first_shortcut->setEnabled(!save_record_shortcut->isEnabled());
}

// Shown under the save button and announced; a text too long for the room is shortened on
// screen and kept whole for the screen reader.
void Form1::set_record_status(const QString& text) {
    const QFontMetrics fm(record_status->font());
    const QRect needed = fm.boundingRect(QRect(QPoint(), QSize(record_status->width(), 10000)),
                                         Qt::TextWordWrap, text);
    const bool fits =
        needed.width() <= record_status->width() && needed.height() <= record_status->height();
    record_status->setText(fits ? text
                                : fm.elidedText(text, Qt::ElideMiddle, record_status->width()));
    record_status->setAccessibleName(text);
    record_status->setToolTip(fits ? QString() : text);
    if (!text.isEmpty()) {
        announcer->say(text);
    }
}

void Form1::describe_picture(picture_box* box) {
    const QString file = box->image_location();
    const auto found = std::find_if(std::begin(picture_texts), std::end(picture_texts),
                                    [&](const picture_text& t) { return file == t.file; });
    if (found != std::end(picture_texts)) {
        box->setAccessibleName(QString::fromUtf8(found->name));
        box->setAccessibleDescription(QString::fromUtf8(found->description));
        return;
    }
    const bool accessibility = box == pictureBox2;
    box->setAccessibleName(accessibility ? QStringLiteral("Picture of the accessibility category")
                                         : QStringLiteral("Picture of the directivity category"));
    box->setAccessibleDescription(QStringLiteral("Empty until a category is chosen."));
}

// Ctrl+Tab's rule: the next enabled page, round the ends; the tab strip takes the focus when
// nothing has it.
void Form1::switch_tab(int step) {
    const int count = tabControl1->count();
    int page = tabControl1->currentIndex();
    for (int pass = 0; pass < count; ++pass) {
        page = (page + step + count) % count;
        if (tabControl1->isTabEnabled(page)) {
            tabControl1->setCurrentIndex(page);
            break;
        }
    }
    if (QApplication::focusWidget() == nullptr) {
        tabControl1->tabBar()->setFocus();
    }
}

} // namespace kestrel
