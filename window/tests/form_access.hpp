// What the window's tests share: its controls found by name, and used as a user would.
#pragma once

#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWidget>
#include <QtTest>

// Poppler's tools read a saved record back; where they are not installed (Windows), a test
// that needs them is skipped, not failed.
#define KESTREL_SKIP_WITHOUT_POPPLER()                                                             \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {               \
            QSKIP("poppler's tools are not installed");                                            \
        }                                                                                          \
    } while (false)

namespace kestrel::testing {

template <class T = QWidget> T* control(const QWidget* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}

// Brings the control's page forward, as a user would before using it.
inline void bring_forward(const QWidget* form, QWidget* target) {
    auto* tabs = control<QTabWidget>(form, "tabControl1");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(target)) {
            tabs->setCurrentIndex(i);
        }
    }
}

// Brings the control's page forward and clicks it.
inline void click_on_page(const QWidget* form, const char* name) {
    QWidget* target = control(form, name);
    bring_forward(form, target);
    QTest::mouseClick(target, Qt::LeftButton);
}

// Fills in the case the tests share, as a user types it: range 2 at 900 MHz, accessibility 3
// with h 12, h' 7 and d 25, directivity 2 with a side-lobe amplitude of 13 dB; its results
// are 28,207.36 W and 141,036.78 W, without notes.
inline void enter_a_case(const QWidget* form) {
    const auto type = [&](const char* name, const char* text) {
        QTest::keyClicks(control(form, name), text);
    };
    click_on_page(form, "radioButton2");
    type("freq", "900");
    click_on_page(form, "acc3");
    type("h_txt", "12");
    type("h2_txt", "7");
    type("d_txt", "25");
    click_on_page(form, "dir_2");
    type("Asl_txt", "13");
}

// Results the tests can watch being cleared.
inline void show_some_results(const QWidget* form) {
    control<QLineEdit>(form, "textBox1")->setText(QStringLiteral("1"));
    control<QLineEdit>(form, "textBox2")->setText(QStringLiteral("5"));
}
inline bool results_empty(const QWidget* form) {
    return control<QLineEdit>(form, "textBox1")->text().isEmpty() &&
           control<QLineEdit>(form, "textBox2")->text().isEmpty();
}

} // namespace kestrel::testing
