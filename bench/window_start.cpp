// Starts a window and leaves once it has been painted for the first time; prints the time
// from before the window was built to the end of that paint, in milliseconds.
// "bare": a QWidget holding a QTabWidget with four pages. "form1": the calculator, set up
// as the program sets it up (names, logo).
#include "application.hpp"
#include "form1.hpp"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class first_paint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Queued: the whole tree is painted in the same pass before this runs.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool form = argc > 1 && std::strcmp(argv[1], "form1") == 0;
    if (form) {
        kestrel::describe_application();
    }
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QWidget> window;
    if (form) {
        // As the program does: the icon once the native window is made.
        window = std::make_unique<kestrel::Form1>();
        window->winId();
        QApplication::setWindowIcon(kestrel::logo_icon());
    } else {
        window = std::make_unique<QWidget>();
        auto* tabs = new QTabWidget(window.get());
        for (const char* name : {"Frequency", "Accessibility", "Directivity", "Result"}) {
            tabs->addTab(new QWidget, QString::fromLatin1(name));
        }
        tabs->setGeometry(0, 0, 786, 563);
        window->setFixedSize(784, 562);
    }
    first_paint watcher;
    window->installEventFilter(&watcher);
    window->show();
    QApplication::exec();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    // What is measured ends with the first paint; taking the windows down is not part of it.
    std::_Exit(watcher.seen ? 0 : 1);
}
