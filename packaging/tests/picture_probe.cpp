// Loaded by Qt into the installed window (QT_QPA_GENERIC_PLUGINS=kestrelprobe), so that the
// program is checked as installed, unchanged: it prints what the desktop sees of it, then
// picks each category, compares what each picture box shows with the picture drawn by the
// build (in the folder KESTREL_PROBE_PICTURES names), and closes the window. One line per
// finding on stdout.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QIcon>
#include <QImage>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct category_picture {
    int page;
    const char* option;
    const char* box;
    const char* file;
};

// The directivity options come last: they need an accessibility category.
constexpr category_picture pictures[] = {
    {1, "acc1", "pictureBox2", "acc1.bmp"},  {1, "acc2", "pictureBox2", "acc2.bmp"},
    {1, "acc3", "pictureBox2", "acc3.bmp"},  {1, "acc4", "pictureBox2", "acc4a.bmp"},
    {2, "dir_1", "pictureBox1", "dir1.bmp"}, {2, "dir_2", "pictureBox1", "dir2.bmp"},
};

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The share of the box's pixels that differ visibly from the file drawn as the box draws
// it: scaled to fit, centred. The error symbol on an empty box differs almost everywhere the
// picture has ink.
double mismatch(const QImage& shot, const QImage& file) {
    const QSize fitted = file.size().scaled(shot.size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty()) {
        return 1;
    }
    const QPoint at((shot.width() - fitted.width()) / 2, (shot.height() - fitted.height()) / 2);
    const QImage want = file.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    const QImage seen = shot.convertToFormat(QImage::Format_RGB32).copy(QRect(at, fitted));
    qint64 off = 0;
    for (int y = 0; y < want.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
        for (int x = 0; x < want.width(); ++x) {
            const int d =
                std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                          std::abs(qBlue(a[x]) - qBlue(b[x]))});
            off += d > 24 ? 1 : 0;
        }
    }
    return double(off) / (double(want.width()) * want.height());
}

class probe : public QObject {
public:
    probe() { QTimer::singleShot(0, this, &probe::run); }

private:
    void run() {
        QWidget* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Form1") && w->isVisible()) {
                form = w;
            }
        }
        if (form == nullptr) {
            if (++waited_ > 200) {
                say(QStringLiteral("no window"));
                std::exit(3);
            }
            QTimer::singleShot(50, this, &probe::run);
            return;
        }
        say(QStringLiteral("name: ") + QCoreApplication::applicationName());
        say(QStringLiteral("organisation: ") + QCoreApplication::organizationName());
        say(QStringLiteral("version: ") + QCoreApplication::applicationVersion());
        say(QStringLiteral("desktop file: ") + QGuiApplication::desktopFileName());
        say(QStringLiteral("title: ") + form->windowTitle());
        QList<QSize> available = form->windowIcon().availableSizes();
        std::sort(available.begin(), available.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        QStringList sizes;
        for (const QSize& s : available) {
            sizes << QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height());
        }
        say(QStringLiteral("window icon: ") + sizes.join(QLatin1Char(' ')));

        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("tabControl1"));
        for (const auto& p : pictures) {
            auto* option = form->findChild<QAbstractButton*>(QLatin1String(p.option));
            auto* box = form->findChild<QWidget*>(QLatin1String(p.box));
            if (tabs == nullptr || option == nullptr || box == nullptr) {
                say(QStringLiteral("picture %1: no %2 or %3").arg(p.file, p.option, p.box));
                continue;
            }
            tabs->setCurrentIndex(p.page);
            // A message box would hold the click: report it and dismiss it.
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, [] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    say(QStringLiteral("unexpected message box: ") + modal->windowTitle());
                    modal->close();
                }
            });
            guard.start(2000);
            option->click();
            const QImage shot = box->grab().toImage();
            QImage file;
            if (!file.load(reference_.filePath(QLatin1String(p.file)))) {
                say(QStringLiteral("picture %1: not in %2").arg(p.file, reference_.path()));
                continue;
            }
            const double off = mismatch(shot, file);
            say(QStringLiteral("picture %1: %2 (%3 % of the box differs)")
                    .arg(p.file, off < 0.05 ? QStringLiteral("shown") : QStringLiteral("NOT shown"))
                    .arg(off * 100, 0, 'f', 2));
        }
        form->close();
    }

    int waited_ = 0;
    QDir reference_{qEnvironmentVariable("KESTREL_PROBE_PICTURES")};
};

class probe_plugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "picture_probe.json")
public:
    QObject* create(const QString& /*key*/, const QString& /*options*/) override {
        return new probe;
    }
};

} // namespace

#include "picture_probe.moc"
