#include "application.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <cstdint>
#include <utility>

namespace kestrel {

void describe_application() {
    QApplication::setApplicationName(QStringLiteral(KESTREL_APP_NAME));
    QApplication::setApplicationVersion(QStringLiteral(KESTREL_VERSION));
    QApplication::setOrganizationName(QStringLiteral(KESTREL_ORGANIZATION));
    QApplication::setOrganizationDomain(QStringLiteral(KESTREL_ORGANIZATION_DOMAIN));
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTREL_APP_ID));
}

namespace {

// A PNG's size from its header; Qt's image reader would first look through every image
// format plugin installed. Another file goes to the reader.
QSize picture_size(const QString& file) {
    QFile f(file);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(24) : QByteArray();
    if (head.size() == 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        const auto be32 = [&head](int at) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 8) | static_cast<unsigned char>(head[at + i]);
            }
            return v;
        };
        const std::uint32_t width = be32(16);
        const std::uint32_t height = be32(20);
        if (width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff) {
            return {static_cast<int>(width), static_cast<int>(height)};
        }
    }
    return QImageReader(file).size();
}

// Qt's own icon from files decodes every file as it is added. This one knows the sizes
// from the files' headers and makes Qt's icon, which it then hands everything to, when a
// picture is first needed: a platform that shows no window icon never decodes one.
class logo_engine final : public QIconEngine {
public:
    explicit logo_engine(QStringList files) : files_(std::move(files)) {
        for (const QString& file : files_) {
            const QSize size = picture_size(file);
            if (size.isValid()) {
                sizes_.push_back(size);
            }
        }
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // At a ratio of 1 Qt's icon asks its engine for exactly this size.
        return decoded().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }

    // As Qt's own engine paints: the pixmap for the rect at the device's pixel ratio.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio =
            device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
        QPixmap picture = decoded().pixmap(rect.size(), ratio, mode, state);
        painter->drawPixmap(rect, picture);
    }

    // The files' sizes, as Qt's icon lists them: for the normal, unchecked picture only.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return mode == QIcon::Normal && state == QIcon::Off ? sizes_ : QList<QSize>();
    }

    [[nodiscard]] QIconEngine* clone() const override { return new logo_engine(*this); }
    [[nodiscard]] QString key() const override { return QStringLiteral("kestrel_logo"); }

private:
    logo_engine(const logo_engine&) = default;

    const QIcon& decoded() {
        if (decoded_.isNull()) {
            for (const QString& file : files_) {
                decoded_.addFile(file);
            }
        }
        return decoded_;
    }

    QStringList files_;
    QList<QSize> sizes_;
    QIcon decoded_;
};

} // namespace

QIcon logo_icon() {
    const QDir sizes(QStringLiteral(":/icons"));
    QStringList files;
    for (const QString& name : sizes.entryList(QDir::Files)) {
        files.push_back(sizes.filePath(name));
    }
    return QIcon(new logo_engine(files));
}

} // namespace kestrel
