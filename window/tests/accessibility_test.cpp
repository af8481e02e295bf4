// What assistive technology gets from the window, read through QAccessible as a screen reader's
// bridge reads it, and what the keyboard and the focus ring add.
#include "assistive.hpp"
#include "form1.hpp"
#include "form_access.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>
#include <memory>
#include <vector>

using namespace kestrel;

namespace {

// The accessibility events of the test, as the bridge would have been sent them.
struct seen_event {
    QAccessible::Event type;
    // A recorded widget may be destroyed while its event is still in the list. The guarded pointer
    // then turns null, so a later comparison with a live widget simply fails.
    QPointer<QObject> object;
    QString name; // the object's name right after the event
};
// The update handler is a plain function with no user data, so the list must be reachable without
// the test object. Emptying it marks the start of the stretch a test wants to judge.
std::vector<seen_event>& events() {
    static std::vector<seen_event> all;
    return all;
}

// Qt calls the installed handler while the event is being sent, so the name read here is the one
// that goes with this event. The announcer is one widget whose name changes with each message;
// reading it later would give the last message for all of them.
void record_event(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    // An object without an interface is still recorded, with an empty name, so a search by type
    // and object can find it.
    events().push_back({event->type(), event->object(),
                        iface != nullptr ? iface->text(QAccessible::Name) : QString()});
}

// Callers chain on the result without a check, so a missing interface ends the whole run here with
// the object's name. The QVERIFY macros cannot serve in a function that returns a value, as they
// return nothing on failure.
QAccessibleInterface* accessible(QObject* o) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    if (iface == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(o->objectName()));
    }
    return iface;
}

QString name_of(QObject* o) {
    return accessible(o)->text(QAccessible::Name);
}

// The objects a relation of o leads to.
QList<QObject*> related(QObject* o, QAccessible::Relation relation) {
    // The direction matters: Label asked of a box leads to its labels, and Labelled asked of a
    // label leads back to the box.
    QList<QObject*> objects;
    for (const auto& [iface, r] : accessible(o)->relations(relation)) {
        objects << iface->object();
    }
    return objects;
}

} // namespace

// One object runs all the tests, but init gives each test function, and each row of its data, a
// fresh Form1. The tests drive that form by clicks and keys, then judge it by its accessible
// interfaces and by the events gathered since the list was last emptied.
class accessibility_test : public QObject {
    Q_OBJECT

private:
    // The widgets found by name belong to this form and go with it. Pointers to them must not be
    // kept across a replacement of the form, which one test makes halfway.
    std::unique_ptr<Form1> form;
    QTimer dismiss; // no modal box may stay open
    // The texts of the modal boxes closed so far. cleanup fails on a leftover, so a test that
    // expects a box has to take its text out of the list.
    QStringList boxes_seen;

    // The name is looked up in the form of the moment at each call, so the helpers go on working
    // after the form has been replaced.
    template <class T = QWidget> T* w(const char* name) {
        return kestrel::testing::control<T>(form.get(), name);
    }
    QLineEdit* box(const char* name) { return w<QLineEdit>(name); }

    void click(const char* name) { kestrel::testing::click_on_page(form.get(), name); }

    // 28,207.36 W and 141,036.78 W, no notes; results asked for by key, as a keyboard user
    // would, so that the focus stays on the button.
    void show_a_case() {
        // The installation EIRP is not part of the case: what a test has put in that box before
        // stays, and decides the verdicts.
        kestrel::testing::enter_a_case(form.get());
        // The results page has to be the current one first, as a button on a hidden page cannot
        // take the focus.
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        w("button1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w("button1"), Qt::Key_Space);
        // A failure here is recorded but leaves just this helper; the calling test carries on with
        // its next line.
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28,207.36"));
    }

    // The names the announcer was given, in order.
    QStringList announced() {
        // A message counts when the announcer raises ObjectShow, and its text is the name stored
        // at that moment. The result covers the time since events() was last emptied.
        QStringList said;
        for (const seen_event& e : events()) {
            if (e.type == QAccessible::ObjectShow && e.object == w("announcer")) {
                said << e.name;
            }
        }
        return said;
    }
    bool has_event(QAccessible::Event type, const char* object) {
        QObject* const o = w(object);
        return std::any_of(events().begin(), events().end(),
                           [&](const seen_event& e) { return e.type == type && e.object == o; });
    }

    // The window's tab control as drawn, with the focus where it is.
    QImage shot() { return w("tabControl1")->grab().toImage(); }

private slots:
    void initTestCase() {
        // The handler is process-wide and takes the events in place of the platform's own bridge.
        // It stays installed for the whole run, which is why init and cleanup have to empty the
        // list.
        QAccessible::installUpdateHandler(record_event);
        // As a screen reader's bridge does when one is running; offscreen nothing else does.
        QPlatformAccessibility* const platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        // A modal box runs its own event loop inside the call that opened it, so the test stands
        // still until the box closes. The timer goes on firing in that inner loop, which lets it
        // press Ok and free the test.
        connect(&dismiss, &QTimer::timeout, this, [this] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_seen << b->text();
                b->button(QMessageBox::Ok)->click();
            } else if (QWidget* m = QApplication::activeModalWidget()) {
                // A modal widget that is not a message box has no text to keep, so a fixed marker
                // takes its place and still makes cleanup fail.
                m->close();
                boxes_seen << QStringLiteral("<a modal widget>");
            }
        });
        dismiss.start(10);
    }

    void init() {
        form = std::make_unique<Form1>();
        form->show();
        // Focus changes and QApplication::focusWidget() depend on an active window, so no test may
        // start before this holds.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Building and showing the form raise events of their own. They are dropped here so that a
        // test sees what its own actions cause.
        events().clear();
        boxes_seen.clear();
    }

    void cleanup() {
        // A failure returns at once and skips the two lines below. The next init replaces the form
        // and empties both lists, so nothing is carried over to the following test.
        QVERIFY2(boxes_seen.isEmpty(), qPrintable(boxes_seen.join(" | ")));
        // The form goes first and the list is emptied after it, so events raised while the widgets
        // are destroyed are dropped too.
        form.reset();
        events().clear();
    }

    void boxes_are_named_with_their_units_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // The order counts: the first label is the caption, whose own accessible name must equal
        // the box's. The others, such as the units, need just the relation to the box.
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("f") << "freq"
                           << "precise frequency f"
                           << "MHz" << QStringList{"freq_txt", "label8"};
        QTest::newRow("h") << "h_txt"
                           << "height of the centre of radiation h"
                           << "m" << QStringList{"h_label", "label10"};
        QTest::newRow("h'") << "h2_txt"
                            << "height of the adjacent building h'"
                            << "m" << QStringList{"h2_label", "label11"};
        QTest::newRow("a") << "a_txt"
                           << "radius of the exclusion area a"
                           << "m" << QStringList{"a_label", "label12"};
        QTest::newRow("d") << "d_txt"
                           << "distance to the adjacent building d"
                           << "m" << QStringList{"d_label", "label13"};
        QTest::newRow("theta") << "Obw_txt"
                               << "vertical half-power beamwidth \u03B8"
                               << "deg" << QStringList{"bw_label", "label14"};
        QTest::newRow("A") << "Asl_txt"
                           << "maximum side-lobe amplitude with respect to the maximum A"
                           << "dB; the value should be negative"
                           << QStringList{"Asl_label", "label16", "lbl22"};
        QTest::newRow("alpha") << "Alpha_txt"
                               << "beam tilt \u03B1"
                               << "deg" << QStringList{"beam_tilt_label", "label15"};
        QTest::newRow("EIRP") << "eirp_txt"
                              << "Installation EIRP"
                              << "in the unit chosen beside it: W, dBW or dBm"
                              << QStringList{"eirp_label"};
    }

    // Named in words with the symbol, the unit described, every label beside it tied to it
    // both ways; its caption reads as the box is named.
    void boxes_are_named_with_their_units() {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QStringList, labels);
        QWidget* const b = w(box.toLatin1());
        QAccessibleInterface* const iface = accessible(b);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        // Both directions are checked because a screen reader may start from either end: from the
        // box to its labels, or from a label to the box it describes.
        const QList<QObject*> labelled_by = related(b, QAccessible::Label);
        for (const QString& l : labels) {
            QObject* const label = w(l.toLatin1());
            QVERIFY2(labelled_by.contains(label), qPrintable(l));
            QVERIFY2(related(label, QAccessible::Labelled).contains(b), qPrintable(l));
        }
        QCOMPARE(name_of(w(labels.first().toLatin1())), name);
    }

    // Their descriptions say the unit, not the value the tooltip repeats.
    void result_boxes_are_named_thresholds_in_w() {
        show_a_case();
        QCOMPARE(name_of(w("textBox1")), QStringLiteral("EIRP threshold, general public"));
        QCOMPARE(name_of(w("textBox2")), QStringLiteral("EIRP threshold, occupational"));
        for (const char* b : {"textBox1", "textBox2"}) {
            QCOMPARE(accessible(w(b))->text(QAccessible::Description), QStringLiteral("W"));
            QVERIFY(!box(b)->toolTip().isEmpty()); // still shown to the eye
        }
        // The number is read as the value, with its digits grouped as on screen, so the name and
        // the description can stay the same whatever the result.
        QCOMPARE(accessible(w("textBox1"))->text(QAccessible::Value), QStringLiteral("28,207.36"));
    }

    // The names carry the verdicts and change with them, each change reported, nothing
    // reported while nothing changes.
    void verdict_names_follow_the_eirp() {
        QCOMPARE(name_of(w("public_verdict")),
                 QStringLiteral("General public verdict: no results"));
        // There are no results yet, so the verdict stays "no results" through all four digits, and
        // a name that does not change must not be reported.
        QTest::keyClicks(box("eirp_txt"), "5000");
        QVERIFY(!has_event(QAccessible::NameChanged, "public_verdict"));
        show_a_case();
        // The 5000 typed earlier is still in the box. It lies below 28,207.36 and 141,036.78, so
        // both verdicts are compliant.
        QCOMPARE(name_of(w("public_verdict")), QStringLiteral("General public verdict: compliant"));
        QCOMPARE(name_of(w("occupational_verdict")),
                 QStringLiteral("Occupational verdict: compliant"));

        // From here the list holds what follows the emptying of the EIRP box, without the message
        // that came with the results.
        events().clear();
        box("eirp_txt")->clear();
        QCOMPARE(
            name_of(w("occupational_verdict")),
            QStringLiteral("Occupational verdict: none until the installation EIRP is a number"));
        QTest::keyClicks(box("eirp_txt"), "20000");
        QCOMPARE(name_of(w("public_verdict")),
                 QStringLiteral("General public verdict: compliant")); // 20 000 < 28 207.36
        // Five digits were typed but one verdict message is expected. From the first "2" on, the
        // box holds a number below both thresholds (2, 20, 200, 2000, 20000), so the verdicts
        // change once and then stay.
        const QStringList while_typing = announced();
        events().clear();
        // 30 000 lies above 28,207.36 and below 141,036.78, so just the public verdict changes.
        // Setting the text whole avoids the values that typing would pass through, which could
        // bring messages of their own.
        box("eirp_txt")->setText(QStringLiteral("30000"));
        QCOMPARE(name_of(w("public_verdict")),
                 QStringLiteral("General public verdict: assess further"));
        QCOMPARE(name_of(w("occupational_verdict")),
                 QStringLiteral("Occupational verdict: compliant"));
        QVERIFY(has_event(QAccessible::NameChanged, "public_verdict"));
        // The unchanged verdict raises no event of its own, although the spoken message repeats it
        // beside the changed one.
        QVERIFY(!has_event(QAccessible::NameChanged, "occupational_verdict"));
        // Spoken once the box holds no number, and once it does again; then at the change.
        QCOMPARE(
            while_typing,
            (QStringList{"No verdicts until the installation EIRP is a number.",
                         "General public verdict: compliant. Occupational verdict: compliant."}));
        QCOMPARE(announced(), QStringList{"General public verdict: assess further. Occupational "
                                          "verdict: compliant."});

        click("radioButton1"); // clears the results
        QCOMPARE(name_of(w("public_verdict")),
                 QStringLiteral("General public verdict: no results"));
    }

    // The new values, the verdicts and the notes reach a screen reader, and the keyboard
    // focus stays on the button.
    void results_verdicts_and_notes_are_announced() {
        // The EIRP is set before the results exist and the list is emptied after it, so the events
        // checked below come from entering the case and showing its results.
        box("eirp_txt")->setText(QStringLiteral("30000"));
        events().clear();
        show_a_case();
        QCOMPARE(QApplication::focusWidget(), w("button1"));
        for (const char* changed : {"textBox1", "textBox2", "notes_text"}) {
            // Text put into an empty box can be reported as an insertion and text that replaces
            // other text as an update. Either one tells the screen reader, so either is accepted.
            QVERIFY2(has_event(QAccessible::TextInserted, changed) ||
                         has_event(QAccessible::TextUpdated, changed),
                     changed);
        }
        QVERIFY(has_event(QAccessible::NameChanged, "public_verdict"));
        QVERIFY(has_event(QAccessible::NameChanged, "occupational_verdict"));
        // The list has one entry: results, verdicts and notes must come as a single message, not
        // as several that could cut each other off.
        QCOMPARE(announced(),
                 QStringList{"Results: EIRP threshold, general public, 28,207.36 W; occupational, "
                             "141,036.78 W. General public verdict: assess further. Occupational "
                             "verdict: compliant. Notes: none."});
    }

    // With h = 2 m the notes say why the verdicts are "assess further".
    void notes_are_announced_with_the_results() {
        click("radioButton1");
        click("acc1");
        click("dir_1");
        QTest::keyClicks(box("h_txt"), "2");
        box("eirp_txt")->setText(QStringLiteral("10"));
        // Emptied after the inputs and before the button, so the one message expected below is the
        // one for the results.
        events().clear();
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        QTest::keyClick(w("button1"), Qt::Key_Space);
        const QStringList said = announced();
        QCOMPARE(said.size(), 1);
        const QString notes = w<QPlainTextEdit>("notes_text")->toPlainText();
        // The bullet belongs to the notes on screen. The spoken message has the same words without
        // it, as a screen reader might read the sign aloud.
        QVERIFY(notes.startsWith(QStringLiteral("\u2022 h = 2 m")));
        QVERIFY2(said.first().contains(QStringLiteral("Notes: h = 2 m")), qPrintable(said.first()));
        QVERIFY(said.first().contains(QStringLiteral("General public verdict: assess further")));
        QVERIFY(!said.first().contains(QStringLiteral("\u2022")));
    }

    void groups_and_pages_are_named() {
        struct group {
            const char* object;
            const char* name;
            const char* caption;
            QStringList options;
        };
        const group groups[] = {
            {"range_options",
             "Choose frequency range",
             "label1",
             {"radioButton1", "radioButton2", "radioButton3"}},
            {"accessibility_options",
             "Choose accessibility category",
             "label9",
             {"acc1", "acc2", "acc3", "acc4"}},
            {"directivity_options",
             "Choose directivity category",
             "label2",
             {"dir_1", "dir_2", "dir_3"}},
        };
        for (const group& g : groups) {
            QWidget* const container = w(g.object);
            QCOMPARE(accessible(container)->role(), QAccessible::Grouping);
            QCOMPARE(name_of(container), QString::fromLatin1(g.name));
            QVERIFY(related(container, QAccessible::Label).contains(w(g.caption)));
            QCOMPARE(name_of(w(g.caption)), QString::fromLatin1(g.name));
            for (const QString& o : g.options) {
                // The options must be direct children of the group. Radio buttons exclude each
                // other among siblings by default, and a screen reader takes the group from the
                // parent.
                QCOMPARE(w(o.toLatin1())->parentWidget(), container);
            }
        }
        // On screen the captions keep their texts.
        QCOMPARE(w<QLabel>("label9")->text(), QStringLiteral("Choose accesibility category:"));
        auto* tabs = w<QTabWidget>("tabControl1");
        // The stack inside the tab widget is one object for all the pages, so its name has to
        // follow the current page. That is why each page is made current before the stack's name
        // is read.
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(name_of(tabs->widget(i)), tabs->tabText(i));
            tabs->setCurrentIndex(i);
            QCOMPARE(name_of(tabs->widget(i)->parentWidget()), tabs->tabText(i)); // the stack
        }
    }

    // In a group of their own the options keep their places, their stacking and their
    // exclusive checks, and a click on a neighbour of the group still reaches it.
    void the_groups_change_nothing_on_screen() {
        const layout_scale s(layout_font(8.25));
        // An option's own geometry counts from its group. Mapping it to the page makes it
        // comparable with the layout's numbers, wherever the group itself lies.
        const auto at = [this](const char* name, const char* page) {
            QWidget* c = w(name);
            return QRect(c->mapTo(w(page), QPoint()), c->size());
        };
        QCOMPARE(at("radioButton1", "Frequency").topLeft(), s.point(55, 331));
        QCOMPARE(at("acc1", "Accessibility"), s.rect(8, 51, 325, 89));
        QCOMPARE(at("acc4", "Accessibility"), s.rect(8, 299, 325, 96));
        QCOMPARE(at("dir_3", "Directivity"), s.rect(26, 222, 258, 69));
        // Each lower option over the one above it, as built.
        const QObjectList stacked = w("accessibility_options")->children();
        // Among siblings a later child is drawn over an earlier one, so the order of the children
        // is the stacking order. Where two options overlap, it also decides which one takes the
        // click.
        QVERIFY(stacked.indexOf(w("acc2")) > stacked.indexOf(w("acc1")));
        QVERIFY(stacked.indexOf(w("acc4")) > stacked.indexOf(w("acc3")));
        // "N/A" still lies over the foot of dir_3.
        w<QTabWidget>("tabControl1")->setCurrentIndex(2);
        QWidget* const note = w("lblDopisek");
        QVERIFY(note->geometry().intersects(at("dir_3", "Directivity")));
        // childAt gives the topmost visible child at a point, so the page had to be made current
        // first. The options' group must not cover the note, or a click on the note would land in
        // the group.
        QCOMPARE(w("Directivity")->childAt(note->geometry().center()), note);
        click("acc2");
        click("acc4");
        QVERIFY(!w<QRadioButton>("acc2")->isChecked());
        QVERIFY(w<QRadioButton>("acc4")->isChecked());
    }

    void pictures_follow_the_category_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mentions");
        // No clicks: the picture already needs a name and a description, and the test expects no
        // name change to be reported.
        QTest::newRow("none") << QStringList{} << "pictureBox2"
                              << "Picture of the accessibility category"
                              << "until a category is chosen";
        QTest::newRow("acc1") << QStringList{"acc1"} << "pictureBox2"
                              << "Picture of accessibility category 1"
                              << "height h above the roof";
        QTest::newRow("acc2") << QStringList{"acc2"} << "pictureBox2"
                              << "Picture of accessibility category 2"
                              << "about the same height h, at distance d";
        QTest::newRow("acc3") << QStringList{"acc3"} << "pictureBox2"
                              << "Picture of accessibility category 3"
                              << "of height h', at distance d";
        QTest::newRow("acc4") << QStringList{"acc4"} << "pictureBox2"
                              << "Picture of accessibility category 4, geometry 1"
                              << "a circle of radius a";
        QTest::newRow("dir_1") << QStringList{"acc1", "dir_1"} << "pictureBox1"
                               << "Picture of directivity category 1"
                               << "half-wave dipole";
        // This row and the next expect the same picture name but look for different phrases, one
        // for the beam tilt and one for the beamwidth.
        QTest::newRow("dir_2") << QStringList{"acc1", "dir_2"} << "pictureBox1"
                               << "Picture of directivity categories 2 and 3"
                               << "beam tilt alpha";
        QTest::newRow("dir_3") << QStringList{"acc1", "dir_3"} << "pictureBox1"
                               << "Picture of directivity categories 2 and 3"
                               << "half-power beamwidth theta";
    }

    void pictures_follow_the_category() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, picture);
        QFETCH(QString, name);
        QFETCH(QString, mentions);
        for (const QString& c : clicks) {
            click(c.toLatin1());
        }
        QWidget* const p = w(picture.toLatin1());
        QCOMPARE(accessible(p)->role(), QAccessible::Graphic);
        QCOMPARE(name_of(p), name);
        const QString description = accessible(p)->text(QAccessible::Description);
        QVERIFY2(description.contains(mentions), qPrintable(description));
        // The comparison works both ways: a name change must be reported when something was
        // clicked, and must not be when nothing was.
        QCOMPARE(has_event(QAccessible::NameChanged, picture.toLatin1()), !clicks.isEmpty());
    }

    // Notes before the save button; Ctrl+S before results says why nothing happens; a save is
    // confirmed; both in the group's status, and spoken.
    void the_record_group_speaks_for_itself() {
        QCOMPARE(accessible(w("notes_text"))->role(), QAccessible::EditableText);
        QVERIFY(related(w("notes_text"), QAccessible::Label).contains(w("notes_label")));

        auto* status = w<QLabel>("record_status");
        QCOMPARE(status->text(), QString());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        int asked = 0;
        QString path = dir.filePath(QStringLiteral("Hill 7.pdf"));
        // Stands in for the question to the user, so no dialog opens. It refers to path and asked
        // by reference: giving path a new value sends the next save elsewhere, and it may run just
        // while this function does.
        form->choose_record_path = [&](QWidget*, const QString&) {
            ++asked;
            return Form1::save_target{path, false};
        };
        QTest::keyClick(w("tabControl1"), Qt::Key_S, Qt::ControlModifier);
        // With nothing to save, the user must not even be asked for a file name.
        QCOMPARE(asked, 0);
        const QString first = QStringLiteral("Show results first: there is nothing to save yet.");
        QCOMPARE(status->text(), first);
        QCOMPARE(announced(), QStringList{first});

        show_a_case();
        QCOMPARE(status->text(), QString()); // no longer true
        // The notes before the button that saves what they qualify.
        box("eirp_txt")->setFocus(Qt::TabFocusReason);
        // Each Tab goes to the control that should hold the focus by then, so the checks walk the
        // order one step at a time: EIRP, its unit, assessor, organisation, notes, save button.
        QTest::keyClick(box("eirp_txt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("eirp_unit_choice"));
        QTest::keyClick(w("eirp_unit_choice"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("assessor_txt"));
        QTest::keyClick(w("assessor_txt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("organisation_txt"));
        QTest::keyClick(w("organisation_txt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("notes_text"));
        // An editable plain text box takes Tab as a character by default. Here it has to pass the
        // focus on, or a keyboard user would be stuck in the notes.
        QTest::keyClick(w("notes_text"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("save_record_button"));
        events().clear();
        // Sent to the button this time and to the tab control before, as the shortcut has to work
        // from either.
        QTest::keyClick(w("button1"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        // The file is already there when the key press returns, so the save is finished before it
        // is confirmed.
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(status->text(), QStringLiteral("Saved Hill 7.pdf"));
        QCOMPARE(announced(), QStringList{"Saved Hill 7.pdf"});

        // A long name is shortened on screen, whole for the screen reader.
        path = dir.filePath(QString(90, u'x') + QStringLiteral(".pdf"));
        QTest::keyClick(w("button1"), Qt::Key_S, Qt::ControlModifier);
        const QString saved = QStringLiteral("Saved ") + QString(90, u'x') + QStringLiteral(".pdf");
        QCOMPARE(name_of(status), saved);
        QVERIFY(status->text() != saved && status->text().contains(QChar(0x2026)));
        // Shortening alone is not enough: the result, measured in the label's own font, must fit
        // its width or the end would still be cut off.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());

        // A save that fails leaves no earlier "Saved" beside its message.
        path = dir.filePath(QStringLiteral("no such folder/Hill 7.pdf"));
        // The folder does not exist, so the file cannot be written and a message box opens. The
        // dismiss timer closes it before this call returns.
        QTest::keyClick(w("button1"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(boxes_seen.size(), 1);
        // takeFirst also removes the text, so the check in cleanup finds the list empty.
        QVERIFY(boxes_seen.takeFirst().startsWith(QStringLiteral("The record was not saved")));
        QCOMPARE(status->text(), QString());
    }

    void ctrl_page_keys_switch_tabs_as_ctrl_tab_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focused"); // empty: the tab strip
        QTest::addColumn<bool>("forward");
        QTest::newRow("strip, forward") << 0 << "" << true;
        // Going back from page 0 has to reach the last page, and the next row goes forward from
        // page 3 to the first.
        QTest::newRow("strip, back round the start") << 0 << "" << false;
        QTest::newRow("strip, forward round the end") << 3 << "" << true;
        QTest::newRow("box, forward") << 1 << "h_txt" << true;
        QTest::newRow("box, back") << 1 << "h_txt" << false;
        QTest::newRow("option, forward") << 0 << "radioButton1" << true;
        QTest::newRow("notes, back") << 3 << "notes_text" << false;
        QTest::newRow("result box, forward") << 3 << "textBox1" << true;
    }

    void ctrl_page_keys_switch_tabs_as_ctrl_tab() {
        QFETCH(int, page);
        QFETCH(QString, focused);
        QFETCH(bool, forward);
        // Gives the page and the focused control after one key press, as in "2 name". Both keys
        // start from a new form, so the second press is not affected by what the first one
        // changed.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
            form = std::make_unique<Form1>();
            form->show();
            // QVERIFY cannot be used in a lambda that returns a string, so a window that does not
            // become active shows up as a text of its own.
            if (!QTest::qWaitForWindowActive(form.get())) {
                return QString(QStringLiteral("not active"));
            }
            auto* tabs = w<QTabWidget>("tabControl1");
            tabs->setCurrentIndex(page);
            QWidget* start = focused.isEmpty() ? tabs->tabBar() : w(focused.toLatin1());
            start->setFocus(Qt::TabFocusReason);
            // The key goes to whichever widget holds the focus after setFocus, as a real key press
            // would, and not simply to start.
            QTest::keyClick(QApplication::focusWidget(), key, mods);
            return QStringLiteral("%1 %2")
                .arg(tabs->currentIndex())
                .arg(QApplication::focusWidget()->objectName());
        };
        const QString by_page = forward ? press(Qt::Key_PageDown, Qt::ControlModifier)
                                        : press(Qt::Key_PageUp, Qt::ControlModifier);
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier still set, so going back
        // needs that key and both modifiers.
        const QString by_tab =
            forward ? press(Qt::Key_Tab, Qt::ControlModifier)
                    : press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(by_page, by_tab);
        // Two keys that both did nothing would also agree, so the page must really have changed.
        // The space ends the page number: starting on page 1, a result that begins with "1 "
        // fails.
        QVERIFY(!by_page.startsWith(QString::number(page) + u' '));
    }

    void focus_is_visible_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control"); // empty: the tab strip
        QTest::newRow("tab strip") << 0 << "";
        QTest::newRow("option") << 0 << "radioButton1";
        QTest::newRow("wrapped option") << 1 << "acc2";
        QTest::newRow("number box") << 1 << "h_txt";
        QTest::newRow("button") << 3 << "button1";
        QTest::newRow("result box") << 3 << "textBox1";
        QTest::newRow("notes") << 3 << "notes_text";
        QTest::newRow("site") << 3 << "site_txt";
    }

    // A ring of at least 3:1 against the pixels around it; the control in the same place,
    // and the window as before once the focus has gone.
    void focus_is_visible() {
        QFETCH(int, page);
        QFETCH(QString, control);
        auto* tabs = w<QTabWidget>("tabControl1");
        tabs->setCurrentIndex(page);
        QWidget* const c = control.isEmpty() ? tabs->tabBar() : w(control.toLatin1());
        // Away from the control, elsewhere in the window.
        QWidget* away = tabs->tabBar();
        // The other control must not be the one under test and must be on the current page, as a
        // hidden widget cannot take the focus. The tab strip's row uses page 0, where radioButton1
        // is.
        if (control.isEmpty()) {
            away = w("radioButton1");
        } else if (page == 3) {
            away = w("eirp_txt");
        }
        c->setFocus(Qt::TabFocusReason);
        const QRect geometry = c->geometry();
        const QImage with = shot();
        with.save("/tmp/a11y_with_" + control + ".png");
        away->setFocus(Qt::TabFocusReason);
        const QImage without = shot();
        // The geometry was taken while the control had the focus, so a ring that made room for
        // itself by moving or resizing the control would fail here.
        QCOMPARE(c->geometry(), geometry);
        QVERIFY(with != without);

        auto* ring = tabs->findChild<focus_ring*>();
        QVERIFY(ring != nullptr);
        c->setFocus(Qt::TabFocusReason);
        QVERIFY(ring->isVisible());
        // The ring's pixels, and what they lie on without the focus.
        const QRect r = ring->geometry();
        // The ring's geometry is used directly as pixel positions in the shots. This holds while
        // the ring is a direct child of the tab control and one unit is one pixel.
        int ring_pixels = 0;
        // Starts at 21, the ratio of black to white in the WCAG formula (1.05 / 0.05), so a ring
        // pixel with less contrast lowers it.
        double worst = 21;
        for (int x = r.left(); x <= r.right(); ++x) {
            // The top and bottom rows are sampled across the full width; the two sides count just
            // where they meet these rows.
            for (const int y : {r.top(), r.bottom()}) {
                // Pixels of another colour, such as at rounded or blended corners, are not judged
                // as part of the ring.
                if (with.pixel(x, y) != ring->colour().rgb()) {
                    continue;
                }
                ++ring_pixels;
                // Compares the same pixel with and without the focus, so the ring is measured
                // against what it really covers. The lowest ratio counts, as a good average could
                // hide a stretch that cannot be seen.
                worst = std::min(worst,
                                 contrast_ratio(with.pixelColor(x, y), without.pixelColor(x, y)));
            }
        }
        // Two rows give at most twice the width, so at least half the samples must show the ring:
        // 100 of 200 for a ring 100 wide. Without this check a ring that is not drawn would pass
        // with the starting value of 21.
        QVERIFY2(ring_pixels >= r.width(), qPrintable(QString::number(ring_pixels)));
        QVERIFY2(worst >= 3.0, qPrintable(QString::number(worst)));
        // Gone with the focus, and the window as it was without it.
        away->setFocus(Qt::TabFocusReason);
        // The whole tab control is compared, so a trace of the ring left outside the control would
        // be found too.
        QCOMPARE(shot(), without);
    }

    // Once the window needs to scroll, the control that had the focus keeps it.
    void the_focus_survives_a_move_to_a_small_screen() {
        QScreen* small = nullptr;
        for (QScreen* s : QGuiApplication::screens()) {
            // The test needs a screen too low for the whole form, and the usual single screen may
            // not be one. Without such a screen it is skipped and does not fail.
            if (s->availableGeometry().height() < form->height()) {
                small = s;
            }
        }
        if (small == nullptr) {
            QSKIP("runs with the test's screens.json");
        }
        w<QTabWidget>("tabControl1")->setCurrentIndex(1);
        box("h_txt")->setFocus(Qt::TabFocusReason);
        form->move(small->availableGeometry().topLeft());
        // The change of layout may come after move() has returned, so this runs the event loop
        // until the scroll area exists or the time is up.
        QTRY_VERIFY(form->findChild<QScrollArea*>() != nullptr);
        // A widget moved to another parent loses the focus in Qt, so the form has to give it back
        // after putting its content into the scroll area.
        QCOMPARE(QApplication::focusWidget(), w("h_txt"));
        QVERIFY(form->findChild<focus_ring*>()->isVisible());
    }
};

// Creates the QApplication that widgets need, then runs the private slots in the order they are
// declared, with init and cleanup around each one and around each data row.
QTEST_MAIN(accessibility_test)
#include "accessibility_test.moc"
