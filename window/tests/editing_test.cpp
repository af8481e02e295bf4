// Editing in the numeric boxes (select all, undo, redo, copy, cut, paste by every path) and
// the unit the installation's EIRP is read in.
#include "form1.hpp"
#include "form_access.hpp"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

using namespace kestrel;

namespace {

// Every numeric box: the eight the request reads, and the record's EIRP.
const char* const spec_boxes[] = {"freq",  "h_txt",   "h2_txt",  "a_txt",
                                  "d_txt", "Obw_txt", "Asl_txt", "Alpha_txt"};

using key_press = std::pair<Qt::Key, Qt::KeyboardModifiers>;

void press(QLineEdit* b, std::initializer_list<key_press> keys) {
    for (const auto& [key, mods] : keys) {
        QTest::keyClick(b, key, mods);
    }
}

const key_press ctrl_a{Qt::Key_A, Qt::ControlModifier};
const key_press ctrl_z{Qt::Key_Z, Qt::ControlModifier};

QString clipboard() {
    return QGuiApplication::clipboard()->text();
}

// The box's context menu, open (QLineEdit pops it up without waiting for it).
QMenu* open_context_menu(QLineEdit* b) {
    const QPoint at = b->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, b->mapToGlobal(at));
    QApplication::sendEvent(b, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The menu's actions by their captions, without accelerators and shortcuts.
QStringList captions(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions()) {
        if (!a->isSeparator()) {
            out << a->text().remove(u'&').section(u'\t', 0, 0);
        }
    }
    return out;
}

void choose_from_context_menu(QLineEdit* b, const QString& caption) {
    QMenu* menu = open_context_menu(b);
    QVERIFY(menu != nullptr);
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->text().remove(u'&').section(u'\t', 0, 0) == caption) {
            a->trigger();
        }
    }
    menu->close();
}

// Text dragged to the end of the box's right-aligned text and dropped there: whether the
// box took the drag and the drop. Straight to the box's handlers: through the application a
// drop goes to the target the drag manager kept from a real drag, which a test has none of.
QString drop(QLineEdit* b, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(b->width() - 3, b->height() / 2.0);
    QObject* const target = b;
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    target->event(&enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    target->event(&event);
    const auto said = [](const QEvent& e) {
        return e.isAccepted() ? QStringLiteral("taken") : QStringLiteral("refused");
    };
    return said(enter) + ", " + said(event);
}

// Text an input method commits, as for a character composed of several keys.
void commit(QLineEdit* b, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(b, &event);
}

// One edit of a box that holds "12,5" with the cursor at its end.
struct edit_case {
    const char* name;
    QString clipboard_before;
    std::function<void(QLineEdit*)> act;
    QString text_after;
    QString clipboard_after;
    bool by_key; // a key press, which a calculation box's handler sees
};

const std::vector<edit_case>& edit_cases() {
    static const std::vector<edit_case> cases{
        {"select all, then type", "0",
         [](QLineEdit* b) {
             press(b, {ctrl_a});
             QTest::keyClicks(b, "7");
         },
         "7", "0", true},
        {"undo and redo, Ctrl+Shift+Z", "0",
         [](QLineEdit* b) {
             QTest::keyClicks(b, "3");
             press(b, {ctrl_z});
             QCOMPARE(b->text(), QStringLiteral("12,5"));
             press(b, {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}});
         },
         "12,53", "0", true},
        {"undo and redo, Ctrl+Y", "0",
         [](QLineEdit* b) {
             QTest::keyClicks(b, "3");
             press(b, {ctrl_z});
             QCOMPARE(b->text(), QStringLiteral("12,5"));
             press(b, {{Qt::Key_Y, Qt::ControlModifier}});
         },
         "12,53", "0", true},
        {"copy, Ctrl+C", "0",
         [](QLineEdit* b) {
             press(b, {ctrl_a, {Qt::Key_C, Qt::ControlModifier}});
         },
         "12,5", "12,5", true},
        {"copy, Ctrl+Insert", "0",
         [](QLineEdit* b) {
             press(b, {ctrl_a, {Qt::Key_Insert, Qt::ControlModifier}});
         },
         "12,5", "12,5", true},
        {"cut, Ctrl+X", "0",
         [](QLineEdit* b) {
             press(b, {ctrl_a, {Qt::Key_X, Qt::ControlModifier}});
         },
         "", "12,5", true},
        {"cut, Shift+Delete", "0",
         [](QLineEdit* b) {
             press(b, {ctrl_a, {Qt::Key_Delete, Qt::ShiftModifier}});
         },
         "", "12,5", true},
        {"paste, Ctrl+V", "3.5",
         [](QLineEdit* b) {
             press(b, {{Qt::Key_V, Qt::ControlModifier}});
         },
         "12,53.5", "3.5", true},
        {"paste, Shift+Insert", "3.5",
         [](QLineEdit* b) {
             press(b, {{Qt::Key_Insert, Qt::ShiftModifier}});
         },
         "12,53.5", "3.5", true},
        {"paste, context menu", "3.5", [](QLineEdit* b) { choose_from_context_menu(b, "Paste"); },
         "12,53.5", "3.5", false},
        {"paste()", "3.5", [](QLineEdit* b) { b->paste(); }, "12,53.5", "3.5", false},
        {"paste over the selection", "3.5",
         [](QLineEdit* b) {
             b->setSelection(1, 2);
             b->paste();
         },
         "13.55", "3.5", false},
        {"drop", "0", [](QLineEdit* b) { QCOMPARE(drop(b, "8"), QStringLiteral("taken, taken")); },
         "12,58", "0", false},
        {"input method", "0", [](QLineEdit* b) { commit(b, "8"); }, "12,58", "0", false},
        // A letter anywhere refuses the whole text, by every path.
        {"refused, Ctrl+V", "4x",
         [](QLineEdit* b) {
             press(b, {{Qt::Key_V, Qt::ControlModifier}});
         },
         "12,5", "4x", true},
        {"refused, Shift+Insert", "x4",
         [](QLineEdit* b) {
             press(b, {{Qt::Key_Insert, Qt::ShiftModifier}});
         },
         "12,5", "x4", true},
        {"refused, context menu", "4 x", [](QLineEdit* b) { choose_from_context_menu(b, "Paste"); },
         "12,5", "4 x", false},
        {"refused, paste()", "45 W", [](QLineEdit* b) { b->paste(); }, "12,5", "45 W", false},
        {"refused over the selection", "4x",
         [](QLineEdit* b) {
             b->selectAll();
             b->paste();
         },
         "12,5", "4x", false},
        {"refused drop", "0",
         [](QLineEdit* b) { QCOMPARE(drop(b, "8x"), QStringLiteral("refused, refused")); }, "12,5",
         "0", false},
        {"refused input method", "0", [](QLineEdit* b) { commit(b, "\u00bd"); }, "12,5", "0",
         false},
    };
    return cases;
}

} // namespace

class editing_test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Form1> form;
    QTimer modal_guard;
    QStringList modal_texts; // of the message boxes dismissed since the last look

    template <class T = QWidget> T* w(const char* name) {
        return kestrel::testing::control<T>(form.get(), name);
    }
    QLineEdit* box(const char* name) { return w<QLineEdit>(name); }
    QComboBox* unit_choice() { return w<QComboBox>("eirp_unit_choice"); }

    // Brings the control's page forward, as a user would.
    void bring_forward(QWidget* target) { kestrel::testing::bring_forward(form.get(), target); }
    void click(const char* name) { kestrel::testing::click_on_page(form.get(), name); }

    void show_some_results() { kestrel::testing::show_some_results(form.get()); }
    bool results_empty() { return kestrel::testing::results_empty(form.get()); }
    QString verdicts() {
        return w<QLabel>("public_verdict")->text() + " / " +
               w<QLabel>("occupational_verdict")->text();
    }

    // Range 1, accessibility 1, directivity 1 at height h: the public threshold is
    // 8 pi (h - 2)^2 W, the occupational five times it.
    void show_results_at(const char* h) {
        click("radioButton1");
        click("acc1");
        click("dir_1");
        QTest::keyClicks(box("h_txt"), h);
        click("button1");
        QVERIFY(!results_empty());
    }
    void choose_unit(const char* unit) {
        const int i = unit_choice()->findText(QString::fromLatin1(unit));
        QVERIFY(i >= 0);
        unit_choice()->setCurrentIndex(i);
    }

private slots:
    void init() {
        form = std::make_unique<Form1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A message box would wait for a click: dismiss it, and let the test see it.
        connect(&modal_guard, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                modal_texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        modal_guard.start(10);
    }

    void cleanup() {
        modal_guard.stop();
        modal_guard.disconnect();
        QVERIFY2(modal_texts.isEmpty(), qPrintable(modal_texts.join(" | ")));
        modal_texts.clear();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        form.reset();
    }

    void edits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("edit");
        std::vector<const char*> names(std::begin(spec_boxes), std::end(spec_boxes));
        names.push_back("eirp_txt");
        for (const char* name : names) {
            for (std::size_t i = 0; i < edit_cases().size(); ++i) {
                QTest::addRow("%s: %s", name, edit_cases()[i].name) << name << static_cast<int>(i);
            }
        }
    }

    // Each edit in each box; a calculation box loses its results to every change and to every
    // key its handler sees, the record's EIRP box never.
    void edits() {
        QFETCH(QString, name);
        QFETCH(int, edit);
        const edit_case& c = edit_cases()[static_cast<std::size_t>(edit)];
        for (const char* n : spec_boxes) {
            box(n)->setEnabled(true); // reachable for the test, whatever the categories
        }
        click("radioButton2"); // shows freq
        QLineEdit* b = box(name.toLatin1());
        bring_forward(b);
        b->setFocus();
        b->setText(QStringLiteral("12,5"));
        QGuiApplication::clipboard()->setText(c.clipboard_before);
        show_some_results();

        c.act(b);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(b->text(), c.text_after);
        QCOMPARE(clipboard(), c.clipboard_after);
        const bool changed = c.text_after != QLatin1String("12,5");
        const bool calculation_box = name != QLatin1String("eirp_txt");
        QCOMPARE(results_empty(), calculation_box && (changed || c.by_key));
        if (changed) { // one step back to where the edit started
            b->undo();
            QCOMPARE(b->text(), QStringLiteral("12,5"));
        } else { // a refused paste leaves nothing to undo or redo either
            QVERIFY(!b->isUndoAvailable());
            QVERIFY(!b->isRedoAvailable());
        }
    }

    // Text put in from code opens no door: what arrives afterwards is judged on its own
    // characters, even where they match what the box already holds.
    void text_set_from_code_leaves_the_filter_closed() {
        QLineEdit* b = box("h_txt");
        b->setText(QStringLiteral("1x2"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        b->paste();
        QCOMPARE(b->text(), QStringLiteral("1x2"));
        b->setSelection(1, 1); // the "x"
        b->paste();
        QCOMPARE(b->text(), QStringLiteral("1x2"));
        QGuiApplication::clipboard()->setText(QStringLiteral("5"));
        b->paste();
        QCOMPARE(b->text(), QStringLiteral("152"));
        b->undo();
        QCOMPARE(b->text(), QStringLiteral("1x2")); // undo restores, whatever it holds
        b->redo();
        QCOMPARE(b->text(), QStringLiteral("152"));
        b->setText(QStringLiteral("-3")); // the side-lobe rewrite, in a box without '-'
        QCOMPARE(b->text(), QStringLiteral("-3"));
    }

    // What was typed under another unit is not redone under this one, where the filter
    // might refuse it, and the filter stays closed afterwards.
    void a_new_unit_redoes_nothing_typed_under_the_old() {
        QLineEdit* e = box("eirp_txt");
        choose_unit("dBm");
        QTest::keyClicks(e, "-5");
        press(e, {ctrl_z});
        QCOMPARE(e->text(), QString());
        choose_unit("W");
        press(e, {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}});
        QCOMPARE(e->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("4x"));
        e->paste();
        QCOMPARE(e->text(), QString());
        // Typed before the change, the text stays.
        QTest::keyClicks(e, "7");
        choose_unit("dBW");
        QCOMPARE(e->text(), QStringLiteral("7"));
    }

    // A paste passes the filter its box types with.
    void each_box_pastes_what_it_types_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("taken");
        QTest::newRow("digits and both marks") << "d_txt"
                                               << ""
                                               << "1,2.3" << true;
        QTest::newRow("minus in the side lobe") << "Asl_txt"
                                                << ""
                                                << "-13" << true;
        QTest::newRow("minus in h") << "h_txt"
                                    << ""
                                    << "-13" << false;
        QTest::newRow("a space") << "Alpha_txt"
                                 << ""
                                 << "1 2" << false;
        QTest::newRow("a sign") << "freq"
                                << ""
                                << "+900" << false;
        QTest::newRow("an exponent") << "a_txt"
                                     << ""
                                     << "1e3" << false;
        QTest::newRow("a line end") << "h2_txt"
                                    << ""
                                    << "12\n"
                                    << false;
        QTest::newRow("a non-ASCII digit") << "Obw_txt"
                                           << ""
                                           << "\u0663" << false;
        QTest::newRow("outside the 16-bit range") << "h_txt"
                                                  << ""
                                                  << "\U0001D7D9" << false;
        QTest::newRow("EIRP in W, minus") << "eirp_txt"
                                          << "W"
                                          << "-10" << false;
        QTest::newRow("EIRP in dBW, minus") << "eirp_txt"
                                            << "dBW"
                                            << "-10" << true;
        QTest::newRow("EIRP in dBm, minus") << "eirp_txt"
                                            << "dBm"
                                            << "-10,5" << true;
        QTest::newRow("EIRP with its unit") << "eirp_txt"
                                            << "dBm"
                                            << "43 dBm" << false;
    }

    void each_box_pastes_what_it_types() {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, pasted);
        QFETCH(bool, taken);
        if (!unit.isEmpty()) {
            choose_unit(unit.toLatin1());
        }
        QLineEdit* b = box(name.toLatin1());
        b->setEnabled(true);
        QGuiApplication::clipboard()->setText(pasted);
        b->paste();
        QCOMPARE(b->text(), taken ? pasted : QString());
    }

    void the_context_menu_offers_the_editing_commands() {
        for (const char* name : {"h_txt", "eirp_txt"}) {
            QLineEdit* b = box(name);
            b->setEnabled(true);
            bring_forward(b);
            b->setText(QStringLiteral("12"));
            QMenu* menu = open_context_menu(b);
            QVERIFY2(menu != nullptr, name);
            const QStringList has = captions(*menu);
            for (const char* caption :
                 {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}) {
                QVERIFY2(has.contains(QLatin1String(caption)), qPrintable(has.join(", ")));
            }
            menu->close();
            // Select all from the menu, then a key replaces the whole text.
            choose_from_context_menu(b, "Select All");
            QTest::keyClicks(b, "9");
            QCOMPARE(b->text(), QStringLiteral("9"));
        }
    }

    // The X11 primary selection, where the platform has one (not offscreen).
    void middle_click_pastes_the_selection_through_the_filter() {
        QClipboard* clip = QGuiApplication::clipboard();
        if (!clip->supportsSelection()) {
            QSKIP("no selection clipboard on this platform");
        }
        QLineEdit* b = box("h_txt");
        b->setText(QStringLiteral("1"));
        show_some_results();
        clip->setText(QStringLiteral("2x"), QClipboard::Selection);
        QTest::mouseClick(b, Qt::MiddleButton, {}, b->rect().center());
        QCOMPARE(b->text(), QStringLiteral("1"));
        QVERIFY(!results_empty());
        clip->setText(QStringLiteral("2"), QClipboard::Selection);
        QTest::mouseClick(b, Qt::MiddleButton, {}, b->rect().center());
        QVERIFY(b->text().contains(u'2'));
        QVERIFY(results_empty());
    }

    void the_unit_choice_stands_where_the_unit_stood() {
        QComboBox* c = unit_choice();
        QCOMPARE(c->count(), 3);
        QCOMPARE(c->itemText(0), QStringLiteral("W"));
        QCOMPARE(c->itemText(1), QStringLiteral("dBW"));
        QCOMPARE(c->itemText(2), QStringLiteral("dBm"));
        QCOMPARE(c->currentText(), QStringLiteral("W"));
        bring_forward(c);
        const QWidget* e = box("eirp_txt");
        const layout_scale s(layout_font(8.25));
        QCOMPARE(c->x(), s.point(293, 0).x());
        QVERIFY(c->x() > e->geometry().right());
        QCOMPARE(c->y(), e->y());
        QCOMPARE(c->height(), e->height());
        // The box keeps its own height: the choice is made to it, not the other way round.
        QCOMPARE(e->height(), std::max(s.size(0, 24).height(), e->minimumSizeHint().height()));
        QVERIFY(c->width() >= c->sizeHint().width());
        QCOMPARE(c->font(), e->font());
        QVERIFY(!c->geometry().intersects(w("save_record_button")->geometry()));
        QCOMPARE(e->nextInFocusChain(), c);
    }

    // Thresholds of 36.19 W / 180.96 W at h = 3.2 m, 3 162.40 W / 15 812 W at 13.2173 m and
    // 3 162.23 W at 13.217 m: 43 dBm is 19.95 W, 43 dBW 19 953 W, 65 dBm and 35 dBW 3 162.28 W.
    void verdicts_read_the_eirp_in_the_chosen_unit_data() {
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("eirp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("43 W") << "3,2"
                              << "W"
                              << "43"
                              << "assess further / compliant";
        QTest::newRow("43 dBm") << "3,2"
                                << "dBm"
                                << "43"
                                << "compliant / compliant";
        QTest::newRow("43 dBW") << "3,2"
                                << "dBW"
                                << "43"
                                << "assess further / assess further";
        QTest::newRow("65 dBm, just below") << "13,2173"
                                            << "dBm"
                                            << "65"
                                            << "compliant / compliant";
        QTest::newRow("65 dBm, just above") << "13,217"
                                            << "dBm"
                                            << "65"
                                            << "assess further / compliant";
        QTest::newRow("65,01 dBm") << "13,2173"
                                   << "dBm"
                                   << "65,01"
                                   << "assess further / compliant";
        QTest::newRow("35 dBW") << "13,2173"
                                << "dBW"
                                << "35"
                                << "compliant / compliant";
        QTest::newRow("3 162,2 W") << "13,217"
                                   << "W"
                                   << "3162,2"
                                   << "compliant / compliant";
        QTest::newRow("3 162,5 W") << "13,2173"
                                   << "W"
                                   << "3162,5"
                                   << "assess further / compliant";
        QTest::newRow("65 W") << "13,217"
                              << "W"
                              << "65"
                              << "compliant / compliant";
        QTest::newRow("negative dBm") << "3,2"
                                      << "dBm"
                                      << "-10"
                                      << "compliant / compliant";
        QTest::newRow("negative dBW") << "3,2"
                                      << "dBW"
                                      << "-3,5"
                                      << "compliant / compliant";
        QTest::newRow("minus in W is not typed") << "3,2"
                                                 << "W"
                                                 << "-50"
                                                 << "assess further / compliant";
    }

    void verdicts_read_the_eirp_in_the_chosen_unit() {
        QFETCH(QString, h);
        QFETCH(QString, unit);
        QFETCH(QString, eirp);
        QFETCH(QString, shown);
        show_results_at(h.toLatin1());
        choose_unit(unit.toLatin1());
        QTest::keyClicks(box("eirp_txt"), eirp);
        QCOMPARE(verdicts(), shown);
    }

    // A change of unit judges the same text again at once; nothing typed is lost.
    void changing_the_unit_judges_again() {
        show_results_at("3,2");
        QLineEdit* e = box("eirp_txt");
        QTest::keyClicks(e, "43");
        QCOMPARE(verdicts(), QStringLiteral("assess further / compliant"));
        unit_choice()->setFocus();
        QTest::keyClick(unit_choice(), Qt::Key_Down); // dBW, by key as a user would
        QCOMPARE(unit_choice()->currentText(), QStringLiteral("dBW"));
        QCOMPARE(verdicts(), QStringLiteral("assess further / assess further"));
        QTest::keyClick(unit_choice(), Qt::Key_Down);
        QCOMPARE(verdicts(), QStringLiteral("compliant / compliant"));
        QVERIFY(!results_empty()); // the unit is no input of the request

        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClicks(e, "-");
        QCOMPARE(e->text(), QStringLiteral("-43"));
        choose_unit("W"); // a negative power in watts reads as nothing
        QCOMPARE(e->text(), QStringLiteral("-43"));
        QCOMPARE(verdicts(), QStringLiteral("\u2014 / \u2014"));
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClicks(e, "-");
        QCOMPARE(e->text(), QStringLiteral("-43"));
        choose_unit("dBm");
        QCOMPARE(verdicts(), QStringLiteral("compliant / compliant"));
    }

    // The record takes the EIRP in the unit chosen; a text that does not read in it is
    // not saved.
    void the_record_reads_the_eirp_in_the_chosen_unit() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        int asked = 0;
        form->choose_record_path = [&](QWidget*, const QString&) {
            ++asked;
            return Form1::save_target{path, true};
        };
        show_results_at("13,2173");
        choose_unit("dBm");
        QTest::keyClicks(box("eirp_txt"), "-65");
        choose_unit("W");
        click("save_record_button");
        QTRY_COMPARE(modal_texts.size(), 1);
        QVERIFY2(modal_texts.takeFirst().contains(QLatin1String("-65")), "names the text");
        QCOMPARE(asked, 0);
        QVERIFY(!QFileInfo::exists(path));

        box("eirp_txt")->setText(QStringLiteral("65"));
        choose_unit("dBm");
        click("save_record_button");
        QCOMPARE(asked, 1);
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        QVERIFY2(text.contains(QLatin1String("Installation EIRP 3,162.2776601683795 W = 65 dBm")),
                 qPrintable(text));
    }
};

QTEST_MAIN(editing_test)
#include "editing_test.moc"
