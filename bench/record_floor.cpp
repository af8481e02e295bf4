// The least a Qt Gui program costs that writes a PDF: an application on the platform the
// record module starts, and one line of text in one font on one page, written to the file
// named. What a single calculation's record is shown against.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    static char name[] = "record_floor";
    static char platform_option[] = "-platform";
    static char platform[] = "offscreen";
    int qt_argc = 3;
    char* qt_argv[] = {name, platform_option, platform, nullptr};
    const QGuiApplication app(qt_argc, qt_argv);
    QPdfWriter writer(QFile::decodeName(argv[1]));
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    painter.drawText(QPointF(200, 200), QStringLiteral("EIRP threshold assessment record"));
    return painter.end() ? 0 : 1;
}
