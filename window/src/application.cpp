#include "application.hpp"

#include "raw_picture.hpp"

#include <QApplication>
#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QResource>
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

// Qt's own icon from files decodes every file as it is added, and an X11 window gives the
// window manager every size at once. This one knows the sizes from the pictures' headers
// and makes Qt's icon, which it then hands everything to, when a picture is first needed,
// from pixels that need no decoding: a platform that shows no window icon makes none.
class logo_engine final : public QIconEngine {
public:
    explicit logo_engine(QList<QByteArray> pictures) {
        for (QByteArray& picture : pictures) {
            const QSize size = raw_picture_size(picture);
            if (size.isValid()) {
                sizes_.push_back(size);
                pictures_.push_back(std::move(picture));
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
            for (const QByteArray& picture : pictures_) {
                decoded_.addPixmap(QPixmap::fromImage(raw_picture(picture)));
            }
        }
        return decoded_;
    }

    QList<QByteArray> pictures_; // views of the resources' bytes
    QList<QSize> sizes_;
    QIcon decoded_;
};

} // namespace

QIcon logo_icon() {
    const QDir sizes(QStringLiteral(":/icons"));
    QList<QByteArray> pictures;
    for (const QString& name : sizes.entryList(QDir::Files)) {
        // Stored uncompressed: the bytes are the resource's own, not a copy.
        pictures.push_back(QResource(sizes.filePath(name)).uncompressedData());
    }
    return QIcon(new logo_engine(std::move(pictures)));
}

} // namespace kestrel
