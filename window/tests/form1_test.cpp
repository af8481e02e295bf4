/*
 * Drives a Form1 window with Qt Test's synthetic clicks and keys and checks its options, text
 * boxes, results, pictures and saved PDF records. A slot whose name ends in _data fills the rows
 * that the slot of the same name reads with QFETCH. Before each run init builds a new window and a
 * modal_catcher; cleanup then fails the run if a message box was shown that the test did not
 * collect with take(). Controls are found by object name, and many checks read the global
 * decision, which the window's handlers write. The clipboard, the current directory and the locale
 * belong to the whole process, so tests that need particular values set them first.
 */
#include "application.hpp"
#include "form1.hpp"
#include "form_access.hpp"
#include "kestrel/test_support.hpp"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

using namespace kestrel;

namespace {

// Dismisses every modal box through a short timer and records what it showed; a modal
// widget that is not a message box is closed after a deadline, so no test can hang.
class modal_catcher : public QObject {
public:
    // The timer works because a modal box runs its own nested event loop: timers still fire there
    // while the click that opened the box has not yet returned. A tick thus dismisses the box from
    // inside, and the test's click() then comes back as if a user had answered.
    modal_catcher() {
        connect(&timer_, &QTimer::timeout, this, &modal_catcher::tick);
        timer_.start(10);
        // Started once and not restarted, so the ten seconds that tick() allows count from the
        // construction of the catcher, not from the moment a modal widget appears.
        clock_.start();
    }

    // A copy of what one box showed, taken while the box was still open, because a test reads it
    // only after the box has been dismissed. ok_only is true when the box had exactly one button
    // and that button was Ok.
    struct seen {
        QString title;
        QMessageBox::Icon icon;
        QString text;
        bool ok_only;
    };

    // The texts of the boxes seen since the last call; every one must be an error box.
    QStringList take() {
        // A box with another title, icon or set of buttons is not dropped but turned into a text
        // no test would expect by accident. A warning "The record was saved" comes back as "<not
        // an error box: The record was saved>", which a comparison with the plain message rejects
        // and which a_character_no_font_has_is_a_warning looks for on purpose.
        QStringList texts;
        for (const seen& s : seen_) {
            if (s.title != QLatin1String("Error") || s.icon != QMessageBox::Critical ||
                !s.ok_only) {
                texts << QStringLiteral("<not an error box: %1>").arg(s.text);
            } else {
                texts << s.text;
            }
        }
        // Emptying the list here lets a test call take() after each step and see only the boxes of
        // that step. It also leaves cleanup with just those that nobody collected.
        seen_.clear();
        return texts;
    }
    [[nodiscard]] bool timed_out() const { return timed_out_; }
    // Looks without collecting, so a test can poll until a box has been dismissed and call take()
    // afterwards. Polling with take() itself would throw away the text it is waiting for.
    [[nodiscard]] qsizetype pending() const { return seen_.size(); }

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Everything is read before the click, since the click ends the box's event loop and
            // its owner may destroy it right after.
            seen_.push_back({box->windowTitle(), box->icon(), box->text(),
                             box->buttons().size() == 1 && box->button(QMessageBox::Ok)});
            box->button(QMessageBox::Ok)->click();
        } else if (modal != nullptr && clock_.elapsed() > 10000) {
            // Reached only for a modal widget that is not a QMessageBox, such as a file dialog.
            // Closing it lets the blocked test go on, and the flag makes cleanup fail the run, so
            // the time-out cannot pass as a success.
            modal->close();
            timed_out_ = true;
        }
    }

    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<seen> seen_;
    bool timed_out_ = false;
};

} // namespace

// The private slots are the tests; Qt Test finds them through the meta-object and runs them one by
// one. The ordinary private members above them are helpers, which Qt Test does not call because
// they are not slots.
class form1_test : public QObject {
    Q_OBJECT

private:
    // Replaced for every run, and by a few tests in the middle of a run to see how a second window
    // starts. A control pointer taken before such a replacement dangles after it, so the control
    // has to be looked up again.
    std::unique_ptr<Form1> form;
    // Holds the boxes of the current run only. Its timer is the reason a click that opens an error
    // box returns at all in these tests.
    std::unique_ptr<modal_catcher> boxes;

    // Looks the control up anew on each call, through whatever window form holds at that moment.
    // Names held in a QString are passed as name.toLatin1(): the temporary byte array converts to
    // const char* and lives until the call has returned.
    template <class T = QWidget> T* w(const char* name) {
        return kestrel::testing::control<T>(form.get(), name);
    }
    QLineEdit* box(const char* name) { return w<QLineEdit>(name); }
    QRadioButton* option(const char* name) { return w<QRadioButton>(name); }

    // Brings the control's page forward, as a user would, and clicks it.
    void click(const char* name) { kestrel::testing::click_on_page(form.get(), name); }

    void show_some_results() { kestrel::testing::show_some_results(form.get()); }
    bool results_empty() { return kestrel::testing::results_empty(form.get()); }

    // Which of the seven boxes other than freq are enabled, in a fixed order.
    QString enabled_boxes() {
        // The names are joined in the order of the list, so one string comparison checks which
        // boxes are enabled and also which are not. Category 3 with directivity 2, for example,
        // must give exactly "h_txt h2_txt d_txt Asl_txt".
        QStringList on;
        for (const char* n :
             {"h_txt", "h2_txt", "a_txt", "d_txt", "Obw_txt", "Asl_txt", "Alpha_txt"}) {
            if (box(n)->isEnabled()) {
                on << QString::fromLatin1(n);
            }
        }
        return on.join(' ');
    }
    QString picture(const char* name) { return w<picture_box>(name)->image_location(); }

    // What this process has read so far, by the kernel's count.
    static qint64 bytes_read() {
        // The count covers the whole process, so only the difference between two calls means
        // something. A failure aborts through qFatal because QVERIFY expands to a plain return,
        // which a function with a return value cannot contain.
        const std::optional<long long> read = platform::bytes_read_so_far();
        if (!read) {
            qFatal("the system does not count the bytes read");
        }
        return *read;
    }

    // Of the test's screens (screens.json), the one too small for the window; it opens on the
    // other.
    QScreen* small_screen() {
        // The needed height is computed with the same font and scale that the layout tests use, so
        // it grows with the font of the machine. Only the heights are compared, and the first
        // screen that is strictly lower than the window is taken.
        const QSize designed = layout_scale(layout_font(8.25)).size(784, 562);
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->availableGeometry().height() < designed.height()) {
                return s;
            }
        }
        qFatal("no screen smaller than the window: the test runs with its screens.json");
    }

    // The request of results_request_through_the_window that passes: 28,207.36 W and
    // 141,036.78 W.
    void show_a_case() {
        // Leaves the window with results shown, on the page of the button. The QCOMPARE at the end
        // returns only from this helper when it fails: the calling test is marked as failed but
        // continues with its next line. The expected text has a comma between thousands, so it
        // needs a locale that writes numbers that way.
        kestrel::testing::enter_a_case(form.get());
        click("button1");
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28,207.36"));
    }
    QString verdicts() {
        // With both labels empty the result is " / ", which is what the tests compare with when no
        // verdict may be shown.
        return w<QLabel>("public_verdict")->text() + " / " +
               w<QLabel>("occupational_verdict")->text();
    }
    QString notes() { return w<QPlainTextEdit>("notes_text")->toPlainText(); }
    QPushButton* save_button() { return w<QPushButton>("save_record_button"); }

    // Answers the file dialog with a path, counting how often it was asked.
    struct dialog_stub {
        // The counter and the suggested path are shared between the callback stored in the window
        // and the test, which is why the struct is handed out in a shared_ptr: either side may be
        // dropped first.
        int asked = 0;
        QString suggested;
    };
    std::shared_ptr<dialog_stub> answer_dialog_with(const QString& path, bool replace = false) {
        auto stub = std::make_shared<dialog_stub>();
        // The window's file dialog is a replaceable callable, so no native dialog opens in a test.
        // Each call puts a new callback in place of the last one, and the earlier counter then
        // stops moving. A window built later does not have it and needs its own call. An empty
        // path stands for a cancelled dialog.
        form->choose_record_path = [stub, path, replace](QWidget*, const QString& suggested) {
            ++stub->asked;
            stub->suggested = suggested;
            return Form1::save_target{path, replace};
        };
        return stub;
    }

    // A poppler tool's output for a file.
    static QString poppler(const char* tool, const QStringList& arguments) {
        QProcess p;
        p.start(QString::fromLatin1(tool), arguments);
        // waitForFinished also returns false when the program could not be started, so a missing
        // tool ends the run here. Tests that call this therefore begin with
        // KESTREL_SKIP_WITHOUT_POPPLER.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qFatal("%s failed: %s", tool, p.readAllStandardError().constData());
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void init() {
        // Set before the window is built, and to a number that none of the options uses (their
        // codes run from 1 to 4, with 0 for no choice). If the reset were lost, start_state would
        // find 7 instead of 0.
        decision = {7, 7, 7}; // the window's Load must reset it
        form = std::make_unique<Form1>();
        form->show();
        // The tests send keys to the focused widget, and a window has a focused widget only once
        // it is on the screen and active. The catcher is created after this wait, so the time the
        // window takes to appear does not count towards its deadline.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        boxes = std::make_unique<modal_catcher>();
    }

    void cleanup() {
        // This is the check behind tests that never mention a box: if one appeared without being
        // expected, its text is still in the list and fails the run here. A test that does expect
        // a box has to take it before it ends.
        const QStringList unexpected = boxes->take();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(" | ")));
        QVERIFY(!boxes->timed_out());
        boxes.reset();
        form.reset();
    }

    void start_state() {
        QCOMPARE(form->windowTitle(), QStringLiteral("ITU-T Sendral v. 3.0"));
        QCOMPARE(w<QTabWidget>("tabControl1")->currentIndex(), 0);
        // Zero in all three fields means that nothing has been chosen, which agrees with the loop
        // below: no radio button may be checked at the start.
        QCOMPARE(decision.range, 0);
        QCOMPARE(decision.acc, 0);
        QCOMPARE(decision.dir, 0);
        for (QRadioButton* o : form->findChildren<QRadioButton*>()) {
            QVERIFY2(!o->isChecked(), qPrintable(o->objectName()));
        }
        // isHidden is used instead of isVisible because most pages of the tab widget are not in
        // front. A control on a page in the background is not visible, yet it counts as hidden
        // only if it was hidden itself.
        QVERIFY(box("freq")->isHidden());
        QVERIFY(box("freq")->isEnabled());
        QCOMPARE(enabled_boxes(), QStringLiteral("h_txt"));
        QVERIFY(!w("lblDopisek")->isHidden());
        QVERIFY(w("lbl22")->isHidden());
        QVERIFY(option("dir_3")->isEnabled());
        QVERIFY(w("label3")->isHidden() && w("label4")->isHidden());
        QVERIFY(results_empty());
        QVERIFY(box("textBox1")->isReadOnly() && box("textBox2")->isReadOnly());
        QCOMPARE(picture("pictureBox1"), QString());
        // The accessible name and the label's buddy are what a screen reader has to go by. The
        // buddy must be the same widget object as the box, so the pointers are compared.
        QCOMPARE(w("textBox1")->accessibleName(), QStringLiteral("EIRP threshold, general public"));
        QCOMPARE(w<QLabel>("h_label")->buddy(), w("h_txt"));
    }

    void fixed_size() {
        const QSize size = form->size();
        // Equal minimum and maximum sizes are what fix the window. Qt clamps a resize to the
        // maximum, so the request for 100 pixels more in each direction changes nothing.
        QCOMPARE(form->minimumSize(), size);
        QCOMPARE(form->maximumSize(), size);
        form->resize(size + QSize(100, 100));
        QCOMPARE(form->size(), size);
    }

    // Qt notifies the losing option first, with the new one already checked.
    void option_notification_order() {
        // Each probe writes the option's number, its new state and something about the other side.
        // A bool passed to arg() prints as 1 or 0. Slots run in the order they were connected, and
        // the window connected its own in the constructor, so a probe sees the state after the
        // handler.
        QStringList order;
        connect(option("radioButton2"), &QRadioButton::toggled, this, [&](bool on) {
            order << QStringLiteral("2 %1 (1 checked: %2)")
                         .arg(on)
                         .arg(option("radioButton1")->isChecked());
        });
        connect(option("radioButton1"), &QRadioButton::toggled, this, [&](bool on) {
            order << QStringLiteral("1 %1 range %2").arg(on).arg(decision.range);
        });
        // The first click gives "2 1 (1 checked: 0)". The second checks radioButton1, then
        // unchecks radioButton2, which reports "2 0 (1 checked: 1)", and only then does
        // radioButton1 report "1 1 range 1". A handler that runs on unchecking can therefore
        // already see the new option as checked.
        click("radioButton2");
        click("radioButton1");
        // The probes run after the window's own handlers of the same signal.
        QCOMPARE(order, (QStringList{"2 1 (1 checked: 0)", "2 0 (1 checked: 1)", "1 1 range 1"}));
        QCOMPARE(decision.range, 1);
        click("radioButton1"); // already checked: nothing runs
        QCOMPARE(order.size(), 3);
    }

    // The accessibility handlers uncheck the directivity options; those handlers run
    // nested, read the accessibility code of the moment, and leave their effects behind.
    void unchecking_runs_the_directivity_handler_nested() {
        click("acc4");
        click("dir_2");
        // Values are typed into the beam boxes so that emptying them would be noticed. Category 4
        // with directivity 2 enables all three, which makes them reachable for the keys.
        QTest::keyClicks(box("Obw_txt"), "8");
        QTest::keyClicks(box("Asl_txt"), "-13");
        QTest::keyClicks(box("Alpha_txt"), "6");
        click("acc3");
        QVERIFY(!option("dir_2")->isChecked());
        QCOMPARE(decision.acc, 3);
        // decision.dir is 0 because no directivity is checked any more, but the boxes, the label
        // and the picture below still show what dir_2 left. Choosing directivity 2 directly under
        // category 3 would enable only Asl_txt of the three beam boxes; here all three stay on.
        QCOMPARE(decision.dir, 0);
        // dir_2's handler ran inside acc3's, reading accessibility 4: enabled, nothing emptied.
        QCOMPARE(enabled_boxes(), QStringLiteral("h_txt h2_txt d_txt Obw_txt Asl_txt Alpha_txt"));
        QCOMPARE(box("Asl_txt")->text(), QStringLiteral("-13"));
        QVERIFY(!w("lbl22")->isHidden());
        QCOMPARE(picture("pictureBox1"), QStringLiteral("dir2.bmp"));
    }

    void accessibility_table_data() {
        // The column enabled names only the geometry boxes (h, h2, a, d), since the beam boxes
        // depend on the directivity handlers. The column letters says whether label3 and label4
        // are shown, which happens for category 4 alone, and dir3 whether the third directivity
        // may still be chosen, which category 2 forbids.
        QTest::addColumn<QString>("opt");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("pic");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("letters");
        QTest::addColumn<bool>("dir3");
        QTest::newRow("1") << "acc1" << 1 << "acc1.bmp"
                           << "h_txt" << false << true;
        QTest::newRow("2") << "acc2" << 2 << "acc2.bmp"
                           << "h_txt d_txt" << false << false;
        QTest::newRow("3") << "acc3" << 3 << "acc3.bmp"
                           << "h_txt h2_txt d_txt" << false << true;
        QTest::newRow("4") << "acc4" << 4 << "acc4a.bmp"
                           << "h_txt a_txt" << true << true;
    }

    void accessibility_table() {
        QFETCH(QString, opt);
        QFETCH(int, code);
        QFETCH(QString, pic);
        QFETCH(QString, enabled);
        QFETCH(bool, letters);
        QFETCH(bool, dir3);
        // From another category, with a directivity and typed values in every box.
        const QString from = opt == QLatin1String("acc3") ? "acc4" : "acc3";
        // The starting category must differ from the one under test, because clicking an option
        // that is already checked emits nothing and no handler would run. That is why the row for
        // acc3 starts from acc4 and the other rows from acc3.
        click(from.toLatin1());
        click("dir_2");
        // setText works on disabled boxes too, so all four hold a value whatever the starting
        // category enables. The later check for empty boxes then proves that the handler emptied
        // them.
        for (const char* n : {"h_txt", "h2_txt", "a_txt", "d_txt"}) {
            box(n)->setText(QStringLiteral("5"));
        }
        show_some_results();
        click(opt.toLatin1());
        QCOMPARE(decision.acc, code);
        QCOMPARE(decision.dir, 0);
        QVERIFY(!option("dir_1")->isChecked() && !option("dir_2")->isChecked() &&
                !option("dir_3")->isChecked());
        QCOMPARE(picture("pictureBox2"), pic);
        QStringList geometry;
        // Two rules in one pass: each geometry box must be empty after the change, and those that
        // are enabled are collected for comparison with the row.
        for (const char* n : {"h_txt", "h2_txt", "a_txt", "d_txt"}) {
            QVERIFY2(box(n)->text().isEmpty(), n);
            if (box(n)->isEnabled()) {
                geometry << QString::fromLatin1(n);
            }
        }
        QCOMPARE(geometry.join(' '), enabled);
        QCOMPARE(!w("label3")->isHidden(), letters);
        QCOMPARE(!w("label4")->isHidden(), letters);
        // For category 4 label4 is shown but greyed, so being visible and being enabled are
        // checked separately.
        QVERIFY(!w("label4")->isEnabled());
        QCOMPARE(option("dir_3")->isEnabled(), dir3);
        QCOMPARE(!w("lblDopisek")->isHidden(), !dir3);
        QVERIFY(option("acc2")->isEnabled());
        QVERIFY(results_empty());
    }

    void h_survives_only_the_first_choice_of_category_1() {
        // h_txt is the one value box enabled at the start, so a user can type into it before
        // choosing a category. Going from no category to category 1 keeps the 12, while the next
        // change empties it. The first row of accessibility_table reaches category 1 from category
        // 3 instead and finds the box empty.
        QTest::keyClicks(box("h_txt"), "12");
        click("acc1");
        QCOMPARE(box("h_txt")->text(), QStringLiteral("12"));
        click("acc2");
        QCOMPARE(box("h_txt")->text(), QString());
    }

    void directivity_table_data() {
        QTest::addColumn<QString>("acc");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("enabled");
        // Row names read category/directivity. There is no row 2/3 because category 2 disables
        // dir_3. With a directional choice, categories 1 and 4 enable all three beam boxes while 2
        // and 3 enable only Asl_txt; directivity 1 enables none of them.
        const char* beam = "Obw_txt Asl_txt Alpha_txt";
        QTest::newRow("1/1") << "acc1"
                             << "dir_1"
                             << "h_txt";
        QTest::newRow("1/2") << "acc1"
                             << "dir_2" << QString("h_txt ") + beam;
        QTest::newRow("1/3") << "acc1"
                             << "dir_3" << QString("h_txt ") + beam;
        QTest::newRow("2/1") << "acc2"
                             << "dir_1"
                             << "h_txt d_txt";
        QTest::newRow("2/2") << "acc2"
                             << "dir_2"
                             << "h_txt d_txt Asl_txt";
        QTest::newRow("3/1") << "acc3"
                             << "dir_1"
                             << "h_txt h2_txt d_txt";
        QTest::newRow("3/2") << "acc3"
                             << "dir_2"
                             << "h_txt h2_txt d_txt Asl_txt";
        QTest::newRow("3/3") << "acc3"
                             << "dir_3"
                             << "h_txt h2_txt d_txt Asl_txt";
        QTest::newRow("4/1") << "acc4"
                             << "dir_1"
                             << "h_txt a_txt";
        QTest::newRow("4/2") << "acc4"
                             << "dir_2" << QString("h_txt a_txt ") + beam;
        QTest::newRow("4/3") << "acc4"
                             << "dir_3" << QString("h_txt a_txt ") + beam;
    }

    void directivity_table() {
        QFETCH(QString, acc);
        QFETCH(QString, dir);
        QFETCH(QString, enabled);
        // The category comes first; the other order makes the window show an error box, which
        // directivity_before_accessibility covers.
        click(acc.toLatin1());
        click(dir.toLatin1());
        QCOMPARE(enabled_boxes(), enabled);
        // The label lbl22 appears together with Asl_txt, so it is compared with the state of that
        // box and needs no column of its own.
        QCOMPARE(!w("lbl22")->isHidden(), box("Asl_txt")->isEnabled());
        // The expected code is the last character of the option's name: "dir_3" gives 3.
        QCOMPARE(decision.dir, dir.back().digitValue());
        QCOMPARE(picture("pictureBox1"), dir == QLatin1String("dir_1") ? "dir1.bmp" : "dir2.bmp");
        QCOMPARE(option("acc2")->isEnabled(), dir != QLatin1String("dir_3"));
    }

    void accessibility_2_and_directivity_3_exclude_each_other() {
        click("acc2");
        // The two options lock each other out by being disabled, and a click on a disabled option
        // must leave both the check and the code alone. Moving to category 1 unlocks dir_3, and
        // checking dir_3 then locks acc2, so the same rule is tried from the other side.
        QVERIFY(!option("dir_3")->isEnabled());
        click("dir_3");
        QVERIFY(!option("dir_3")->isChecked());
        QCOMPARE(decision.dir, 0);

        click("acc1");
        click("dir_3");
        QVERIFY(!option("acc2")->isEnabled());
        click("acc2");
        QVERIFY(!option("acc2")->isChecked());
        QCOMPARE(decision.acc, 1);
        // acc1's handler unchecks dir_3, whose handler disables acc2; acc3's enables it again.
        click("acc3");
        QVERIFY(option("acc2")->isEnabled());
        QVERIFY(!option("dir_3")->isChecked());
    }

    void directivity_before_accessibility() {
        click("dir_2");
        // The message is only a reminder: the option stays checked, its code is stored and its
        // picture is shown. The boxes do not follow, since which of them to enable depends on the
        // category.
        QCOMPARE(boxes->take(), QStringList{"First choose accessibility category"});
        QVERIFY(option("dir_2")->isChecked());
        QCOMPARE(decision.dir, 2);
        QCOMPARE(picture("pictureBox1"), QStringLiteral("dir2.bmp"));
        QCOMPARE(enabled_boxes(), QStringLiteral("h_txt"));

        // One click, two messages. Moving from dir_2 to dir_3 toggles both options, the one losing
        // its check as well as the one gaining it, and each time there is still no category.
        click("dir_3");
        QCOMPARE(boxes->take(), (QStringList{"First choose accessibility category",
                                             "First choose accessibility category"}));
        QVERIFY(!option("acc2")->isEnabled());

        // The acc2 exception: category 1 after directivity 3 leaves acc2 disabled, silently.
        click("acc1");
        QVERIFY(!option("acc2")->isEnabled());
        QVERIFY(!option("dir_3")->isChecked());
        // The beam boxes are enabled although no directivity is checked any more. The next
        // directivity choice, dir_1 below, brings the boxes, the picture and acc2 back in line
        // with the options.
        QCOMPARE(enabled_boxes(), QStringLiteral("h_txt Obw_txt Asl_txt Alpha_txt"));
        click("dir_1");
        QVERIFY(option("acc2")->isEnabled());
        QCOMPARE(enabled_boxes(), QStringLiteral("h_txt"));
        QCOMPARE(picture("pictureBox1"), QStringLiteral("dir1.bmp"));
    }

    void option_changes_clear_the_results() {
        // The order matters in two ways. Each click has to be a real change, so an option is never
        // clicked twice in a row, and a category is chosen before the first directivity so that no
        // error box appears. Results are shown anew each time because the previous click cleared
        // them.
        for (const char* name :
             {"radioButton2", "radioButton3", "acc1", "acc4", "dir_1", "dir_2", "dir_3"}) {
            show_some_results();
            click(name);
            QVERIFY2(results_empty(), name);
        }
        show_some_results();
        click("dir_3"); // already checked
        QVERIFY(!results_empty());
    }

    void typing_clears_the_results_data() {
        QTest::addColumn<QString>("name");
        // One row for each of the eight input boxes, freq included, so that a box whose signals
        // were left unconnected fails under its own name.
        for (const char* n :
             {"freq", "h_txt", "h2_txt", "a_txt", "d_txt", "Obw_txt", "Asl_txt", "Alpha_txt"}) {
            QTest::newRow(n) << n;
        }
    }

    void typing_clears_the_results() {
        QFETCH(QString, name);
        // These choices make the boxes of the rows able to take keys: the range brings up freq,
        // and category 4 with directivity 2 enables h, a and the beam boxes. No single category
        // enables h2, d and a together, hence the two lines that enable h2_txt and d_txt by hand.
        click("radioButton2");
        click("acc3");
        click("acc1");
        click("acc4");
        click("dir_2");
        box("h2_txt")->setEnabled(true); // reachable for the test, whatever the category
        box("d_txt")->setEnabled(true);
        QLineEdit* b = box(name.toLatin1());
        // Several of these keys leave the text as it is, for example A, which the filter refuses,
        // or Escape. They must clear the results all the same, so clearing hangs on the key press
        // and not only on a change of the text.
        const std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> clearing{
            {Qt::Key_5, {}},         {Qt::Key_A, {}},
            {Qt::Key_Space, {}},     {Qt::Key_Plus, {}},
            {Qt::Key_Backspace, {}}, {Qt::Key_Return, {}},
            {Qt::Key_Escape, {}},    {Qt::Key_V, Qt::ControlModifier}};
        for (const auto& [key, mods] : clearing) {
            show_some_results();
            QTest::keyClick(b, key, mods);
            QVERIFY2(results_empty(), qPrintable(QKeySequence(key | mods).toString()));
        }
        // These keys, by contrast, must leave the results standing when pressed. Moving the caret
        // about a box is not an edit.
        for (const Qt::Key key :
             {Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
            show_some_results();
            QTest::keyClick(b, key);
            QVERIFY2(!results_empty(), qPrintable(QKeySequence(key).toString()));
        }
        // Edits without a key press: context-menu paste, cut, undo.
        b->setText(QStringLiteral("12"));
        show_some_results();
        QGuiApplication::clipboard()->setText(QStringLiteral("3"));
        b->paste();
        QVERIFY(results_empty());
        show_some_results();
        b->selectAll();
        b->cut();
        QVERIFY(results_empty());
        show_some_results();
        b->undo();
        QVERIFY(results_empty());
    }

    void the_filter_keeps_out_what_is_not_a_number() {
        QLineEdit* h = box("h_txt");
        // The filter judges single characters, not the number as a whole. Of "1a,5 +x." the
        // digits, the comma and the point pass, which leaves "1,5.", a text with two separators
        // that only the request would refuse.
        QTest::keyClicks(h, "1a,5 +x.");
        QCOMPARE(h->text(), QStringLiteral("1,5."));
        QTest::keyClick(h, Qt::Key_Backspace);
        QCOMPARE(h->text(), QStringLiteral("1,5"));
        QTest::keyClick(h, Qt::Key_Return);
        QTest::keyClick(h, Qt::Key_Escape);
        QCOMPARE(h->text(), QStringLiteral("1,5"));
        QTest::keyClicks(h, "-");
        const char32_t antenna = 0x1F4E1; // beyond the 16-bit range
        // The event is built by hand because the character does not fit one 16-bit unit: its key
        // code is above 0xFFFF and its text is two QChars long. A filter that looked at a
        // truncated code could take it for another character.
        QKeyEvent wide(QEvent::KeyPress, static_cast<int>(antenna), Qt::NoModifier,
                       QString::fromUcs4(&antenna, 1));
        QApplication::sendEvent(h, &wide);
        QCOMPARE(h->text(), QStringLiteral("1,5"));
        // A paste is refused as a whole: not even the 9 of "9x" gets in. Both keyboard shortcuts
        // for pasting are tried, since a box that blocked only Ctrl+V would still let text in
        // through Shift+Insert.
        QGuiApplication::clipboard()->setText(QStringLiteral("9x"));
        QTest::keyClick(h, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(h, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(h->text(), QStringLiteral("1,5"));
        // Home and Delete get through the filter and act as usual: the caret goes before the 1,
        // and deleting it leaves ",5".
        QTest::keyClick(h, Qt::Key_Home);
        QTest::keyClick(h, Qt::Key_Delete);
        QCOMPARE(h->text(), QStringLiteral(",5"));

        click("acc1");
        click("dir_2");
        // Asl_txt also accepts a minus, and at any position, so "--3-" stays as typed. Whether the
        // text is a number is not the filter's concern.
        QTest::keyClicks(box("Asl_txt"), "--3-");
        QCOMPARE(box("Asl_txt")->text(), QStringLiteral("--3-"));
    }

    void tab_moves_the_focus() {
        // Besides choosing a category with two further boxes, this click brings the page forward;
        // a box on a page in the background could not hold the focus.
        click("acc3");
        box("h_txt")->setFocus();
        QTest::keyClick(box("h_txt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("h2_txt"));
        QTest::keyClick(box("h2_txt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w("d_txt")); // a_txt is disabled
    }

    // Keyboard only: Tab into a page's options (one focus stop), arrows to choose,
    // Tab on to the boxes, Ctrl+Tab to the next page and its first control, Space on the
    // button.
    void keyboard_only_use() {
        // Keys go to whatever has the focus at that moment, as they would for a user, so every
        // step depends on the one before. A wrong stop shows up at the next comparison of names
        // instead of being hidden by addressing a widget directly.
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        const auto focus = [] { return QApplication::focusWidget()->objectName(); };
        QVERIFY(qobject_cast<QTabBar*>(QApplication::focusWidget()) != nullptr);
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("radioButton1"));
        key(Qt::Key_Down); // nothing checked yet: the focus moves, Space checks
        QCOMPARE(focus(), QStringLiteral("radioButton2"));
        key(Qt::Key_Space);
        QCOMPARE(decision.range, 2);
        key(Qt::Key_Down); // from a checked option the arrows move the check
        QCOMPARE(decision.range, 3);
        key(Qt::Key_Up);
        QCOMPARE(decision.range, 2);
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("freq"));
        QTest::keyClicks(QApplication::focusWidget(), "900");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus(), QStringLiteral("radioButton2")); // the checked option of the group

        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w<QTabWidget>("tabControl1")->currentIndex(), 1);
        QCOMPARE(focus(), QStringLiteral("acc1"));
        key(Qt::Key_Space);
        QCOMPARE(decision.acc, 1);
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("h_txt"));
        QTest::keyClicks(QApplication::focusWidget(), "12");

        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focus(), QStringLiteral("dir_1"));
        key(Qt::Key_Space);
        QCOMPARE(decision.dir, 1);

        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focus(), QStringLiteral("button1"));
        key(Qt::Key_Space);
        // Computed from what the keys alone put in: range 2, 900 in freq, category 1, 12 in h_txt
        // and directivity 1. The read-only result boxes are still focus stops, so the values can
        // be reached and copied without a mouse.
        QCOMPARE(box("textBox1")->text(), QStringLiteral("5,654.87"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("textBox1"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("textBox2"));
    }

    // Where the window is too large for the screen it scrolls, with every control in reach;
    // back where it fits, it is as designed, to the pixel.
    void a_small_screen_keeps_every_control_in_reach_data() {
        QTest::addColumn<bool>("opened_there");
        QTest::newRow("moved onto it") << false;
        QTest::newRow("opened on it") << true;
    }

    void a_small_screen_keeps_every_control_in_reach() {
        QFETCH(bool, opened_there);
        QScreen* const small = small_screen();
        QScreen* const large = form->screen();
        const QRect room = small->availableGeometry();
        // Takes one picture of every page and goes back to the first, so that calling it leaves
        // the window where it was. The first set is taken before the window moves and serves as
        // the reference for the round trip at the end.
        const auto pages = [this] {
            QList<QImage> shots;
            auto* tabs = w<QTabWidget>("tabControl1");
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                shots << form->grab().toImage();
            }
            tabs->setCurrentIndex(0);
            return shots;
        };
        const QList<QImage> designed = pages();
        const QSize designed_size = form->size();
        if (opened_there) {
            form = std::make_unique<Form1>();
            // The screen and the position are set before show(), so the window has to fit itself
            // to the small screen while opening, not in reaction to a later move.
            form->setScreen(small);
            form->move(room.topLeft());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        } else {
            form->move(room.topLeft());
        }
        // A change of screen and the resize that follows arrive through the event loop, so these
        // checks poll until they hold instead of looking once. The frame is included because title
        // bar and borders need room on the screen as well.
        QTRY_COMPARE(form->screen(), small);
        QTRY_VERIFY(form->frameGeometry().width() <= room.width() &&
                    form->frameGeometry().height() <= room.height());
        auto* scroll = form->findChild<QScrollArea*>();
        QVERIFY(scroll != nullptr);
        // The scroll area must fill the whole window; it is present only while the window does not
        // fit, as the check for nullptr further down shows.
        QCOMPARE(scroll->geometry(), form->rect());
        QWidget* const view = scroll->viewport();

        // By keys, as in keyboard_only_use: each control that takes the focus comes into view.
        const auto in_view = [&](QWidget* c) {
            // The control's corner is converted to the coordinates of the viewport, the visible
            // part of the scroll area. A control scrolled out of sight gets a position outside the
            // viewport's rectangle, and contains() demands that all of it is inside.
            const QRect r(c->mapTo(view, QPoint()), c->size());
            return view->rect().contains(r);
        };
        w<QTabWidget>("tabControl1")->tabBar()->setFocus();
        // One token is one key press, and the expected list below has one name for each. Space
        // keeps the focus where it is, so "Down Space" yields the same name twice, as in
        // "radioButton2 radioButton2". The last three Shift+Tabs walk back from textBox2 to the
        // tab strip.
        const QString tour =
            "Tab Down Space Tab Ctrl+Tab Down Down Down Space Tab Tab Ctrl+Tab "
            "Down Space Tab Tab Tab Ctrl+Tab Tab Tab Shift+Tab Shift+Tab Shift+Tab";
        QStringList visited;
        for (const QString& k : tour.split(' ')) {
            const QKeyCombination pressed = QKeySequence(k)[0];
            QTest::keyClick(QApplication::focusWidget(), pressed.key(),
                            pressed.keyboardModifiers());
            QWidget* f = QApplication::focusWidget();
            visited << f->objectName();
            QVERIFY2(in_view(f), qPrintable(visited.join(' ')));
        }
        QCOMPARE(visited.join(' '),
                 QStringLiteral("radioButton1 radioButton2 radioButton2 freq acc1 acc2 acc3 acc4 "
                                "acc4 h_txt a_txt dir_1 dir_2 dir_2 Obw_txt Asl_txt Alpha_txt "
                                "button1 textBox1 textBox2 textBox1 button1 qt_tabwidget_tabbar"));

        // By scrolling: every control of every page can be brought wholly into view, or as far
        // as the view's size allows.
        const auto place = [](QScrollBar* bar, int start, int length, int room) {
            // With a view of 400, a control at 500 that is 100 long gives 500 - 150 = 350, so it
            // appears from 150 to 250. One longer than the view is aligned at its start instead.
            // The scroll bar limits the value to its own range, so a control near an edge of the
            // page is visible but not centred.
            bar->setValue(length <= room ? start - (room - length) / 2 : start); // centred
        };
        auto* tabs = w<QTabWidget>("tabControl1");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QList<QWidget*> controls = tabs->widget(i)->findChildren<QWidget*>();
            controls << tabs->tabBar();
            for (QWidget* c : controls) {
                // Leaves out controls that are hidden themselves, such as freq while no range is
                // chosen. The page was made current just above, so the remaining ones count as
                // visible.
                if (!c->isVisibleTo(form.get())) {
                    continue;
                }
                // Positions are taken relative to the scrolled content, which does not change as
                // the bars move, whereas the check below uses the viewport. Mixing the two would
                // make the result depend on where the previous control left the bars.
                const QRect r(c->mapTo(scroll->widget(), QPoint()), c->size());
                place(scroll->horizontalScrollBar(), r.left(), r.width(), view->width());
                place(scroll->verticalScrollBar(), r.top(), r.height(), view->height());
                const QRect shown = QRect(c->mapTo(view, QPoint()), c->size()) & view->rect();
                // The visible part must be as large as the control, or as the view where the
                // control is larger: one 680 wide in a view 500 wide has to show 500.
                QVERIFY2(shown.size() == c->size().boundedTo(view->size()),
                         qPrintable(c->objectName()));
            }
        }

        // A window opened on the small screen has no earlier state to return to, so only the row
        // that moved the window goes on to the way back.
        if (opened_there) {
            return;
        }
        form->move(large->availableGeometry().topLeft());
        QTRY_COMPARE(form->screen(), large);
        QTRY_COMPARE(form->size(), designed_size);
        QVERIFY(form->findChild<QScrollArea*>() == nullptr);
        // In scrolling mode the tab widget sits inside the scroll area, so it has to be given back
        // to the window before that area goes away. The size, the missing scroll area and this
        // parent together show that nothing of the scrolling mode remains.
        QCOMPARE(w("tabControl1")->parentWidget(), form.get());
        // A fresh window makes the round trip, to be drawn in the state of the first pictures.
        form = std::make_unique<Form1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->move(room.topLeft());
        QTRY_VERIFY(form->findChild<QScrollArea*>() != nullptr);
        form->move(large->availableGeometry().topLeft());
        QTRY_VERIFY(form->findChild<QScrollArea*>() == nullptr);
        QCOMPARE(pages(), designed);
    }

    // An option checked without taking the focus: from code, or by a handler that moves the
    // check away from the option the user checked. Tab and Shift+Tab into the group must land
    // on it, so that Space there keeps the choice.
    void tab_into_a_group_lands_on_its_checked_option_data() {
        // In user_checks an empty text means that only code makes a choice; otherwise the user
        // first checks that option and the check is then moved to then_checked. The column from
        // names the control that has the focus before the last Tab, on the far side of the group
        // for the backward rows.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("user_checks");
        QTest::addColumn<QString>("then_checked");
        QTest::addColumn<QString>("from"); // empty: the tab strip
        QTest::addColumn<bool>("backwards");
        QTest::newRow("range from code, Tab") << 0 << ""
                                              << "radioButton3"
                                              << "" << false;
        QTest::newRow("range from code, Shift+Tab") << 0 << ""
                                                    << "radioButton2"
                                                    << "freq" << true;
        QTest::newRow("category moved by a handler, Tab") << 1 << "acc1"
                                                          << "acc4"
                                                          << "" << false;
        QTest::newRow("category moved by a handler, Shift+Tab") << 1 << "acc2"
                                                                << "acc3"
                                                                << "h_txt" << true;
        QTest::newRow("directivity from code, Tab") << 2 << ""
                                                    << "dir_3"
                                                    << "" << false;
        QTest::newRow("directivity moved by a handler, Shift+Tab") << 2 << "dir_3"
                                                                   << "dir_2"
                                                                   << "Obw_txt" << true;
    }

    void tab_into_a_group_lands_on_its_checked_option() {
        QFETCH(int, page);
        QFETCH(QString, user_checks);
        QFETCH(QString, then_checked);
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        auto* tabs = w<QTabWidget>("tabControl1");
        // Done for every row, although only the directivity page needs it: without a category,
        // checking a directivity would open an error box.
        option("acc1")->setChecked(true); // a directivity follows an accessibility choice
        tabs->setCurrentIndex(page);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab); // the group has had the focus
        if (!user_checks.isEmpty()) {
            option(user_checks.toLatin1())->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Space);
            QVERIFY(option(user_checks.toLatin1())->isChecked());
            QRadioButton* checked = option(user_checks.toLatin1());
            // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is
            // switched off for a moment. The focus stays on the option the user had chosen, which
            // is the situation under test: focus history and check now disagree.
            checked->setAutoExclusive(false);
            checked->setChecked(false);
            checked->setAutoExclusive(true);
        }
        option(then_checked.toLatin1())->setChecked(true);
        QWidget* start =
            from.isEmpty() ? static_cast<QWidget*>(tabs->tabBar()) : w(from.toLatin1());
        start->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), then_checked);
        // Space acts on the focused option. Had Tab landed on a neighbour, this key would silently
        // have changed the user's choice.
        key(Qt::Key_Space);
        QVERIFY(option(then_checked.toLatin1())->isChecked());
    }

    // With nothing checked the group is entered at its first option, from either side and
    // wherever the arrows last left the focus.
    void tab_into_a_group_with_nothing_checked_lands_on_its_first_option() {
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        const auto focus = [] { return QApplication::focusWidget()->objectName(); };
        key(Qt::Key_Tab, Qt::ShiftModifier); // from the tab strip, back round to the options
        QCOMPARE(focus(), QStringLiteral("radioButton1"));
        // With nothing checked the arrows move only the focus, so after two of them it is on
        // radioButton3 while decision.range is still 0. Leaving and coming back must then land on
        // radioButton1, not on the place the arrows reached. Both directions end at the tab strip
        // because freq is hidden until a range needs it.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("radioButton3"));
        QCOMPARE(decision.range, 0);
        key(Qt::Key_Tab);
        QVERIFY(qobject_cast<QTabBar*>(QApplication::focusWidget()) != nullptr);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus(), QStringLiteral("radioButton1"));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(qobject_cast<QTabBar*>(QApplication::focusWidget()) != nullptr);
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("radioButton1"));
    }

    // Return and keypad Enter press the focused button as Space does: down on the press, one
    // click on the release, however long the key is held.
    void enter_presses_the_focused_button_data() {
        // Keys and modifiers are stored as plain int and converted back where the event is built.
        // The column repeats is the number of auto-repeat pairs sent between the press and the
        // final release.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("repeats");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
        QTest::newRow("Return held") << int(Qt::Key_Return) << int(Qt::NoModifier) << 3;
        QTest::newRow("keypad Enter held") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 3;
    }

    void enter_presses_the_focused_button() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, repeats);
        auto* button = w<QPushButton>("button1");
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(button, &QPushButton::clicked);
        // Press and release are sent separately because QTest::keyClick does both at once: the
        // button's state in between could not be seen, and there would be no way to mark an event
        // as an auto-repeat.
        const auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, key, Qt::KeyboardModifiers(mods), QString(), repeat);
            QApplication::sendEvent(button, &e);
        };
        send(QEvent::KeyPress, false);
        QVERIFY(button->isDown());
        // A held key arrives as pairs of release and press, both flagged as repeats. A button that
        // took such a release for the real one would click three times here; the count has to stay
        // 0 until the unflagged release.
        for (int i = 0; i < repeats; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        QCOMPARE(clicks.count(), 0);
        send(QEvent::KeyRelease, false);
        QCOMPARE(clicks.count(), 1);
        // The number of messages confirms the number of requests: nothing has been entered, so one
        // request complains exactly five times, and a second one would double the list.
        QCOMPARE(boxes->take(), // one request
                 (QStringList{"Insert frequency value", "Insert h value", "Choose frequency range",
                              "Choose accessibility category", "Choose directivity category"}));
    }

    void enter_elsewhere_requests_nothing() {
        QSignalSpy clicks(w<QPushButton>("button1"), &QPushButton::clicked);
        auto* tabs = w<QTabWidget>("tabControl1");
        for (QWidget* target :
             QList<QWidget*>{tabs->tabBar(), w("radioButton1"), w("acc1"), w("h_txt"), w("dir_1"),
                             w("textBox1"), w("textBox2")}) {
            // A widget can take the focus only when its page is in front, so the page that
            // contains it is selected first. The tab strip belongs to no page, and for it the loop
            // changes nothing.
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(target)) {
                    tabs->setCurrentIndex(i);
                }
            }
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        }
        QCOMPARE(clicks.count(), 0);
    }

    void results_request_through_the_window() {
        click("radioButton2");
        click("acc3");
        click("dir_2");
        QTest::keyClicks(box("h_txt"), "12");
        QTest::keyClicks(box("d_txt"), "25");
        QTest::keyClicks(box("Asl_txt"), "13");
        click("button1");
        // The request collects its complaints instead of stopping at the first, and it asks only
        // for what the current choices need: h' is missed because category 3 uses it, while a and
        // the other beam values are not mentioned.
        QCOMPARE(boxes->take(), (QStringList{"Insert frequency value", "Insert h' value"}));
        // The 13 has already become -13 although the request failed, so the change of sign is
        // written back to the box before the inputs are complete. The later requests start from
        // the negative value and leave it as it is.
        QCOMPARE(box("Asl_txt")->text(), QStringLiteral("-13")); // the sign step shows
        QVERIFY(results_empty());

        QTest::keyClicks(box("freq"), "900");
        QTest::keyClicks(box("h2_txt"), "7");
        click("button1");
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28,207.36"));
        QCOMPARE(box("textBox2")->text(), QStringLiteral("141,036.78"));

        // Shown in the user's locale, read at the time of the request.
        const QByteArray saved = qgetenv("LC_ALL");
        // Only the separators change places, 28,207.36 becoming 28.207,36, and no new window is
        // needed for it. The variable is put back before the comparison, since a failing
        // comparison leaves the test at once.
        qputenv("LC_ALL", "de_DE.UTF-8");
        click("button1");
        qputenv("LC_ALL", saved);
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28.207,36"));

        // A failing request leaves the results as they were.
        box("h_txt")->setText(QStringLiteral("1.2.3"));
        click("button1");
        QCOMPARE(boxes->take(), QStringList{"Insert h value (\"1.2.3\" is not a number)"});
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28.207,36"));
    }

    // A result wider than its box is shown from its first digit, not scrolled to its end.
    void long_results_show_their_leading_digits() {
        click("radioButton1");
        click("acc1");
        click("dir_1");
        QTest::keyClicks(box("h_txt"), "100000000");
        click("button1");
        // The two texts have 18 and 19 digits plus separators, far more than the boxes can show.
        // The check of the text width below confirms this, since with a text that fits the
        // remaining checks would prove nothing.
        const QString expected[] = {"251,327,402,234,087,000", "1,256,637,011,170,440,000"};
        int i = 0;
        for (QLineEdit* b : {box("textBox1"), box("textBox2")}) {
            QCOMPARE(b->text(), expected[i++]);
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) > b->width()); // it overflows
            b->grab(); // lays the text out as drawn
            // Asks which character is drawn at the left edge, halfway down the box. Index 0 means
            // that the text begins with its first digit; scrolled to its end, the box would show a
            // number that looks plausible but is far too small. The tooltip carries the whole
            // number.
            QCOMPARE(b->cursorPositionAt(QPoint(0, b->height() / 2)), 0); // at the left edge
            QCOMPARE(b->toolTip(), b->text());
        }
        click("radioButton2"); // clears the results
        QCOMPARE(box("textBox1")->toolTip(), QString());
        QCOMPARE(box("textBox2")->toolTip(), QString());
    }

    void request_at_start() {
        click("button1");
        // The order of the messages is part of the expectation: values first, then the choices.
        // Only frequency and h are missed among the values, because without options there is
        // nothing yet that calls for the others.
        QCOMPARE(boxes->take(),
                 (QStringList{"Insert frequency value", "Insert h value", "Choose frequency range",
                              "Choose accessibility category", "Choose directivity category"}));
        QVERIFY(results_empty());
    }

    void missing_and_corrupt_pictures() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pictures = QDir::currentPath();
        QFile real(pictures + "/acc3.bmp");
        QVERIFY(real.open(QIODevice::ReadOnly));
        const QByteArray bytes = real.readAll();
        // Writes into the temporary folder under the names the window uses for its own pictures.
        // The names are relative, so changing the current directory is enough to make the window
        // read these files.
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write("acc2.bmp", "not a picture at all");
        write("acc3.bmp", bytes.left(bytes.size() / 2)); // truncated: header intact
        // The counterpart to the bad files: a whole picture under another category's name. It
        // shows that the folder is really being read and that the error symbol in the other cases
        // comes from the content.
        write("acc4a.bmp", bytes);
        QVERIFY(QDir::setCurrent(dir.path()));
        // last_drawn() tells what was painted, so the window has to be painted first. grab()
        // forces that at once instead of waiting for a paint event.
        const auto drawn = [&](const char* opt) {
            click(opt);
            form->grab();
            return w<picture_box>("pictureBox2")->last_drawn();
        };
        const auto acc1 = drawn("acc1"); // missing
        const auto acc2 = drawn("acc2");
        const auto acc3 = drawn("acc3");
        const auto acc4 = drawn("acc4");
        // Restored before the first comparison: a failing one leaves the function immediately, and
        // the tests that follow would then look for their pictures in a folder that has been
        // deleted.
        QVERIFY(QDir::setCurrent(pictures));
        QCOMPARE(acc1, picture_box::shown::error_symbol);
        QCOMPARE(acc2, picture_box::shown::error_symbol);
        QCOMPARE(acc3, picture_box::shown::error_symbol);
        QCOMPARE(acc4, picture_box::shown::picture);
        QCOMPARE(w<picture_box>("pictureBox3")->last_drawn(),
                 picture_box::shown::picture); // compiled in
    }

    // Names that are not regular files, and files too large for any real picture, are
    // refused without being read. A reader that does not return ends the run: a FIFO blocks
    // its open for ever, and /dev/zero grows the memory without end.
    void only_regular_picture_files_within_the_cap_are_read_data() {
        // The column shown says whether reading the name must give a picture. The last two rows
        // guard against too strict a check: a file just within the cap and a link to an ordinary
        // picture have to be accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("FIFO") << "fifo.bmp" << false;
        QTest::newRow("link to /dev/zero") << "zero.bmp" << false;
        QTest::newRow("directory") << "directory.bmp" << false;
        QTest::newRow("600 MB of junk") << "junk.bmp" << false;
        QTest::newRow("picture over the cap") << "huge.bmp" << false;
        QTest::newRow("picture within the cap") << "cap.bmp" << true;
        QTest::newRow("link to a picture") << "link.bmp" << true;
    }

    void only_regular_picture_files_within_the_cap_are_read() {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto path = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
        // Without FIFOs there are no device links either (Windows), nor links QFile makes
        // as such: those rows do not apply.
        if (!platform::make_named_pipe(path("fifo.bmp").toStdString())) {
            if (name == "fifo.bmp" || name == "zero.bmp" || name == "link.bmp") {
                QSKIP("no named pipes, device files or links on this system");
            }
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("zero.bmp")));
            // The target is given as a full path because a relative link is resolved from the
            // folder it lies in, here the temporary one, where there is no such picture.
            QVERIFY(QFile::link(QDir::current().filePath(QStringLiteral("acc1.bmp")),
                                path("link.bmp")));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("directory.bmp")));
        // Sparse: they take no room on the disk, and a reader that reads them whole is slow.
        const auto sparse = [&](const char* n, qint64 size, const QByteArray& head) {
            // Only the head is written; resize() then extends the file, and the rest reads as
            // zeros.
            QFile f(path(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(head), head.size());
            QVERIFY(f.resize(size));
        };
        sparse("junk.bmp", 600LL << 20, "not a picture");
        // A black 24-bit picture whose pixels fill the file to a given size.
        const auto picture = [&](const char* n, qint64 size) {
            // 4096 pixels of 3 bytes make a row of 12,288 bytes. That is a multiple of 4, so the
            // BMP format adds no padding to the rows and the sizes below come out exactly.
            const qint64 stride = 4096 * 3;
            // Integer division keeps only the rows that fit whole behind the 54 bytes of headers,
            // so the file ends up at most as large as the size asked for.
            const qint64 rows = (size - 54) / stride;
            QByteArray head(54, '\0');
            // BMP stores numbers with the lowest byte first. For 4096, which is 0x1000, and four
            // bytes this writes 00 10 00 00.
            const auto put = [&](int at, quint32 v, int bytes) {
                for (int i = 0; i < bytes; ++i) {
                    head[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
                }
            };
            head[0] = 'B';
            head[1] = 'M';
            // The headers have to be consistent for the picture within the cap to be decoded:
            // total size, start of the pixels at 54, length 40 of the second header, width,
            // height, one plane and 24 bits per pixel. Fields not set stay zero, and so do the
            // pixels, which makes them black.
            put(2, static_cast<quint32>(54 + rows * stride), 4);
            put(10, 54, 4);
            put(14, 40, 4);
            put(18, 4096, 4);
            put(22, static_cast<quint32>(rows), 4);
            put(26, 1, 2);
            put(28, 24, 2);
            sparse(n, 54 + rows * stride, head);
        };
        // Asking for one row more than the cap gives exactly one row more than cap.bmp. That row
        // no longer fitted under the cap, so this file is sure to be over it, whatever the
        // rounding did, and by no more than one row.
        picture("huge.bmp", picture_size_cap + 4096 * 3);
        picture("cap.bmp", picture_size_cap);

        const qint64 before = bytes_read();
        // Read on another thread so that a reader that blocks can be noticed. After 20 seconds the
        // only way out is to abort: the future returned by std::async waits for its thread in the
        // destructor, so leaving the function normally would hang as well.
        auto reading = std::async(std::launch::async,
                                  [&] { return read_picture_file(path(name.toLatin1())); });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            qFatal("reading %s did not return", qPrintable(name));
        }
        QCOMPARE(!reading.get().isNull(), shown);
        if (!shown) {
            // The bound is not zero because the count is for the whole process, and something else
            // may read a little meanwhile. It is still far below the 600 MB of the junk file, so
            // reading the content cannot go unnoticed.
            QCOMPARE_LT(bytes_read() - before, 65536); // refused unread
            // The window shows the error symbol for it, as for any unreadable picture.
            QVERIFY(QFile::rename(path(name.toLatin1()), path("acc2.bmp")));
            const QString pictures = QDir::currentPath();
            QVERIFY(QDir::setCurrent(dir.path()));
            click("acc2");
            form->grab();
            QVERIFY(QDir::setCurrent(pictures));
            QCOMPARE(w<picture_box>("pictureBox2")->last_drawn(), picture_box::shown::error_symbol);
        }
    }

    void pages_switch_without_changing_anything() {
        click("radioButton2");
        QTest::keyClicks(box("freq"), "900");
        auto* tabs = w<QTabWidget>("tabControl1");
        // The sequence goes forwards and backwards, visits each of the four pages and ends on the
        // first, where freq is.
        for (const int i : {3, 1, 0, 2, 3, 0}) {
            tabs->setCurrentIndex(i);
        }
        QCOMPARE(box("freq")->text(), QStringLiteral("900"));
        QCOMPARE(decision.range, 2);
        // Going to another range and back must also keep the typed frequency; that range change is
        // the user's own, unlike the page switches before it.
        click("radioButton1");
        click("radioButton2");
        QCOMPARE(box("freq")->text(), QStringLiteral("900"));
    }

    // The group stands in the free area under the old controls, which keep their places.
    void the_record_group_sits_below_the_old_controls() {
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        // Positions below are in design units and go through the same scaling as the window's, so
        // the test holds for other font sizes too.
        const layout_scale s(layout_font(8.25));
        const auto at = [&](const char* name, int x, int y, int width) {
            const QRect r = w(name)->geometry();
            const QRect want = s.rect(x, y, width, 0);
            return r.topLeft() == want.topLeft() && (width < 0 || r.width() == want.width());
        };
        QVERIFY(at("button1", 325, 257, 121));
        QVERIFY(at("textBox1", 183, 182, 150));
        QVERIFY(at("textBox2", 411, 185, 150));
        QVERIFY(at("label17", 345, 88, 82));
        // The height is the scaled 30 or what the button's text needs at least, whichever is
        // larger, so the caption is not cut off with a tall font.
        QCOMPARE(w("button1")->height(),
                 std::max(s.size(0, 30).height(), w("button1")->minimumSizeHint().height()));
        QCOMPARE(w("label5")->geometry().right(), w("textBox1")->geometry().right());
        QCOMPARE(w("label6")->geometry().right(), w("textBox2")->geometry().right());
        // QRect::right() is the last column inside the rectangle, hence the + 1. At a scale of
        // one, textBox1 starts at 183 and is 150 wide: right() is 332, the first free column is
        // 333, and the unit label starts 6 further on, at 339.
        QCOMPARE(w("label18")->x(), w("textBox1")->geometry().right() + 1 + s.size(6, 0).width());
        QCOMPARE(w("label19")->x(), w("textBox2")->geometry().right() + 1 + s.size(6, 0).width());
        for (const char* n : {"label5", "label6"}) {
            QCOMPARE(w(n)->y(), s.point(0, 153).y());
        }
        for (const char* n : {"label18", "label19"}) {
            QCOMPARE(w(n)->y(), s.point(0, 188).y());
        }

        auto* group = w<QGroupBox>("record_group");
        QCOMPARE(group->title(), QStringLiteral("Assessment record"));
        QCOMPARE(group->geometry(), s.rect(46, 300, 680, 231));
        QVERIFY(w("Result")->rect().contains(group->geometry()));
        for (const char* old : {"label19", "label18", "label17", "textBox2", "textBox1", "label6",
                                "label5", "button1"}) {
            QVERIFY2(!group->geometry().intersects(w(old)->geometry()), old);
            // All these controls must have the same parent as the group. Their geometries then use
            // the same coordinates, which is what gives the intersection test above its meaning.
            QVERIFY2(w(old)->parentWidget() == w("Result"), old);
        }
        // Inside the group, inside its frame, and none over another.
        const QList<QWidget*> inside = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // A control added to the group or removed from it changes this count, a reminder to look
        // at the positions and the tab order as well. The loop then compares each pair, so no
        // control can cover another unnoticed.
        QCOMPARE(inside.size(), 17);
        for (QWidget* c : inside) {
            QVERIFY2(group->contentsRect().contains(c->geometry()), qPrintable(c->objectName()));
            for (QWidget* other : inside) {
                QVERIFY2(c == other || !c->geometry().intersects(other->geometry()),
                         qPrintable(c->objectName() + " " + other->objectName()));
            }
        }
        // The EIRP box is of the filtering type and the site box is not, since a site name may
        // hold any character.
        QVERIFY(qobject_cast<numeric_box*>(w("eirp_txt")) != nullptr);
        QVERIFY(qobject_cast<numeric_box*>(w("site_txt")) == nullptr);
        QCOMPARE(w<QComboBox>("eirp_unit_choice")->currentText(), QStringLiteral("W"));
        QCOMPARE(w<QLabel>("site_label")->buddy(), w("site_txt"));
        QCOMPARE(w<QLabel>("eirp_label")->buddy(), w("eirp_txt"));
        QCOMPARE(save_button()->text(), QStringLiteral("Save record\u2026"));
        QVERIFY(!save_button()->isEnabled());
        QCOMPARE(verdicts(), QStringLiteral(" / "));
        QCOMPARE(notes(), QString());
    }

    // The old controls in their order, then the group's.
    void the_record_group_comes_last_in_the_tab_order() {
        // clang-format off
        const QStringList order{
            "radioButton1", "radioButton2", "radioButton3", "freq",
            "acc1", "acc2", "acc3", "acc4", "h_txt", "h2_txt", "a_txt", "d_txt",
            "dir_1", "dir_2", "dir_3", "Obw_txt", "Asl_txt", "Alpha_txt",
            "button1", "textBox1", "textBox2", "site_txt", "eirp_txt", "eirp_unit_choice",
            "assessor_txt", "organisation_txt", "notes_text", "save_record_button"};
        // clang-format on
        QStringList chain;
        QWidget* const start = w("radioButton1");
        QWidget* c = start;
        do { // the chain is a ring
            // The chain also runs through labels, containers and controls that are hidden or
            // disabled, so only the names in the list are kept. That is why freq is found here
            // although it is hidden at the start.
            if (order.contains(c->objectName())) {
                chain << c->objectName();
            }
            c = c->nextInFocusChain();
        } while (c != start);
        QCOMPARE(chain, order);

        // By keys, on the Result page: the save button only once there is something to save.
        const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        const auto focus = [] { return QApplication::focusWidget()->objectName(); };
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        w("textBox2")->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // Four steps without results, then the whole group with results. In the second walk the
        // save button is enabled and is reached as the last stop after the notes.
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            visited << focus();
        }
        QCOMPARE(visited.join(' '),
                 QStringLiteral("site_txt eirp_txt eirp_unit_choice assessor_txt"));
        show_a_case();
        w("eirp_txt")->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("eirp_unit_choice"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("assessor_txt"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("organisation_txt"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("notes_text"));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("save_record_button"));
    }

    // Typed into with results shown, the new boxes clear nothing; a request does not read them.
    void the_site_and_eirp_boxes_clear_nothing_and_the_request_ignores_them() {
        w<QTabWidget>("tabControl1")->setCurrentIndex(3);
        // Both boxes are filled before a request that is bound to fail. The five messages are the
        // same as for an untouched window, so neither box is asked for or complained about.
        QTest::keyClicks(box("site_txt"), "Mast 7/b");
        QTest::keyClicks(box("eirp_txt"), "12");
        click("button1");
        QCOMPARE(boxes->take(),
                 (QStringList{"Insert frequency value", "Insert h value", "Choose frequency range",
                              "Choose accessibility category", "Choose directivity category"}));
        QVERIFY(results_empty());

        show_a_case();
        for (const char* name : {"site_txt", "eirp_txt"}) {
            QLineEdit* b = box(name);
            // The same keys that clear the results when pressed in an input box of the
            // calculation, tried here with the opposite expectation. The results are shown once
            // for both boxes, so nothing in the whole loop may clear them.
            for (const auto& [key, mods] :
                 std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                     {Qt::Key_5, {}},
                     {Qt::Key_A, {}},
                     {Qt::Key_Space, {}},
                     {Qt::Key_Backspace, {}},
                     {Qt::Key_Return, {}},
                     {Qt::Key_Escape, {}},
                     {Qt::Key_V, Qt::ControlModifier}}) {
                QTest::keyClick(b, key, mods);
                QVERIFY2(!results_empty(), name);
            }
            QGuiApplication::clipboard()->setText(QStringLiteral("3"));
            b->paste();
            b->undo();
            QVERIFY2(!results_empty(), name);
            QVERIFY2(save_button()->isEnabled(), name);
        }
        // The request with both boxes filled shows what it showed without them.
        box("site_txt")->setText(QStringLiteral("1.2.3"));
        box("eirp_txt")->setText(QStringLiteral("x"));
        click("button1");
        QCOMPARE(box("textBox1")->text(), QStringLiteral("28,207.36"));
        QCOMPARE(box("textBox2")->text(), QStringLiteral("141,036.78"));
    }

    void the_eirp_box_takes_what_h_takes() {
        QLineEdit* e = box("eirp_txt");
        // The minus is refused here as it is in h_txt; only Asl_txt has been seen to take one. The
        // unit letter is dropped too, so a value typed with its W leaves just the number.
        QTest::keyClicks(e, "1a,5 +x.-W");
        QCOMPARE(e->text(), QStringLiteral("1,5."));
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("1,5"));
        QGuiApplication::clipboard()->setText(QStringLiteral("9 W"));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("1,5"));
        QTest::keyClicks(box("site_txt"), "Rooftop 12, Main St. / a");
        QCOMPARE(box("site_txt")->text(), QStringLiteral("Rooftop 12, Main St. / a"));
    }

    void verdicts_follow_the_eirp_box_data() {
        QTest::addColumn<QString>("eirp");
        QTest::addColumn<QString>("shown");
        // The thresholds of the case are 28,207.36 and 141,036.78, for the public and the
        // occupational verdict. 5000 is under both, 30000,5 exceeds only the first, and 200000
        // exceeds both. The comma counts as a decimal separator.
        QTest::newRow("below both") << "5000"
                                    << "compliant / compliant";
        QTest::newRow("between") << "30000,5"
                                 << "assess further / compliant";
        QTest::newRow("above both") << "200000"
                                    << "assess further / assess further";
        QTest::newRow("zero") << "0"
                              << "compliant / compliant";
        QTest::newRow("empty") << ""
                               << "\u2014 / \u2014";
        QTest::newRow("two points") << "1.2.3"
                                    << "\u2014 / \u2014";
        QTest::newRow("only a comma") << ","
                                      << "\u2014 / \u2014";
        // A 1 followed by 400 zeros has only digits and passes the filter, but it is beyond the
        // range of a double, which ends near 1.8e308. It has to be treated as unreadable, not as
        // an infinite power with a verdict.
        QTest::newRow("too large") << "1" + QString(400, '0') << "\u2014 / \u2014";
    }

    void verdicts_follow_the_eirp_box() {
        QFETCH(QString, eirp);
        QFETCH(QString, shown);
        // Entered before there are results: the labels stay empty, and the verdicts appear with
        // the results without the box being touched again.
        box("eirp_txt")->setText(QStringLiteral("7"));
        QCOMPARE(verdicts(), QStringLiteral(" / ")); // nothing before results
        show_a_case();
        QCOMPARE(verdicts(), QStringLiteral("compliant / compliant"));
        QCOMPARE(notes(), QStringLiteral("none"));
        // Typed key by key, and put in whole as a paste would.
        QLineEdit* e = box("eirp_txt");
        // Key by key the text passes through every shorter value on its way, so the verdict is
        // worked out several times and the last one counts. insert() replaces the selected text in
        // one step, and both ways must end with the same verdict.
        e->clear();
        QTest::keyClicks(e, eirp);
        QCOMPARE(verdicts(), shown);
        e->selectAll();
        e->insert(eirp);
        QCOMPARE(verdicts(), shown);
        QVERIFY(save_button()->isEnabled());
        // An unreadable EIRP shows no box (cleanup fails on any).
    }

    // A note makes both verdicts "assess further", whatever the EIRP; each note is listed.
    void notes_are_listed_and_decide_the_verdicts() {
        click("radioButton1");
        click("acc4");
        click("dir_2");
        QTest::keyClicks(box("h_txt"), "2,5");
        QTest::keyClicks(box("a_txt"), "0");
        QTest::keyClicks(box("Obw_txt"), "8");
        QTest::keyClicks(box("Asl_txt"), "13");
        QTest::keyClicks(box("Alpha_txt"), "6");
        box("eirp_txt")->setText(QStringLiteral("0"));
        click("button1");
        // The 2,5 typed with a comma comes back as 2.5, and the notes have their own fixed order,
        // a before h, whatever the order of typing.
        QCOMPARE(notes(), QStringLiteral("\u2022 a = 0 m: the method requires a > 0 m\n"
                                         "\u2022 h = 2.5 m: the categories require h > 3 m"));
        // An EIRP of 0 is under any positive threshold and gives "compliant / compliant" in the
        // table above. Here it does not help, because the thresholds rest on inputs outside the
        // conditions of the method.
        QCOMPARE(verdicts(), QStringLiteral("assess further / assess further"));
    }

    void clearing_the_results_clears_the_verdicts_and_disables_saving_data() {
        // The text of a row decides what is done: "paste " and a box name means a paste, a name
        // ending in _txt means a key press in that box, and anything else is an option to click.
        QTest::addColumn<QString>("how");
        QTest::newRow("range option") << "radioButton1";
        QTest::newRow("accessibility option") << "acc1";
        QTest::newRow("directivity option") << "dir_1";
        QTest::newRow("key in h") << "h_txt";
        QTest::newRow("key in Obw") << "Obw_txt";
        QTest::newRow("paste in d") << "paste d_txt";
    }

    void clearing_the_results_clears_the_verdicts_and_disables_saving() {
        QFETCH(QString, how);
        show_a_case();
        box("site_txt")->setText(QStringLiteral("Mast 7"));
        box("eirp_txt")->setText(QStringLiteral("5000"));
        QVERIFY(!notes().isEmpty());
        QVERIFY(save_button()->isEnabled());
        box("Obw_txt")->setEnabled(true); // reachable for the test
        // This test has to come first, because "paste d_txt" also ends with _txt and would
        // otherwise be used whole as a box name. mid(6) drops the six characters of "paste " and
        // leaves "d_txt".
        if (how.startsWith(QLatin1String("paste "))) {
            QGuiApplication::clipboard()->setText(QStringLiteral("3"));
            box(how.mid(6).toLatin1())->paste();
        } else if (how.endsWith(QLatin1String("_txt"))) {
            QTest::keyClick(box(how.toLatin1()), Qt::Key_5);
        } else {
            click(how.toLatin1());
        }
        QVERIFY(results_empty());
        QCOMPARE(verdicts(), QStringLiteral(" / "));
        QCOMPARE(notes(), QString());
        QVERIFY(!save_button()->isEnabled());
        // The new boxes keep what was typed into them.
        QCOMPARE(box("site_txt")->text(), QStringLiteral("Mast 7"));
        QCOMPARE(box("eirp_txt")->text(), QStringLiteral("5000"));
        // The verdicts follow the box again only with new results.
        box("eirp_txt")->setText(QStringLiteral("50"));
        QCOMPARE(verdicts(), QStringLiteral(" / "));
    }

    void ctrl_s_saves_only_when_there_is_something_to_save() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        const auto stub = answer_dialog_with(path);
        // Without results the shortcut must not even ask for a path, which the counter shows. The
        // callback is in place beforehand, so a wrong save would be counted and not open a real
        // dialog.
        QTest::keyClick(w("tabControl1"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(stub->asked, 0);

        show_a_case();
        box("site_txt")->setText(QStringLiteral("Rooftop 12, Main Street"));
        box("eirp_txt")->setText(QStringLiteral("30000"));
        // From a page other than the group's, and from a box whose keys clear the results.
        w<QTabWidget>("tabControl1")->setCurrentIndex(1);
        // h_txt clears the results on key presses, so the shortcut has to be handled before the
        // box treats it as one. If the box came first, the results would be gone and there would
        // be nothing left to save.
        QTest::keyClick(box("h_txt"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(stub->asked, 1);
        QVERIFY(!results_empty());
        QCOMPARE(QFileInfo(stub->suggested).fileName(),
                 QStringLiteral("Rooftop 12, Main Street.pdf"));
        QVERIFY(QFileInfo(stub->suggested).isAbsolute());

        // On the paper of the locale (US Letter for en_US), every page numbered, and the text
        // an engineer files.
        const QString info = poppler("pdfinfo", {path});
        // 612 by 792 points are 8.5 by 11 inches at 72 points to the inch.
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));
        // The page count is read from the file and then looked for in the printed text, so the
        // test does not fix how many pages a record has.
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("\\nPages: +(\\d+)\\n")).match(info);
        QVERIFY(pages.hasMatch());
        QVERIFY(poppler("pdftotext", {path, "-"})
                    .contains(QStringLiteral("Page 1 of ") + pages.captured(1)));
        // The layout option keeps the columns of a table on one line, padded with spaces, and
        // simplified() turns each run of spaces into one. The rows can therefore be searched for
        // as plain sentences.
        const QString text = poppler("pdftotext", {"-layout", path, "-"}).simplified();
        for (const QString& expected :
             {QStringLiteral("Rooftop 12, Main Street"), QStringLiteral("28,207.36 W"),
              QStringLiteral("141,036.78 W"), QStringLiteral("30,000 W"),
              QStringLiteral("Verdict assess further compliant"),
              QStringLiteral("Kestrel " KESTREL_VERSION),
              QStringLiteral("precise frequency f 900 900 MHz"),
              QStringLiteral("maximum side-lobe amplitude with respect to the maximum A 13 -13 dB"),
              QStringLiteral("height of the adjacent building h' 7 7 m")}) {
            QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
        }
        QVERIFY(!text.contains(QLatin1String("beam tilt"))); // not used by these categories
        // The button does the same.
        const QString again = dir.filePath(QStringLiteral("again.pdf"));
        answer_dialog_with(again);
        click("save_record_button");
        QVERIFY(QFileInfo(again).size() > 0);

        // Once cleared, Ctrl+S is a key like any other again.
        click("radioButton1");
        const auto after = answer_dialog_with(path);
        QTest::keyClick(w("tabControl1"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(after->asked, 0);
    }

    void the_suggested_name_comes_from_the_site_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Rooftop 12, Main Street"
                               << "Rooftop 12, Main Street";
        QTest::newRow("letters of any script") << "Vodárna – střecha č. 2"
                                               << "Vodárna – střecha č. 2";
        QTest::newRow("none") << ""
                              << "record";
        QTest::newRow("only spaces and dots") << " . .. "
                                              << "record";
        QTest::newRow("up the tree") << "../../x"
                                     << "x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "etc_passwd";
        QTest::newRow("folder") << "a/b\\c"
                                << "a_b_c";
        QTest::newRow("a run of separators") << "a//b"
                                             << "a_b";
        QTest::newRow("an option's dash") << "-x"
                                          << "x";
        QTest::newRow("hidden") << ".profile"
                                << "profile";
        QTest::newRow("control characters") << "a\tb\nc\x7f"
                                            << "a_b_c";
        QTest::newRow("direction override") << "x\u202Efdp.exe"
                                            << "x_fdp.exe";
        QTest::newRow("reserved elsewhere") << "Site: A? <1> \"B\" | *"
                                            << "Site_ A_ _1_ _B_ _";
        QTest::newRow("trailing dot") << "Main St."
                                      << "Main St";
        QTest::newRow("300 characters") << QString(300, u'x') << QString(100, u'x');
        // The limit counts bytes of UTF-8, not characters. This sign takes 3 bytes, so 33 of them
        // make 99 and a 34th would exceed 100.
        QTest::newRow("100 characters of 3 bytes")
            << QString(100, u'\u20AC') << QString(33, u'\u20AC'); // 100 bytes
        QTest::newRow("characters beyond 16 bits")
            << QString::fromUcs4(U"\U0001F4E1 mast", 6) << QString::fromUcs4(U"\U0001F4E1 mast", 6);
    }

    void the_suggested_name_comes_from_the_site() {
        QFETCH(QString, site);
        QFETCH(QString, name);
        QCOMPARE(record_file_name(site), name);
        show_a_case();
        box("site_txt")->setText(site);
        // An empty path is the answer of a cancelled dialog, so the suggestion can be checked
        // without writing a file.
        const auto stub = answer_dialog_with(QString());
        click("save_record_button");
        QCOMPARE(stub->asked, 1);
        QCOMPARE(QFileInfo(stub->suggested).fileName(), name + ".pdf");
        // Cancelled: nothing written, nothing shown.
    }

    void a_failed_save_says_why_and_leaves_nothing_data() {
        QTest::addColumn<QString>("where"); // in a fresh folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing/r.pdf"
                                        << "No such file or directory";
        QTest::newRow("file for a folder") << "file/r.pdf"
                                           << "Not a directory";
        QTest::newRow("a folder's name") << "folder"
                                         << "exists already";
        // This row is added only where the platform reports that folder permissions take effect;
        // elsewhere the save could succeed.
        if (platform::folder_modes_bind()) {
            QTest::newRow("read-only folder") << "read-only/r.pdf"
                                              << "Permission denied";
        }
    }

    void a_failed_save_says_why_and_leaves_nothing() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("read-only")));
        // Reading and entering the folder stay allowed so that the listing can look inside; only
        // creating a file there is refused.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("read-only")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto listing = [&] {
            QStringList all;
            // Hidden entries are included so that a temporary file left by a failed save would
            // show up. The list is sorted because the iterator promises no order.
            QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                all << it.next();
            }
            all.sort();
            return all;
        };
        const QStringList before = listing();
        show_a_case();
        const QString path = dir.filePath(where);
        answer_dialog_with(path);
        click("save_record_button");
        QCOMPARE(boxes->take(), QStringList{"The record was not saved: " + path + ": " + reason});
        QCOMPARE(listing(), before);
        QVERIFY(save_button()->isEnabled()); // the results stay, to be saved elsewhere
    }

    // The dialog asks before the user may pick a file that is there; without its yes, nothing
    // is replaced.
    void a_save_replaces_a_file_only_when_the_dialog_confirmed() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older record");
        old.close();
        show_a_case();
        answer_dialog_with(path, false);
        click("save_record_button");
        QCOMPARE(boxes->take(),
                 QStringList{"The record was not saved: " + path + ": exists already"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("an older record"));
        old.close();

        answer_dialog_with(path, true);
        click("save_record_button");
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().startsWith("%PDF"));
        // Exactly one file, hidden ones counted, means that replacing the old record left no
        // temporary or backup file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Typed but not a number: saving it as "not given" would lose it. The box says so; no
    // dialog opens.
    void an_unreadable_eirp_is_not_saved_as_none() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        show_a_case();
        box("eirp_txt")->setText(QStringLiteral("1.2.3"));
        // The path is never used: the value is refused before the dialog is asked, which the count
        // of 0 confirms.
        const auto stub = answer_dialog_with(QStringLiteral("/nonexistent/r.pdf"));
        click("save_record_button");
        QCOMPARE(boxes->take(), QStringList{"EIRP \"1.2.3\" is not a number"});
        QCOMPARE(stub->asked, 0);
        // Empty: a record of the thresholds alone.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        box("eirp_txt")->clear();
        answer_dialog_with(path);
        click("save_record_button");
        const QString text = poppler("pdftotext", {path, "-"}).simplified();
        QVERIFY2(text.contains(QLatin1String("not given")), qPrintable(text));
    }

    // The boxes the option handlers leave enabled are those the command line and the batch
    // fill, for every complete choice. (Between an accessibility choice and the next
    // directivity the beam boxes keep the last directivity's state; no request computes then.)
    void the_handlers_enable_the_boxes_the_request_table_names() {
        const auto check = [&](const QString& step) {
            for (const entry_field f : all_entry_fields) {
                // field_name gives a pointer and a length, while the lookup needs a terminated
                // string; the copy in a QByteArray provides the terminator. The expectation comes
                // from the current decision, not from the step's label.
                const QByteArray name(field_name(f).data(), qsizetype(field_name(f).size()));
                QVERIFY2(box(name.constData())->isEnabled() == box_enabled(decision, f),
                         qPrintable(step + ": " + QString::fromLatin1(name)));
            }
        };
        check(QStringLiteral("start"));
        for (int range = 1; range <= 3; ++range) {
            click(QByteArray("radioButton" + QByteArray::number(range)).constData());
            check(QStringLiteral("range %1").arg(range));
            for (int acc = 1; acc <= 4; ++acc) {
                click(QByteArray("acc" + QByteArray::number(acc)).constData());
                for (int dir = 1; dir <= 3; ++dir) {
                    if (acc == 2 && dir == 3) {
                        continue; // that option is disabled
                    }
                    click(QByteArray("dir_" + QByteArray::number(dir)).constData());
                    check(QStringLiteral("range %1 acc %2 dir %3").arg(range).arg(acc).arg(dir));
                }
            }
        }
    }

    // The same inputs give the same record, text and file name, from the window, the single
    // calculation and the batch; only the time differs.
    void the_window_and_the_command_line_write_the_same_record() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        // On A4, the command line's paper: a locale of A4 with the same numbers as en_US.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The guard puts the default locale back on every way out, including the early return of a
        // failing check, so later tests keep their number format.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString site = QStringLiteral("Hill 7 / north \u2013 sector 2");
        show_a_case();
        box("site_txt")->setText(site);
        QTest::keyClicks(box("eirp_txt"), "20000");
        const QString from_window = dir.filePath(QStringLiteral("window.pdf"));
        const auto stub = answer_dialog_with(from_window);
        click("save_record_button");
        QCOMPARE(stub->asked, 1);

        const QString program = qEnvironmentVariable("KESTREL_EIRP");
        QVERIFY2(!program.isEmpty(), "KESTREL_EIRP names the command line");
        const QStringList inputs{"--range", "2", "--f", "900", "--acc", "3", "--h",   "12",
                                 "--h2",    "7", "--d", "25",  "--dir", "2", "--asl", "13"};
        const auto run = [&](const QStringList& arguments, const QByteArray& input) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(program, arguments);
            p.write(input);
            // Closing the input tells the batch, which reads its table from standard input, that
            // no more lines will come. Without it the program would go on waiting until the
            // time-out.
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        };
        const QString from_single = dir.filePath(QStringLiteral("single.pdf"));
        run(inputs + QStringList{"--eirp", "20000", "--solve", "h", "--record", from_single,
                                 "--site", site},
            {});
        run({"--batch", "-", "--solve", "h", "--records", dir.filePath(QStringLiteral("batch"))},
            "site,range,f,acc,h,h2,d,dir,asl,eirp\n\"" + site.toUtf8() +
                "\",2,900,3,12,7,25,2,13,20000\n");

        const QString named = QFileInfo(stub->suggested).fileName();
        QCOMPARE(named, QStringLiteral("Hill 7 _ north \u2013 sector 2.pdf"));
        const QString from_batch = dir.filePath(QStringLiteral("batch/") + named);
        QVERIFY2(QFileInfo::exists(from_batch), qPrintable(from_batch));

        const auto text = [](const QString& pdf) {
            QString t = poppler("pdftotext", {"-layout", pdf, "-"});
            // The time of writing is the one expected difference, so it is replaced by a fixed
            // mark. The check that the mark is present catches a changed time format, which would
            // otherwise appear as an unexplained difference between the records.
            t.replace(QRegularExpression(
                          QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")),
                      QStringLiteral("<time>"));
            return t;
        };
        const QString window_text = text(from_window);
        QVERIFY(window_text.contains(QStringLiteral("<time>")));
        QVERIFY(window_text.contains(QStringLiteral("Hill 7 / north")));
        QCOMPARE(text(from_single), window_text);
        QCOMPARE(text(from_batch), window_text);
    }

    // Who assessed and for whom: on the record and in its author, and offered again the
    // next time the window opens.
    void the_assessor_and_organisation_are_kept_between_runs() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        show_a_case();
        box("assessor_txt")->setText(QStringLiteral("J. Ro\u00E9, RF engineer"));
        box("organisation_txt")->setText(QStringLiteral("Northern Masts Ltd"));
        const QString path = dir.filePath(QStringLiteral("kept.pdf"));
        const auto stub = answer_dialog_with(path);
        click("save_record_button");
        QCOMPARE(stub->asked, 1);
        const QString text = poppler("pdftotext", {"-layout", path, "-"}).simplified();
        QVERIFY2(text.contains(QStringLiteral("Assessor J. Ro\u00E9, RF engineer")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Organisation Northern Masts Ltd")));
        QVERIFY(poppler("pdfinfo", {path}).contains(QStringLiteral("J. Ro\u00E9, RF engineer")));

        form = std::make_unique<Form1>();
        QCOMPARE(box("assessor_txt")->text(), QStringLiteral("J. Ro\u00E9, RF engineer"));
        QCOMPARE(box("organisation_txt")->text(), QStringLiteral("Northern Masts Ltd"));
        box("assessor_txt")->clear();
        box("organisation_txt")->clear();
        // clear() called from code does not emit editingFinished, which a user leaving the box
        // would cause, so the signal is raised by hand. The next window must then offer an empty
        // box and not the earlier name.
        QMetaObject::invokeMethod(box("assessor_txt"), "editingFinished");
        form = std::make_unique<Form1>();
        QCOMPARE(box("assessor_txt")->text(), QString());
    }

    // A character no installed font has: the record is saved, and a warning (not an error)
    // names it.
    void a_character_no_font_has_is_a_warning() {
        KESTREL_SKIP_WITHOUT_POPPLER();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        show_a_case();
        box("site_txt")->setText(QStringLiteral("Mast ") + QString::fromUcs4(U"\U0010FFFD"));
        const QString path = dir.filePath(QStringLiteral("undrawn.pdf"));
        const auto stub = answer_dialog_with(path);
        click("save_record_button");
        // Polls because the warning may come up only after the click has returned. take() marks it
        // as not an error box, and that prefix is what the next check looks for.
        QTRY_COMPARE(boxes->pending(), 1);
        const QStringList seen = boxes->take();
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.front().startsWith(QStringLiteral("<not an error box: The record was saved")),
                 qPrintable(seen.front()));
        QVERIFY(seen.front().contains(QStringLiteral("U+10FFFD")));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(poppler("pdftotext", {path, "-"}).contains(QStringLiteral("U+10FFFD")));
    }

    void program_ignores_arguments_and_closing_ends_with_status_0() {
        QProcess program;
        program.start(qEnvironmentVariable("KESTREL_MAIN"), {"--no-such-option", "x"});
        QVERIFY(program.waitForStarted());
        // A false return is the good outcome here: after a second and a half the program has not
        // ended. It is then killed, and the exit status is checked on this process's own event
        // loop, which ends when the last window closes.
        QVERIFY(!program.waitForFinished(1500)); // still running: the arguments were ignored
        program.kill();
        program.waitForFinished();

        QTimer::singleShot(50, form.get(), &QWidget::close);
        QCOMPARE(QApplication::exec(), 0);
    }

    // The window's icon decodes its files only when asked, and then gives what Qt's icon
    // from the same files gives: the same sizes, the same pictures at them and between them.
    void logo_icon_is_the_files_icon() {
        const QIcon logo = logo_icon();
        QIcon files;
        const QDir dir(QStringLiteral(":/icons"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            files.addFile(dir.filePath(name));
        }
        // At least two sizes are needed, or the requests for sizes between them would test
        // nothing. The extra sizes lie off the usual steps, are not square, or exceed what is
        // likely to be stored, and the pictures are compared as images because QPixmap has no
        // comparison of its own.
        QVERIFY(files.availableSizes().size() >= 2);
        QCOMPARE(logo.availableSizes(), files.availableSizes());
        QCOMPARE(logo.availableSizes(QIcon::Disabled), files.availableSizes(QIcon::Disabled));
        for (const QSize& size :
             files.availableSizes() + QList<QSize>{{20, 20}, {40, 30}, {600, 600}}) {
            QCOMPARE(logo.actualSize(size), files.actualSize(size));
            QCOMPARE(logo.pixmap(size).toImage(), files.pixmap(size).toImage());
            QCOMPARE(logo.pixmap(size, QIcon::Disabled).toImage(),
                     files.pixmap(size, QIcon::Disabled).toImage());
        }
    }
};

// Supplies main(), which creates the QApplication and runs the slots. The class is declared in a
// source file and not in a header, so the generated meta-object code has to be included after it.
QTEST_MAIN(form1_test)
#include "form1_test.moc"
