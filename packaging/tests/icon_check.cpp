// Checks installed icons as an icon theme reads them: icon_check THEME_DIR APP_ID SIZE...
// Each PNG is square at the size its folder names, with a transparent surround, and the SVG
// draws the same logo as the largest PNG. Prints one line per icon; exit status 1 on a fault.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool fault(const QString& path, const QString& what) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(what));
    return false;
}

bool check_png(const QString& path, int size, QImage& out) {
    QImage image;
    if (!image.load(path, "PNG")) {
        return fault(path, QStringLiteral("not a PNG image"));
    }
    if (image.width() != size || image.height() != size) {
        return fault(path, QStringLiteral("%1 x %2, not %3 x %3")
                               .arg(image.width())
                               .arg(image.height())
                               .arg(size));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (qAlpha(image.pixel(0, 0)) != 0 || qAlpha(image.pixel(size - 1, size - 1)) != 0) {
        return fault(path, QStringLiteral("corners not transparent"));
    }
    if (qAlpha(image.pixel(size / 2, size / 2)) != 255) {
        return fault(path, QStringLiteral("centre not opaque"));
    }
    out = image;
    std::printf("%s: %d x %d\n", qPrintable(path), size, size);
    return true;
}

bool check_svg(const QString& path, const QImage& reference) {
    QSvgRenderer svg(path);
    if (!svg.isValid()) {
        return fault(path, QStringLiteral("not a valid SVG image"));
    }
    QImage drawn(reference.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    svg.render(&p);
    p.end();
    // QtSvg paints with the same painter as the PNGs were drawn with, so the two agree
    // almost to the pixel; a moved stroke or a changed radius shows in a thousandth of them.
    qint64 off = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            off += d > 16 ? 1 : 0;
        }
    }
    const double share = double(off) / (double(drawn.width()) * drawn.height());
    if (share > 0.0005) {
        return fault(path, QStringLiteral("differs from the %1 px icon in %2 % of its pixels")
                               .arg(reference.width())
                               .arg(share * 100, 0, 'f', 2));
    }
    std::printf("%s: draws the %d px icon (%.3f %% of the pixels differ)\n", qPrintable(path),
                reference.width(), share * 100);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_check THEME_DIR APP_ID SIZE...\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    bool ok = true;
    QImage largest;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        QImage image;
        ok = check_png(QStringLiteral("%1/%2x%2/apps/%3.png").arg(theme, QString::number(size), id),
                       size, image) &&
             ok;
        if (!image.isNull() && image.width() > largest.width()) {
            largest = image;
        }
    }
    if (!largest.isNull()) {
        ok = check_svg(QStringLiteral("%1/scalable/apps/%2.svg").arg(theme, id), largest) && ok;
    }
    return ok ? 0 : 1;
}
