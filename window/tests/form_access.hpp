// What the window's tests share: its controls found by name, and used as a user would.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <QtTest>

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

} // namespace kestrel::testing
