#include "form1.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    // The platform's own style, as the desktop draws it; arguments are not read.
    QApplication app(argc, argv);
    kestrel::Form1 window;
    window.show();
    QApplication::exec();
    return 0;
}
