/*
 * Turns a category number into a panel's heading, caption and sketch file name, and paints a
 * sketch into a box. The captions come from texts built into the program, and the file names from
 * picture_files or, for directivity, from literals that match it. picture() looks a name up in the
 * record's pictures and draws either the sketch or a dashed frame that says why there is none.
 */
#include "category_panels.hpp"

#include <QFile>
#include <map>

namespace kestrel::record_paint {
namespace {

// The long captions come from the same texts the window shows.
const QString& caption(const QString& key) {
    // Filled once, on the first call. A text that cannot be opened gets no entry, so its caption
    // comes out empty.
    static const std::map<QString, QString> texts = [] {
        std::map<QString, QString> all;
        for (const char* name : {"acc1", "acc2", "acc3", "acc4", "dir1", "dir2", "dir3"}) {
            const QString key_name = QString::fromLatin1(name);
            QFile file(QStringLiteral(":/kestrel/record/") + key_name + QStringLiteral(".Text"));
            if (file.open(QIODevice::ReadOnly)) {
                all[key_name] = QString::fromUtf8(file.readAll()).simplified();
            }
        }
        return all;
    }();
    // The function returns a reference, so the empty answer too must outlive the call.
    static const QString none;
    const auto it = texts.find(key);
    return it == texts.end() ? none : it->second;
}

} // namespace

category_panel accessibility_panel(int acc) {
    if (acc < 1 || acc > 4) {
        return {QStringLiteral("Accessibility category: not chosen"), QString(), QString()};
    }
    // The check above keeps acc - 1 within 0 to 3. Category 4 takes its name from the table
    // because it is "acc4a.bmp", not a name made from the number.
    return {QStringLiteral("Accessibility category %1").arg(acc),
            caption(QStringLiteral("acc%1").arg(acc)),
            QString::fromLatin1(picture_files[static_cast<std::size_t>(acc - 1)])};
}

category_panel directivity_panel(int dir) {
    if (dir < 1 || dir > 3) {
        return {QStringLiteral("Directivity category: not chosen"), QString(), QString()};
    }
    // The pencil-beam category shares the broad-coverage sketch, as in the window.
    return {QStringLiteral("Directivity category %1").arg(dir),
            caption(QStringLiteral("dir%1").arg(dir)),
            dir == 1 ? QStringLiteral("dir1.bmp") : QStringLiteral("dir2.bmp")};
}

void picture(sheet& s, const QRectF& box, const record_pictures& pictures, const QString& file) {
    QPainter& p = s.painter();
    const record_pictures::picture& shown = pictures.get(file);
    const QString& problem = shown.problem;
    if (!shown.size.isEmpty()) {
        // Centred across the box but set against its top: a 640 by 480 sketch in a box of 100 by
        // 60 becomes 80 by 60, with 10 left free on either side.
        const QSizeF fitted = QSizeF(shown.size).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.left() + ((box.width() - fitted.width()) / 2), box.top(),
                            fitted.width(), fitted.height());
        if (s.images() == nullptr || shown.xobject.isEmpty() ||
            !s.images()->draw(p, target, shown.stand_in, shown.xobject)) {
            p.drawImage(target, shown.pixels());
        }
        // Drawn after the sketch, which would otherwise cover the inner half of the line.
        p.setPen(QPen(rule, mm(0.2)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(target);
        return;
    }
    // The frame's height follows from the box's width alone: 64 wide gives 52 high.
    const QRectF frame(box.left(), box.top(), box.width(), box.width() * 520.0 / 640.0);
    p.setPen(QPen(quiet, mm(0.3), Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    const QFont f = font(8.0, true);
    const QFont g = font(7.5);
    const QString second = file + QStringLiteral(": ") + problem;
    const wrapped w = s.wrap(second, g, frame.width() - mm(4), 3);
    // The bold line and up to three lines of the reason are centred as one block, so their whole
    // height is needed before the first baseline.
    const double h = s.line(f) + (s.line(g) * static_cast<double>(w.lines.size()));
    const double top = frame.center().y() - (h / 2);
    const QString first = QStringLiteral("Picture not available");
    s.text(first, f, frame.center().x() - (s.advance(f, first) / 2), top + s.metrics(f).ascent(),
           false, quiet);
    double baseline = top + s.line(f) + s.metrics(g).ascent();
    for (const QString& line : w.lines) {
        s.text(line, g, frame.center().x() - (s.advance(g, line) / 2), baseline, false, quiet);
        baseline += s.line(g);
    }
}

} // namespace kestrel::record_paint
