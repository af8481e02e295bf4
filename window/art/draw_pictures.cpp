// Draws the window's pictures: the six category sketches read from the working directory, as
// 24-bit BMPs, and the two pictures compiled into the resources, as raw pixels; and, given an
// icon folder, the logo as desktop icons, PNGs at the sizes given and an SVG, and at the same
// sizes as raw pixels for the window's own icon. Run at build time.
#include "raw_picture.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor ink(30, 40, 60);
const QColor sky(235, 243, 250);
const QColor soil(196, 178, 140);
const QColor concrete(200, 200, 205);
const QColor steel(90, 100, 115);
const QColor danger(200, 40, 40);
// The fourth number is alpha: at 110 of 255 the beam tints what was painted before it and does not
// hide it.
const QColor beam(255, 170, 40, 110);
const QColor dims(20, 90, 170);

// The size is in pixels, not points, so text keeps its proportion to the fixed pixel layout
// whatever resolution the platform reports. If the family is not installed Qt substitutes another,
// and text widths and line breaks may change.
QFont font(int px, bool bold = false, bool italic = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Builds a filled triangle from the unit vector u along the line and its perpendicular n: the base
// lies `size` behind the tip and reaches 0.4 of `size` to either side, so the default 9 gives a
// head 9 long and 7.2 wide. The fill takes the pen's colour, so set the pen before calling.
void arrow_head(QPainter& p, QPointF tip, QPointF from, double size = 9) {
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // Two equal points give no direction, and the division below would be by zero; the head is
    // left out.
    if (len == 0) {
        return;
    }
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head{tip, tip - u * size + n * size * 0.4, tip - u * size - n * size * 0.4};
    p.save();
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
    p.restore();
}

// A dimension line with arrows at both ends and its label beside the middle.
void dimension(QPainter& p, QPointF a, QPointF b, const QString& text, QPointF label_offset) {
    p.save();
    p.setPen(QPen(dims, 1.6));
    p.drawLine(a, b);
    // Each call passes the opposite end as `from`, so the two heads point outwards.
    arrow_head(p, a, b);
    arrow_head(p, b, a);
    p.setFont(font(20, true, true));
    // The label is centred in an 80 x 28 box around the shifted midpoint. In draw_acc1 the line
    // from (70, 450) to (70, 110) with offset (-16, 0) puts the centre of the "h" at (54, 280).
    const QPointF mid = (a + b) / 2 + label_offset;
    p.drawText(QRectF(mid.x() - 40, mid.y() - 14, 80, 28), Qt::AlignCenter, text);
    p.restore();
}

void extension(QPainter& p, QPointF a, QPointF b) {
    p.save();
    p.setPen(QPen(dims, 1, Qt::DashLine));
    p.drawLine(a, b);
    p.restore();
}

void caption(QPainter& p, const QRectF& r, const QString& text, int px = 15, bool bold = false) {
    p.save();
    p.setPen(ink);
    p.setFont(font(px, bold));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

// `y` is the surface on which things stand; the soil band hangs 14 pixels below it. The last hatch
// stroke may pass x1: from 0 to 640 it starts at 636 and would end at 646, where the image edge
// cuts it off.
void ground(QPainter& p, double y, double x0, double x1) {
    p.save();
    p.fillRect(QRectF(x0, y, x1 - x0, 14), soil);
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.setPen(QPen(ink.lighter(160), 1));
    for (double x = x0; x < x1; x += 12) {
        p.drawLine(QPointF(x, y + 14), QPointF(x + 10, y + 2));
    }
    p.restore();
}

// A person standing on `feet_y`, `tall` pixels high (2 m at the sketch's scale).
void person(QPainter& p, double x, double feet_y, double tall, bool with_dimension = true) {
    p.save();
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The proportions all derive from `tall`. For 44 pixels the head's radius is 5.72, the neck
    // lies 32.56 above the feet and the hip 20.68.
    const double head = tall * 0.13;
    const double neck = feet_y - tall + 2 * head;
    p.setBrush(Qt::NoBrush);
    // The centre sits one radius below the full height, so the top of the head, not its middle,
    // marks `tall`.
    p.drawEllipse(QPointF(x, feet_y - tall + head), head, head);
    const double hip = feet_y - tall * 0.47;
    p.drawLine(QPointF(x, neck), QPointF(x, hip));
    p.drawLine(QPointF(x, hip), QPointF(x - tall * 0.14, feet_y));
    p.drawLine(QPointF(x, hip), QPointF(x + tall * 0.14, feet_y));
    p.drawLine(QPointF(x - tall * 0.2, neck + tall * 0.18),
               QPointF(x + tall * 0.2, neck + tall * 0.18));
    p.restore();
    // The label is fixed text, so a caller that wants the dimension must pass a `tall` of two
    // metres at its scale.
    if (with_dimension) {
        dimension(p, QPointF(x - tall * 0.38, feet_y), QPointF(x - tall * 0.38, feet_y - tall),
                  QStringLiteral("2 m"), QPointF(-26, 0));
    }
}

// A panel antenna with its centre of radiation marked.
QPointF antenna(QPainter& p, double x, double centre_y, bool label = true) {
    p.save();
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(240, 240, 240));
    p.drawRoundedRect(QRectF(x - 7, centre_y - 30, 14, 60), 3, 3);
    p.setBrush(danger);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, centre_y), 4.5, 4.5);
    p.restore();
    if (label) {
        p.save();
        p.setPen(ink);
        p.setFont(font(13, false, true));
        p.drawText(QRectF(x + 12, centre_y - 30, 150, 36), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("centre of\nradiation"));
        p.restore();
    }
    // Handing back the centre lets callers start beams and extension lines from the very point
    // marked by the dot.
    return {x, centre_y};
}

void building(QPainter& p, const QRectF& r) {
    p.save();
    p.setPen(QPen(ink, 2));
    p.setBrush(concrete);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 180, 210));
    // The conditions admit only windows that fit whole, so any size of building works and a very
    // small one gets none. The 250 x 150 building in draw_acc1 gets seven columns, x from 374 to
    // 578, and three rows, y from 318 to 398.
    for (double y = r.top() + 18; y + 22 < r.bottom(); y += 40) {
        for (double x = r.left() + 14; x + 20 < r.right(); x += 34) {
            p.drawRect(QRectF(x, y, 18, 22));
        }
    }
    p.restore();
}

void mast(QPainter& p, double x, double top, double bottom) {
    p.save();
    // The flat cap ends the pole exactly at `top` and `bottom`; other caps would add half the
    // pen's width at both ends.
    p.setPen(QPen(steel, 5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.restore();
}

// The legs widen from 6 to 34 pixels either side of the axis. Every joint is interpolated along
// the legs, so the bracing meets them at any height: after the first of seven bays the half-width
// is 6 + 28/7 = 10.
void lattice_tower(QPainter& p, double x, double top, double bottom) {
    p.save();
    p.setPen(QPen(steel, 2));
    const double half_top = 6;
    const double half_bottom = 34;
    const QPointF lt(x - half_top, top), rt(x + half_top, top);
    const QPointF lb(x - half_bottom, bottom), rb(x + half_bottom, bottom);
    p.drawLine(lt, lb);
    p.drawLine(rt, rb);
    const int bays = 7;
    for (int i = 0; i < bays; ++i) {
        // The cast matters: with integer division the fraction would be 0 for every bay.
        const double t0 = double(i) / bays;
        const double t1 = double(i + 1) / bays;
        const QPointF l0 = lt + (lb - lt) * t0, r0 = rt + (rb - rt) * t0;
        const QPointF l1 = lt + (lb - lt) * t1, r1 = rt + (rb - rt) * t1;
        p.drawLine(l0, r1);
        p.drawLine(r0, l1);
        p.drawLine(l1, r1);
    }
    p.restore();
}

// Image y grows downwards, so positive directions point below the horizontal. The beam is a
// triangle with two sides of length `reach` and a straight far edge. Direction 4 with width 14, as
// in draw_ground_level, gives sides at -3 and 11 degrees.
void main_beam(QPainter& p, QPointF origin, double direction_deg, double width_deg, double reach) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(beam);
    QPainterPath path(origin);
    const double a0 = qDegreesToRadians(direction_deg - width_deg / 2);
    const double a1 = qDegreesToRadians(direction_deg + width_deg / 2);
    path.lineTo(origin + QPointF(std::cos(a0), std::sin(a0)) * reach);
    path.lineTo(origin + QPointF(std::cos(a1), std::sin(a1)) * reach);
    path.closeSubpath();
    p.drawPath(path);
    p.restore();
}

void propagation(QPainter& p, QPointF from, QPointF to) {
    p.save();
    p.setPen(QPen(ink, 1.5, Qt::DashDotLine));
    p.drawLine(from, to);
    // Back to a solid pen, because arrow_head outlines its triangle with the current pen and would
    // otherwise draw it dash-dotted.
    p.setPen(QPen(ink, 1.5));
    arrow_head(p, to, from, 11);
    p.setFont(font(13, false, true));
    p.drawText(QRectF(to.x() - 190, to.y() + 4, 190, 20), Qt::AlignRight,
               QStringLiteral("direction of propagation"));
    p.restore();
}

QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    // A new QImage holds uninitialised pixels, so the fill is needed and is not just the
    // background colour.
    img.fill(sky);
    return img;
}

constexpr double metre = 22.0; // pixels per metre in the side views

// Both antennas have their centre at y = 110, but h starts from a different surface: the ground at
// 450 on the left, giving 340 pixels, and the roof at 300 on the right, giving 190. These heights
// are plain pixel positions; here only the persons follow `metre`.
QImage draw_acc1() {
    QImage img = canvas(640, 520);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double g = 450;
    // What is painted later covers what came before, so the ground goes first and the structures
    // stand on top of it.
    ground(p, g, 0, 640);
    // Left: inaccessible tower.
    lattice_tower(p, 150, 110, g);
    const QPointF c1 = antenna(p, 150, 110);
    person(p, 250, g, 2 * metre);
    extension(p, c1, QPointF(60, c1.y()));
    dimension(p, QPointF(70, g), QPointF(70, c1.y()), QStringLiteral("h"), QPointF(-16, 0));
    caption(p, QRectF(20, 20, 280, 44), QStringLiteral("Inaccessible tower"), 17, true);
    // Right: publicly accessible rooftop.
    building(p, QRectF(360, 300, 250, g - 300));
    mast(p, 520, 110, 300);
    const QPointF c2 = antenna(p, 520, 110, false);
    person(p, 420, 300, 2 * metre);
    extension(p, c2, QPointF(590, c2.y()));
    extension(p, QPointF(610, 300), QPointF(620, 300));
    dimension(p, QPointF(600, 300), QPointF(600, c2.y()), QStringLiteral("h"), QPointF(16, 0));
    caption(p, QRectF(340, 20, 290, 44), QStringLiteral("Accessible rooftop"), 17, true);
    caption(p, QRectF(0, 475, 640, 40),
            QStringLiteral("Category 1: h above ground or above the accessible structure"), 14);
    return img;
}

// One layout serves two categories; `other_height` changes the roof, the dimension at the right
// and the caption. The antenna, the beam and the distance d stay the same.
QImage draw_ground_level(bool other_height) {
    QImage img = canvas(640, 520);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double g = 450;
    ground(p, g, 0, 640);
    const double h_px = 12 * metre;
    const double x_ant = 110;
    mast(p, x_ant, g - h_px, g);
    const QPointF c = antenna(p, x_ant, g - h_px);
    // Drawn before the building on purpose: the beam reaches to about x = 499, and the building,
    // whose near wall is at 400, then covers the part behind that wall.
    main_beam(p, c, 4, 14, 390);
    // The antenna centre is at 450 - 264 = 186. The roof is level with it when the flag is false,
    // and at 450 - 176 = 274 when it is true.
    const double roof = other_height ? g - 8 * metre : g - h_px;
    const double x_bld = 400;
    building(p, QRectF(x_bld, roof, 200, g - roof));
    person(p, 470, roof, 2 * metre);
    extension(p, c, QPointF(40, c.y()));
    dimension(p, QPointF(50, g), QPointF(50, c.y()), QStringLiteral("h"), QPointF(-16, 0));
    // These marks start 20 below the surface to clear the 14-pixel soil band; the d line crosses
    // them at 32.
    extension(p, QPointF(x_ant, g + 20), QPointF(x_ant, g + 40));
    extension(p, QPointF(x_bld, g + 20), QPointF(x_bld, g + 40));
    dimension(p, QPointF(x_ant, g + 32), QPointF(x_bld, g + 32), QStringLiteral("d"),
              QPointF(0, -15));
    if (other_height) {
        dimension(p, QPointF(620, g), QPointF(620, roof), QStringLiteral("h'"), QPointF(-2, -40));
    } else {
        extension(p, QPointF(x_bld + 200, roof), QPointF(625, roof));
        dimension(p, QPointF(620, g), QPointF(620, roof), QStringLiteral("\u2248h"),
                  QPointF(-2, -40));
    }
    propagation(p, QPointF(150, 60), QPointF(600, 60));
    caption(p, QRectF(0, 10, 640, 30),
            other_height
                ? QStringLiteral("Category 3: antenna at ground level, building of height h'")
                : QStringLiteral("Category 2: antenna at ground level, building of about height h"),
            16, true);
    return img;
}

// The side view is built outwards from the mast at x = 320: the antenna centre is 7 m above the
// roof, at y = 146, and the exclusion area reaches 6 m, or 132 pixels, to either side, from x =
// 188 to 452. Changing `h_px` or `a_px` moves the dimensions with them.
QImage draw_acc4a() {
    QImage img = canvas(640, 520);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double g = 450;
    ground(p, g, 0, 640);
    const double roof = 300;
    building(p, QRectF(60, roof, 520, g - roof));
    const double x_ant = 320;
    const double h_px = 7 * metre;
    mast(p, x_ant, roof - h_px, roof);
    const QPointF c = antenna(p, x_ant, roof - h_px);
    const double a_px = 6 * metre;
    // The exclusion area on the roof, side view.
    p.save();
    p.setPen(QPen(danger, 2));
    p.setBrush(QColor(200, 40, 40, 60));
    p.drawRect(QRectF(x_ant - a_px, roof - 8, 2 * a_px, 8));
    p.restore();
    caption(p, QRectF(x_ant - a_px, roof + 8, 2 * a_px, 22), QStringLiteral("exclusion area"), 13);
    // The person stands at x = 486, outside the area. The dimension is off because its label would
    // be centred near x = 443, on top of the area's edge.
    person(p, x_ant + a_px + 34, roof, 2 * metre, false);
    extension(p, QPointF(x_ant, roof - 10), QPointF(x_ant, roof - 40));
    dimension(p, QPointF(x_ant, roof - 26), QPointF(x_ant + a_px, roof - 26), QStringLiteral("a"),
              QPointF(0, -14));
    extension(p, c, QPointF(x_ant - a_px - 50, c.y()));
    extension(p, QPointF(x_ant - a_px - 10, roof), QPointF(x_ant - a_px - 60, roof));
    dimension(p, QPointF(x_ant - a_px - 45, roof), QPointF(x_ant - a_px - 45, c.y()),
              QStringLiteral("h"), QPointF(-16, 0));
    // Plan view: a circle of radius a around the antenna.
    const QPointF centre(540, 120);
    p.save();
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(460, 40, 160, 160));
    p.setPen(QPen(danger, 2));
    p.setBrush(QColor(200, 40, 40, 60));
    p.drawEllipse(centre, 50, 50);
    p.setBrush(danger);
    p.drawEllipse(centre, 4, 4);
    p.restore();
    dimension(p, centre, centre + QPointF(50, 0), QStringLiteral("a"), QPointF(0, -12));
    caption(p, QRectF(460, 200, 160, 22), QStringLiteral("plan view"), 13);
    // The caption's box ends at x = 450, short of the plan view that begins at 460.
    caption(p, QRectF(0, 10, 450, 50),
            QStringLiteral("Category 4: antenna at height h, exclusion area of radius a"), 16,
            true);
    return img;
}

// Vertical half-wave dipole and its figure-eight vertical pattern.
QImage draw_dir1() {
    QImage img = canvas(640, 520);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(320, 270);
    // Pattern sin(theta) from the dipole axis, in the vertical plane.
    p.save();
    p.setPen(QPen(QColor(230, 140, 20), 2));
    p.setBrush(QColor(255, 170, 40, 90));
    // The sign mirrors one curve to both sides of the dipole.
    for (const int side : {-1, 1}) {
        QPainterPath lobe(c);
        // The angle runs from straight up to straight down, and r is 0 at both ends, so each lobe
        // starts and closes at the feed point. At 90 degrees the point is 220 to the side; at 45
        // it is 110 to the side and 110 up.
        for (int deg = 0; deg <= 180; ++deg) {
            const double th = qDegreesToRadians(double(deg));
            const double r = 220 * std::sin(th);
            lobe.lineTo(c + QPointF(side * r * std::sin(th), -r * std::cos(th)));
        }
        lobe.closeSubpath();
        p.drawPath(lobe);
    }
    p.restore();
    p.save();
    p.setPen(QPen(steel, 6, Qt::SolidLine, Qt::RoundCap));
    // The arms start 8 pixels from the centre to leave a gap for the feed point, and end at 120,
    // the span the dimension line below measures.
    p.drawLine(c + QPointF(0, -8), c + QPointF(0, -120));
    p.drawLine(c + QPointF(0, 8), c + QPointF(0, 120));
    p.setPen(QPen(ink, 1.5));
    p.drawLine(c + QPointF(0, 8), c + QPointF(0, 0));
    p.restore();
    p.save();
    p.setBrush(danger);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 5, 5);
    p.restore();
    dimension(p, c + QPointF(-40, -120), c + QPointF(-40, 120), QStringLiteral("\u03BB/2"),
              QPointF(-26, 0));
    caption(p, QRectF(0, 10, 640, 30), QStringLiteral("Vertical half-wave dipole"), 18, true);
    caption(p, QRectF(0, 470, 640, 40),
            QStringLiteral("vertical radiation pattern: maximum in the horizontal plane"), 14);
    return img;
}

// Broad-coverage antenna with tilt and half-power beamwidth, and a pencil-beam dish.
QImage draw_dir2() {
    QImage img = canvas(640, 520);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Upper half: sector antenna.
    const QPointF c(90, 130);
    const double tilt = 10;
    const double width = 24;
    // With tilt 10 and width 24 the sides lie 2 degrees above and 22 below the horizontal. The
    // beamwidth arc further down uses the same two values and so meets these sides.
    main_beam(p, c, tilt, width, 470);
    p.save();
    p.setPen(QPen(ink, 1.2, Qt::DashLine));
    p.drawLine(c, c + QPointF(510, 0)); // horizontal
    p.setPen(QPen(QColor(230, 140, 20), 1.5, Qt::DashLine));
    p.drawLine(
        c, c + QPointF(std::cos(qDegreesToRadians(tilt)), std::sin(qDegreesToRadians(tilt))) * 500);
    // Side lobes, small.
    p.setPen(QPen(QColor(230, 140, 20), 1.5));
    p.setBrush(QColor(255, 170, 40, 60));
    for (const double dir : {-40.0, 55.0}) {
        // The painter is moved to the antenna and then turned, so the ellipse, which starts at x =
        // 0, grows out of the antenna's centre. Restoring inside the loop keeps the second lobe
        // from adding its turn to the first. Positive angles turn clockwise on screen: -40 points
        // up, 55 down.
        p.save();
        p.translate(c);
        p.rotate(dir);
        p.drawEllipse(QRectF(0, -10, 90, 20));
        p.restore();
    }
    p.restore();
    // Painted after the beam and lobes so that the panel covers the point where they meet. The
    // mast then starts 30 lower, at the panel's bottom edge.
    antenna(p, c.x(), c.y(), false);
    mast(p, c.x(), c.y() + 30, 250);
    // Tilt arc.
    p.save();
    p.setPen(QPen(dims, 1.6));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, while the
    // tilt goes downwards; hence the minus. The beamwidth arc follows the same rule: it starts at
    // +32, 2 degrees above the horizontal, and sweeps -384, which is 24 degrees down.
    p.drawArc(QRectF(c.x() - 330, c.y() - 330, 660, 660), 0, int(-tilt * 16));
    p.setFont(font(20, true, true));
    p.drawText(QPointF(c.x() + 336, c.y() + 36), QStringLiteral("\u03B1"));
    // Beamwidth arc between the half-power directions.
    p.drawArc(QRectF(c.x() - 200, c.y() - 200, 400, 400), int(-(tilt - width / 2) * 16),
              int(-width * 16));
    p.drawText(QPointF(c.x() + 206, c.y() + 52), QStringLiteral("\u03B8"));
    p.restore();
    caption(p, QRectF(150, 8, 480, 44),
            QStringLiteral(
                "Broad coverage antenna: beam tilt \u03B1, vertical half-power beamwidth \u03B8"),
            15, true);
    caption(p, QRectF(380, 82, 250, 22), QStringLiteral("side lobes: maximum amplitude in dB"), 12);

    // Lower half: pencil beam from a dish.
    const QPointF d(110, 400);
    main_beam(p, d, -6, 5, 490);
    p.save();
    p.setPen(QPen(steel, 4));
    p.setBrush(QColor(235, 235, 240));
    QPainterPath dish;
    dish.moveTo(d + QPointF(-16, -46));
    // The control point at -40 pulls the curve only to x = -28 at its middle, which is why the
    // feed arm and the post below start at -28: they touch the reflector there. Move the control
    // point and both must follow.
    dish.quadTo(d + QPointF(-40, 0), d + QPointF(-16, 46));
    p.drawPath(dish);
    p.drawLine(d + QPointF(-28, 0), d);
    p.drawLine(d + QPointF(-28, 0), QPointF(d.x() - 28, 500));
    p.restore();
    p.save();
    p.setBrush(danger);
    p.setPen(Qt::NoPen);
    p.drawEllipse(d, 4.5, 4.5);
    p.restore();
    caption(p, QRectF(150, 420, 480, 44),
            QStringLiteral("High-gain antenna: \"pencil\" beam, circularly symmetrical"), 15, true);
    // Painted last here, so the surface line lies over the foot of the dish's post, which ends at
    // the same y of 500.
    ground(p, 500, 0, 640);
    return img;
}

// The logo, in the 118 x 118 units of its bitmap. One description serves the bitmap, the
// desktop icons at every size and the scalable icon, so that they cannot drift apart.
namespace logo {

const QColor disc_colour(170, 75, 35);
const QColor bird_colour(250, 236, 210);
constexpr double side = 118;
// Centred in the square at (59, 59) with radius 55, which leaves a margin of 4.
constexpr QRectF disc(4, 4, 110, 110);

// A kestrel hovering: swept wings and a fanned tail, as move/line/cubic steps.
struct step {
    // The letter tells how much of `at` counts: two values for M and L, six for C, and the rest
    // stay zero. It must also be a valid SVG command with absolute coordinates, since svg() copies
    // it unchanged.
    char op;
    std::array<double, 6> at;
};
// The outline mirrors itself about x = 59, for instance the wing tips at 12 and 106, so a moved
// point needs its partner moved too. The last curve returns to the starting point, which closes
// the shape.
constexpr step bird[] = {
    {'M', {59, 40}},
    {'C', {45, 30, 28, 30, 12, 40}},
    {'C', {30, 44, 44, 50, 54, 58}},
    {'L', {50, 86}},
    {'L', {59, 82}},
    {'L', {68, 86}},
    {'L', {64, 58}},
    {'C', {74, 50, 88, 44, 106, 40}},
    {'C', {90, 30, 73, 30, 59, 40}},
};
constexpr QPointF head(59, 38);
constexpr double head_radius = 6;

// Two waves rising from below the tail: arcs from 40 to 140 degrees, counter-clockwise.
constexpr QPointF waves_centre(59, 96);
constexpr std::array<double, 2> wave_radii{10, 17};
// In degrees as Qt counts them, with 90 at the top; 40 plus a span of 100 ends at 140, so the arcs
// are symmetrical about the vertical.
constexpr double wave_from = 40;
constexpr double wave_span = 100;
constexpr double wave_width = 2.2;

// Works in logo units and leaves scaling to the caller: draw_logo uses it one to one, draw_icon
// scales the painter first. A change to the shapes or pens here needs the same change in svg().
void paint(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc_colour);
    p.drawEllipse(disc);
    p.setBrush(bird_colour);
    QPainterPath path;
    for (const auto& [op, a] : bird) {
        if (op == 'M') {
            path.moveTo(a[0], a[1]);
        } else if (op == 'L') {
            path.lineTo(a[0], a[1]);
        } else {
            path.cubicTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        }
    }
    p.drawPath(path);
    p.drawEllipse(head, head_radius, head_radius);
    p.setPen(QPen(bird_colour, wave_width)); // square caps, as in the scalable icon
    p.setBrush(Qt::NoBrush);
    for (const double r : wave_radii) {
        p.drawArc(QRectF(waves_centre.x() - r, waves_centre.y() - r, 2 * r, 2 * r),
                  int(wave_from * 16), int(wave_span * 16));
    }
    p.restore();
}

// Gives the form #rrggbb, without alpha: the disc's colour becomes #aa4b23.
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Six significant digits, and a decimal point in every locale, which SVG needs.
QString num(double v) {
    return QString::number(v, 'g', 6);
}

// The same drawing as SVG. The bird is filled even-odd, as a QPainterPath is by default.
QByteArray svg() {
    QString d;
    for (const auto& [op, a] : bird) {
        d += QLatin1Char(op);
        // Must agree with the number of values paint() reads for the same letter. The first number
        // follows the letter directly, giving "M59 40" and then "C45 30 28 30 12 40".
        const int n = op == 'C' ? 6 : 2;
        for (int i = 0; i < n; ++i) {
            d += (i == 0 ? QString() : QStringLiteral(" ")) + num(a[i]);
        }
    }
    d += QLatin1Char('Z');
    QString waves;
    for (const double r : wave_radii) {
        // Qt's angles grow counter-clockwise with y pointing up; SVG's y points down, so the
        // same turn is a sweep flag of 0.
        const auto at = [&](double deg) {
            const double t = qDegreesToRadians(deg);
            return num(waves_centre.x() + r * std::cos(t)) + QLatin1Char(' ') +
                   num(waves_centre.y() - r * std::sin(t));
        };
        // For radius 10 this yields "M66.6604 89.5721A10 10 0 0 0 51.3396 89.5721". The large-arc
        // flag, the zero before the sweep flag, is right only while the span stays under 180
        // degrees.
        waves += QStringLiteral("M%1A%2 %2 0 0 0 %3")
                     .arg(at(wave_from), num(r), at(wave_from + wave_span));
    }
    // The first arg call replaces %1 to %9 together, and the second fills the remaining %10 to
    // %12. The path put in by the first call contains no percent sign, so the second cannot
    // mistake part of it for a marker.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\">\n"
                       "  <circle cx=\"%2\" cy=\"%3\" r=\"%4\" fill=\"%5\"/>\n"
                       "  <path d=\"%6\" fill=\"%7\" fill-rule=\"evenodd\"/>\n"
                       "  <circle cx=\"%8\" cy=\"%9\" r=\"%10\" fill=\"%7\"/>\n"
                       "  <path d=\"%11\" fill=\"none\" stroke=\"%7\" stroke-width=\"%12\" "
                       "stroke-linecap=\"square\"/>\n"
                       "</svg>\n")
            .arg(num(side), num(disc.center().x()), num(disc.center().y()), num(disc.width() / 2),
                 hex(disc_colour), d, hex(bird_colour), num(head.x()), num(head.y()))
            .arg(num(head_radius), waves, num(wave_width));
    return text.toUtf8();
}

} // namespace logo

QImage draw_logo() {
    QImage img(int(logo::side), int(logo::side), QImage::Format_RGB888);
    // The format has no alpha, so the corners outside the disc need a colour of their own.
    img.fill(Qt::white);
    QPainter p(&img);
    logo::paint(p);
    return img;
}

// The logo on a transparent square, for the desktop's icon theme and the window's icon.
QImage draw_icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // `side` is a double, so the division keeps its fraction: 48 / 118 is about 0.41. The shapes
    // are drawn anew at each size, not resampled from a bitmap, and the wave lines thin out with
    // them.
    p.scale(size / logo::side, size / logo::side);
    logo::paint(p);
    return img;
}

QImage draw_emblem() {
    QImage img(416, 158, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 94, 160);
    const QPointF c(79, 79);
    const double r = 62;
    p.setPen(QPen(blue, 3));
    p.setBrush(QColor(225, 238, 250));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(blue, 1.6));
    p.setBrush(Qt::NoBrush);
    // Ellipses of full height and reduced width, 21.7 and 43.4 pixels either side, stand for
    // meridians seen from the front.
    for (const double k : {0.35, 0.7}) {
        p.drawEllipse(c, r * k, r); // meridians
    }
    p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
    for (const double lat : {-0.6, -0.3, 0.0, 0.3, 0.6}) {
        const double y = c.y() + lat * r;
        // Half the chord at this height, so each parallel ends on the globe's outline: at 0.6 of
        // the radius it is 0.8 × 62 = 49.6.
        const double half = std::sqrt(r * r - (lat * r) * (lat * r));
        p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
    p.setPen(blue);
    p.setFont(font(25, true));
    p.drawText(QRectF(156, 22, 256, 114), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("International Telecommunication Union"));
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform when constructed. The
    // offscreen platform lets the program run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Counted after the application object is built, because that removes Qt's own options from
    // argc and argv.
    if (argc < 3) {
        std::fprintf(stderr, "usage: draw_pictures PICTURE_DIR RESOURCE_DIR [ICON_DIR SIZE...]\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir resources(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(pictures.path());
    QDir().mkpath(resources.path());
    // Pairs each path with the function that draws it. Nothing is drawn until the loop at the end,
    // so a bad icon size stops the program before any picture is written. The path's ending
    // decides the format there.
    std::vector<std::pair<QString, std::function<QImage()>>> files{
        {pictures.filePath(QStringLiteral("acc1.bmp")), draw_acc1},
        {pictures.filePath(QStringLiteral("acc2.bmp")), [] { return draw_ground_level(false); }},
        {pictures.filePath(QStringLiteral("acc3.bmp")), [] { return draw_ground_level(true); }},
        {pictures.filePath(QStringLiteral("acc4a.bmp")), draw_acc4a},
        {pictures.filePath(QStringLiteral("dir1.bmp")), draw_dir1},
        {pictures.filePath(QStringLiteral("dir2.bmp")), draw_dir2},
        {resources.filePath(QStringLiteral("logo.argb32")), draw_logo},
        {resources.filePath(QStringLiteral("emblem.argb32")), draw_emblem},
    };
    if (argc > 3) {
        const QDir icons(QString::fromLocal8Bit(argv[3]));
        QDir().mkpath(icons.path());
        for (int i = 4; i < argc; ++i) {
            bool ok = false;
            const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
            // Text such as "48px" fails the conversion. The limits themselves, 8 and 1024, are
            // accepted.
            if (!ok || size < 8 || size > 1024) {
                std::fprintf(stderr, "draw_pictures: '%s' is not an icon size\n", argv[i]);
                return 2;
            }
            // `size` is captured by value because the function runs long after this pass of the
            // loop has ended.
            files.emplace_back(icons.filePath(QStringLiteral("kestrel-%1.png").arg(size)),
                               [size] { return draw_icon(size); });
            files.emplace_back(icons.filePath(QStringLiteral("kestrel-%1.argb32").arg(size)),
                               [size] { return draw_icon(size); });
        }
        const QString path = icons.filePath(QStringLiteral("kestrel.svg"));
        QFile svg(path);
        const QByteArray text = logo::svg();
        const bool written = svg.open(QIODevice::WriteOnly) && svg.write(text) == text.size();
        // Writes are buffered, so a failure such as a full disk may appear only when closing
        // flushes them; the error is therefore checked after this.
        svg.close();
        if (!written || svg.error() != QFileDevice::NoError) {
            std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Stops at the first file that cannot be written; those before it stay on disk, and the exit
    // code of 1 reports the failure.
    for (const auto& [path, draw] : files) {
        bool written = false;
        if (path.endsWith(QLatin1String(".argb32"))) {
            QFile raw(path);
            const QByteArray bytes = kestrel::raw_picture_bytes(draw());
            written = raw.open(QIODevice::WriteOnly) && raw.write(bytes) == bytes.size();
            raw.close();
            // Checked after closing for the same reason as the SVG, and an earlier failure to open
            // or write is kept.
            written = written && raw.error() == QFileDevice::NoError;
        } else {
            const bool bmp = path.endsWith(QLatin1String(".bmp"));
            written = draw().save(path, bmp ? "BMP" : "PNG");
        }
        if (!written) {
            std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
