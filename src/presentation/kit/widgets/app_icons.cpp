/*
 * Draws the application's icons as vector shapes and turns them into QIcons. paintAppIcon() maps a
 * 24-unit grid onto the target box, sets the pen and an empty brush, and lets draw() pick the
 * function for the icon. Those functions rely on that pen and brush, and the ones that change them
 * restore them afterwards. appIcon() paints the same shapes into pixmaps at single and double
 * density, and appIconByName() turns a text name into an icon through the kNames table. A new icon
 * needs a drawing function and a case in draw(), plus a row in kNames if it is to be found by
 * name.
 */
#include "presentation/kit/widgets/app_icons.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

// Every icon is drawn on a 24 × 24 grid with a stroke of two units, its
// outermost strokes about a unit inside the grid's edge. Straight strokes lie
// on whole units where they can, so that they stay sharp at 24 and 48 pixels.
constexpr qreal kGrid = 24.0;
// Half of it falls on each side of a path, so shapes need more than two units between their paths
// to show a gap.
constexpr qreal kStroke = 2.0;

QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    // Degrees clockwise from east, in the grid's y-down coordinates.
    const qreal a = degrees * std::numbers::pi / 180.0;
    // Around (12, 12) with radius 9.5, 90 degrees gives (12, 21.5), the lowest point, since y
    // grows downwards.
    return {centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)};
}

// The square that encloses the circle, as drawEllipse() and arcTo() want it: centre (12, 12) and
// radius 9.5 give a square from 2.5 to 21.5 both ways.
QRectF around(QPointF centre, qreal radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// A solid dot, for window panes, keys and the like.
void dot(QPainter& p, QPointF at, qreal radius = 1.15) {
    // Read before the pen is switched off: setPen(Qt::NoPen) puts a new pen in place and the
    // icon's colour would be lost.
    const QColor color = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(around(at, radius));
    p.restore();
}

// A person's head and shoulders: the head a circle, the shoulders a rounded
// arch from `left` to `right` standing on the baseline. Gives the outline the
// person covers, for drawing someone behind.
QPainterPath person(QPainter& p, QPointF head, qreal headRadius, qreal left, qreal right, qreal shoulders,
                    qreal base) {
    // The curve's control points are fractions of the half width, so the arch keeps its form at
    // any width. With left 4.5, right 19.5 and shoulders 14.5, half is 7.5: the sides rise
    // straight to 18.625 and the arch peaks at (12, 14.5).
    const qreal mid = (left + right) / 2;
    const qreal half = (right - left) / 2;
    QPainterPath body;
    body.moveTo(left, base);
    body.lineTo(left, shoulders + half * 0.55);
    body.cubicTo(left, shoulders + half * 0.15, mid - half * 0.55, shoulders, mid, shoulders);
    body.cubicTo(mid + half * 0.55, shoulders, right, shoulders + half * 0.15, right, shoulders + half * 0.55);
    // The path stays open, so no stroke is drawn along the baseline.
    body.lineTo(right, base);
    p.drawEllipse(around(head, headRadius));
    p.drawPath(body);

    QPainterPath covered = body;
    // The copy is closed because here the body counts as an area, not as a line.
    covered.closeSubpath();
    covered.addEllipse(around(head, headRadius));
    QPainterPathStroker edge;
    // Four units reach two outwards from the path; the painted stroke fills the first and the
    // second stays empty.
    edge.setWidth(2 * kStroke);  // the stroke and as much again of clear space
    // The stroke alone is only a ring, so it is joined with the inside; otherwise the person
    // behind would show through the body.
    return covered.united(edge.createStroke(covered)).simplified();
}

// Draws with everything inside `shape` left out, so that what is drawn seems
// to pass behind it.
template <class Draw>
void behind(QPainter& p, const QPainterPath& shape, Draw draw) {
    QPainterPath everything;
    // Runs from -24 to 48, well beyond the grid, so that the only thing cut away is the shape and
    // not a stroke near the grid's edge.
    everything.addRect(QRectF(-kGrid, -kGrid, 3 * kGrid, 3 * kGrid));
    p.save();
    // Intersecting keeps a clip the caller has already set on the painter, where replacing it
    // would let the icon spill out.
    p.setClipPath(everything.subtracted(shape), Qt::IntersectClip);
    draw();
    p.restore();
}

// The tiles span 3 to 10 and 14 to 21, which leaves two clear units between their strokes and
// equal margins all round.
void drawDashboard(QPainter& p) {
    for (const QPointF& at : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14), QPointF(14, 14)})
        p.drawRoundedRect(QRectF(at, QSizeF(7, 7)), 1.6, 1.6);
}

void drawRobotArm(QPainter& p) {
    // The floor plate and the turret on it.
    p.drawLine(QPointF(3, 21), QPointF(15, 21));
    QPainterPath turret;
    turret.moveTo(5.5, 21);
    // Qt's arc angles run anticlockwise from east, so this starts at the left end (5.5, 21) and
    // sweeps clockwise over the top to (12.5, 21). The top, (9, 17.5), is where the lower arm
    // begins.
    turret.arcTo(QRectF(5.5, 17.5, 7, 7), 180, -180);
    p.drawPath(turret);
    // The lower arm up to the elbow joint, the upper arm out to the wrist.
    const QPointF shoulder(9, 17.5), elbow(6, 6.5), wrist(16.5, 8.5);
    constexpr qreal kJoint = 2.2;
    p.drawEllipse(around(elbow, kJoint));
    // Both lines end at the elbow because setLength() moves the end point and keeps the start.
    // Taking off the joint's radius makes them stop on its circle: the lower arm shrinks from
    // about 11.4 to 9.2 units.
    QLineF lower(shoulder, elbow), upper(wrist, elbow);
    lower.setLength(lower.length() - kJoint);
    upper.setLength(upper.length() - kJoint);
    p.drawLine(lower);
    p.drawLine(upper);
    // The gripper hanging from the wrist, its jaws open.
    QPainterPath gripper;
    // Each moveTo() starts a separate stroke in the same path: first the short drop from the
    // wrist, then the jaws, which lie evenly about the wrist's x of 16.5.
    gripper.moveTo(wrist);
    gripper.lineTo(wrist.x(), 11);
    gripper.moveTo(14.5, 17);
    gripper.lineTo(13, 15);
    gripper.lineTo(13, 11);
    gripper.lineTo(20, 11);
    gripper.lineTo(20, 15);
    gripper.lineTo(18.5, 17);
    p.drawPath(gripper);
}

void drawInventoryBox(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3, 18, 5), 1.2, 1.2);
    QPainterPath body;
    // The body is open at the top; the lower edge of the lid, at y = 8, closes it.
    body.moveTo(5, 8);
    body.lineTo(5, 19);
    body.quadTo(5, 21, 7, 21);
    body.lineTo(17, 21);
    body.quadTo(19, 21, 19, 19);
    body.lineTo(19, 8);
    p.drawPath(body);
    p.drawLine(QPointF(10, 12), QPointF(14, 12));
}

// A banknote: the note, the marks at either end and, unless something
// crosses it, the medallion in the middle.
void drawBanknote(QPainter& p, bool medallion) {
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
    dot(p, QPointF(5.8, 12));
    dot(p, QPointF(18.2, 12));
    if (medallion) p.drawEllipse(around(QPointF(12, 12), 3.2));
}

void drawMoney(QPainter& p) { drawBanknote(p, true); }

void drawMoneyOff(QPainter& p) {
    // The note is cut where the slash crosses it, so that the two stay apart.
    QPainterPath slash;
    slash.moveTo(3, 3);
    slash.lineTo(21, 21);
    QPainterPathStroker gap;
    // The gap reaches two units to each side of the slash's centre line and the slash itself
    // covers one, which leaves one clear unit along either side.
    gap.setWidth(2 * kStroke);
    gap.setCapStyle(Qt::FlatCap);
    behind(p, gap.createStroke(slash), [&] { drawBanknote(p, false); });
    // Drawn outside behind(), whose clip would cut away the slash as well.
    p.drawPath(slash);
}

void drawOffice(QPainter& p) {
    // The tower, the lower wing beside it and the ground.
    QPainterPath outline;
    outline.moveTo(4, 21);
    outline.lineTo(4, 4.5);
    outline.quadTo(4, 3, 5.5, 3);
    outline.lineTo(12.5, 3);
    outline.quadTo(14, 3, 14, 4.5);
    outline.lineTo(14, 21);
    // The wing starts on the tower's right wall and has no left side of its own, so the shared
    // wall is stroked once.
    outline.moveTo(14, 9);
    outline.lineTo(18.5, 9);
    outline.quadTo(20, 9, 20, 10.5);
    outline.lineTo(20, 21);
    outline.moveTo(2, 21);
    outline.lineTo(22, 21);
    p.drawPath(outline);
    // The panes at 7.5 and 10.5 lie evenly about x = 9, the middle of the tower.
    for (qreal y : {7.0, 11.0, 15.0}) {
        dot(p, QPointF(7.5, y));
        dot(p, QPointF(10.5, y));
    }
    dot(p, QPointF(17, 13));
    dot(p, QPointF(17, 16.5));
}

void drawShieldPerson(QPainter& p) {
    // The outline mirrors about x = 12, control points included: 20 answers to 4 and 16.5 to 7.5.
    // Moving a point on one side calls for the same move on the other.
    QPainterPath shield;
    shield.moveTo(12, 2.5);
    shield.lineTo(20, 5.2);
    shield.lineTo(20, 11);
    shield.cubicTo(20, 15.8, 16.5, 19.5, 12, 21.5);
    shield.cubicTo(7.5, 19.5, 4, 15.8, 4, 11);
    shield.lineTo(4, 5.2);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawEllipse(around(QPointF(12, 9.6), 2.1));
    QPainterPath shoulders;
    shoulders.moveTo(8.3, 16.6);
    shoulders.cubicTo(8.9, 14.6, 10.3, 13.8, 12, 13.8);
    shoulders.cubicTo(13.7, 13.8, 15.1, 14.6, 15.7, 16.6);
    p.drawPath(shoulders);
}

void drawTill(QPainter& p) {
    // The customer display on its post.
    p.drawRoundedRect(QRectF(12, 2, 8, 5), 1, 1);
    // The post runs from the display's lower edge at y = 7 to the top of the keyboard at y = 10,
    // so moving either part means changing this line.
    p.drawLine(QPointF(16, 7), QPointF(16, 10));
    // The keyboard, sloping, over the cash drawer.
    QPainterPath body;
    body.moveTo(5, 10);
    body.lineTo(19, 10);
    body.lineTo(20.5, 16);
    body.lineTo(3.5, 16);
    body.closeSubpath();
    p.drawPath(body);
    dot(p, QPointF(8, 13));
    dot(p, QPointF(12, 13));
    dot(p, QPointF(16, 13));
    p.drawRoundedRect(QRectF(3, 16, 18, 5), 1.2, 1.2);
    p.drawLine(QPointF(10, 18.5), QPointF(14, 18.5));
}

void drawBank(QPainter& p) {
    QPainterPath roof;
    roof.moveTo(3, 9);
    roof.lineTo(12, 3);
    roof.lineTo(21, 9);
    roof.closeSubpath();
    p.drawPath(roof);
    // Round caps add a unit at each end, so the columns reach from 11 to 18.5 and stay clear of
    // the roof's stroke, which ends at 10, and the ground's, which begins at 20.
    for (qreal x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(QPointF(x, 12), QPointF(x, 17.5));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

void drawBarChart(QPainter& p) {
    QPainterPath axes;
    axes.moveTo(3, 3);
    axes.lineTo(3, 19);
    axes.quadTo(3, 21, 5, 21);
    axes.lineTo(21, 21);
    p.drawPath(axes);
    // The bars share a foot at y = 17; with its cap each ends at 18, two units above the stroke of
    // the axis.
    p.drawLine(QPointF(8, 17), QPointF(8, 12));
    p.drawLine(QPointF(13, 17), QPointF(13, 6));
    p.drawLine(QPointF(18, 17), QPointF(18, 9.5));
}

void drawCompass(QPainter& p) {
    p.drawEllipse(around(QPointF(12, 12), 9.5));
    // The needle is symmetric about the centre (12, 12): (16, 8) lies opposite (8, 16), and (13.6,
    // 13.6) opposite (10.4, 10.4).
    QPainterPath needle;
    needle.moveTo(16, 8);
    needle.lineTo(13.6, 13.6);
    needle.lineTo(8, 16);
    needle.lineTo(10.4, 10.4);
    needle.closeSubpath();
    p.drawPath(needle);
}

void drawLogout(QPainter& p) {
    QPainterPath door;
    // The frame is left open on the right, between y = 3 and 21, and the arrow passes out through
    // that opening.
    door.moveTo(10, 3);
    door.lineTo(5, 3);
    door.quadTo(3, 3, 3, 5);
    door.lineTo(3, 19);
    door.quadTo(3, 21, 5, 21);
    door.lineTo(10, 21);
    p.drawPath(door);
    QPainterPath arrow;
    arrow.moveTo(9, 12);
    arrow.lineTo(21, 12);
    arrow.moveTo(16.5, 7.5);
    arrow.lineTo(21, 12);
    arrow.lineTo(16.5, 16.5);
    p.drawPath(arrow);
}

void drawPeople(QPainter& p) {
    // The nearer person is drawn first because person() returns the outline that the one behind is
    // clipped against.
    const QPainterPath front = person(p, QPointF(9, 8), 3.5, 2, 16, 14.5, 21);
    behind(p, front, [&] { person(p, QPointF(15.5, 6.5), 3.2, 11, 22, 13, 21); });
}

void drawHome(QPainter& p) {
    QPainterPath roof;
    roof.moveTo(2.5, 11);
    roof.lineTo(12, 3);
    roof.lineTo(21.5, 11);
    p.drawPath(roof);
    QPainterPath walls;
    // The walls start just under the roof line, which is at about y = 8.9 where x = 5, so their
    // round caps run into the roof's stroke and leave no gap.
    walls.moveTo(5, 9.5);
    walls.lineTo(5, 19.5);
    walls.quadTo(5, 21, 6.5, 21);
    walls.lineTo(17.5, 21);
    walls.quadTo(19, 21, 19, 19.5);
    walls.lineTo(19, 9.5);
    walls.moveTo(10, 21);
    walls.lineTo(10, 15);
    walls.lineTo(14, 15);
    walls.lineTo(14, 21);
    p.drawPath(walls);
}

void drawReceipt(QPainter& p) {
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21.5);
    // The torn edge, right to left.
    const qreal step = 14.0 / 6;
    // Odd points go up to 19.5 and even ones down to 21.5. With an even number of steps the last
    // point is (5, 21.5), level with the right corner where the edge began.
    for (int i = 1; i <= 6; ++i) paper.lineTo(19 - i * step, i % 2 == 1 ? 19.5 : 21.5);
    paper.closeSubpath();
    p.drawPath(paper);
    p.drawLine(QPointF(8.5, 7), QPointF(15.5, 7));
    p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
    p.drawLine(QPointF(8.5, 15), QPointF(12.5, 15));
}

void drawSettings(QPainter& p) {
    // Eight teeth on a wheel, a hole in the middle.
    const QPointF centre(12, 12);
    constexpr int kTeeth = 8;
    constexpr qreal kOuter = 9.5, kInner = 6.9;
    // A tooth is wider in degrees at its root, but the outer circle is larger: the half widths
    // come to about 1.6 units at the root and 1.4 at the tip, a slight taper.
    constexpr qreal kTopHalf = 8.5, kRootHalf = 13.5;  // half widths of a tooth, in degrees
    QPainterPath gear;
    for (int i = 0; i < kTeeth; ++i) {
        // The teeth stand 45 degrees apart; each takes up 27 degrees at its root and leaves 18 for
        // the valley.
        const qreal a = i * 360.0 / kTeeth;
        const QPointF root = onCircle(centre, kInner, a - kRootHalf);
        if (i == 0)
            gear.moveTo(root);
        else
            gear.lineTo(root);
        gear.lineTo(onCircle(centre, kOuter, a - kTopHalf));
        gear.lineTo(onCircle(centre, kOuter, a + kTopHalf));
        gear.lineTo(onCircle(centre, kInner, a + kRootHalf));
        // Along the wheel to the next tooth.
        const qreal from = a + kRootHalf, to = a + 360.0 / kTeeth - kRootHalf;
        // Short chords stand in for the arc. After the tooth at 0 degrees the valley runs from
        // 13.5 to 31.5, with points at 18, 22.5 and 27; the end itself is left out, as it is the
        // next tooth's first root point.
        for (int k = 1; k < 4; ++k) gear.lineTo(onCircle(centre, kInner, from + (to - from) * k / 4));
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(around(centre, 3));
}

void drawRoute(QPainter& p) {
    // From the start at the bottom left, to and fro, up to the end at the top right.
    p.drawEllipse(around(QPointF(5, 19), 2));
    p.drawEllipse(around(QPointF(19, 5), 2));
    QPainterPath road;
    // The road starts and ends on the rims of the two circles, at x = 7 and x = 17, not at their
    // centres, so the circles stay empty inside.
    road.moveTo(7, 19);
    road.lineTo(16, 19);
    // From the bottom of the circle, (16, 19), anticlockwise round the right to its top, (16, 12).
    road.arcTo(around(QPointF(16, 15.5), 3.5), -90, 180);
    road.lineTo(8, 12);
    // 270 degrees is the bottom again, (8, 12); the negative sweep turns round the left to (8, 5).
    // An arc that began elsewhere would be joined to the road by an extra straight line.
    road.arcTo(around(QPointF(8, 8.5), 3.5), 270, -180);
    road.lineTo(17, 5);
    p.drawPath(road);
}

void drawClipboardCheck(QPainter& p) {
    QPainterPath board;
    // The board's top edge is left open from x = 9 to 15, exactly the width of the clip drawn
    // there.
    board.moveTo(9, 4);
    board.lineTo(7, 4);
    board.quadTo(5, 4, 5, 6);
    board.lineTo(5, 19);
    board.quadTo(5, 21, 7, 21);
    board.lineTo(17, 21);
    board.quadTo(19, 21, 19, 19);
    board.lineTo(19, 6);
    board.quadTo(19, 4, 17, 4);
    board.lineTo(15, 4);
    p.drawPath(board);
    p.drawRoundedRect(QRectF(9, 2, 6, 4), 1, 1);
    QPainterPath tick;
    tick.moveTo(8.5, 13.5);
    tick.lineTo(11, 16);
    tick.lineTo(15.5, 11);
    p.drawPath(tick);
}

void drawGroupAdd(QPainter& p) {
    const QPainterPath front = person(p, QPointF(7.5, 9.5), 3, 1.5, 13.5, 15.5, 21);
    // The second person is narrower and kept to the left of x = 20, so that the plus has the top
    // right corner to itself.
    behind(p, front, [&] { person(p, QPointF(13.5, 8.5), 2.6, 10, 19.5, 14, 21); });
    p.drawLine(QPointF(20, 1.8), QPointF(20, 6.2));
    p.drawLine(QPointF(17.8, 4), QPointF(22.2, 4));
}

void drawPlay(QPainter& p) {
    p.drawEllipse(around(QPointF(12, 12), 9.5));
    QPainterPath triangle;
    // The corners average to (12, 12), so the triangle's centre of gravity, not its bounding box,
    // sits in the middle of the circle.
    triangle.moveTo(10, 8.2);
    triangle.lineTo(16, 12);
    triangle.lineTo(10, 15.8);
    triangle.closeSubpath();
    p.drawPath(triangle);
}

void drawBell(QPainter& p) {
    QPainterPath bell;
    bell.moveTo(4, 18);
    bell.quadTo(6, 16, 6, 13);
    bell.lineTo(6, 10.5);
    // The dome goes from (6, 10.5) over (12, 4.5) to (18, 10.5); its top is where the short line
    // above it ends.
    bell.arcTo(around(QPointF(12, 10.5), 6), 180, -180);
    bell.lineTo(18, 13);
    bell.quadTo(18, 16, 20, 18);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 4.5));
    QPainterPath clapper;
    clapper.moveTo(10, 21);
    // The curve passes halfway to its control point, so it hangs down to y = 22 and its stroke
    // ends at 23, still inside the grid.
    clapper.quadTo(12, 23, 14, 21);
    p.drawPath(clapper);
}

// Solid shapes take the pen's colour as their fill.
void fillWithPenColor(QPainter& p) {
    // The brush comes first, as setting the pen to none discards the colour. Callers save and
    // restore the painter around this, or later strokes would not show.
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
}

void drawCalculator(QPainter& p) {
    p.save();
    fillWithPenColor(p);
    // The body is 14.88 by 19.2 units and centred, with its top left at (4.56, 2.4). All the
    // measures below derive from it, so a change here rescales the display and keys too.
    const qreal w = kGrid * 0.62, h = kGrid * 0.8;
    const QRectF body((kGrid - w) / 2, (kGrid - h) / 2, w, h);
    QPainterPath outline;
    outline.addRoundedRect(body, kGrid * 0.08, kGrid * 0.08);
    // The display and the keys are cut out, so the icon reads on any background.
    const qreal pad = w * 0.14;
    const QRectF display(body.left() + pad, body.top() + pad, w - 2 * pad, h * 0.2);
    QPainterPath holes;
    holes.addRoundedRect(display, kGrid * 0.02, kGrid * 0.02);
    const int cols = 3, rows = 4;
    const qreal gap = w * 0.07;
    const qreal keysTop = display.bottom() + gap * 1.5;
    // Three keys have two gaps between them: (10.71 - 2 × 1.04) / 3 gives a width of about 2.88.
    // The height is what remains below the display, less the lower margin and three gaps, split
    // over four rows: about 1.63.
    const qreal keyW = (display.width() - gap * (cols - 1)) / cols;
    const qreal keyH = (body.bottom() - pad - keysTop - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            holes.addRoundedRect(QRectF(display.left() + c * (keyW + gap), keysTop + r * (keyH + gap), keyW, keyH),
                                 kGrid * 0.015, kGrid * 0.015);
    // Subtracting the holes leaves them unpainted, whereas painting them would need to know the
    // background's colour.
    p.drawPath(outline.subtracted(holes));
    p.restore();
}

// One filled shape, so that the stroke crossing the pupil is painted once.
void drawEye(QPainter& p, bool struckThrough) {
    // The pen is off while the shape is filled, so the stroker carries its own width, caps and
    // joins, matching the pen the other icons use.
    QPainterPathStroker stroker;
    stroker.setWidth(kStroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath lines;
    lines.moveTo(2, 12);
    // The control point at y = 2 pulls the lid only halfway, to y = 7; the lower lid mirrors it at
    // 17.
    lines.quadTo(12, 2, 22, 12);
    lines.quadTo(12, 22, 2, 12);
    if (struckThrough) {
        lines.moveTo(4, 20);
        lines.lineTo(20, 4);
    }
    QPainterPath pupil;
    pupil.addEllipse(around(QPointF(12, 12), 3));
    p.save();
    fillWithPenColor(p);
    // With a translucent colour, separate strokes would show darker where they overlap; the united
    // shape has one even tone.
    p.drawPath(stroker.createStroke(lines).united(pupil));
    p.restore();
}

void drawNoNetwork(QPainter& p) {
    // drawArc() counts in sixteenths of a degree: from 45 degrees over a span of 90, the top
    // quarter of the circle. Both rectangles share the centre (12, 16), with radii 10 and 6, so
    // the waves run parallel.
    p.drawArc(QRectF(2, 6, 20, 20), 45 * 16, 90 * 16);
    p.drawArc(QRectF(6, 10, 12, 12), 45 * 16, 90 * 16);
    dot(p, QPointF(12, 18));
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void drawGrowth(QPainter& p) {
    const QPointF line[] = {{3, 18}, {9, 12}, {13, 15}, {21, 6}};
    p.drawPolyline(line, 4);
    // The arrowhead's two legs meet at (21, 6), the last point of the line; they have to move
    // along with it.
    p.drawLine(QPointF(21, 6), QPointF(16, 6));
    p.drawLine(QPointF(21, 6), QPointF(21, 11));
}

void drawFactory(QPainter& p) {
    p.save();
    fillWithPenColor(p);
    const QPointF outline[] = {{2, 21}, {2, 10}, {8, 14}, {8, 10}, {14, 14}, {14, 4}, {18, 4}, {18, 21}};
    p.drawPolygon(outline, 8);
    // Starts at x = 18, the building's right edge, so the two filled shapes join without a seam
    // line.
    p.drawRect(QRectF(18, 12, 4, 9));
    p.restore();
}

void drawBriefcase(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
    p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
    p.drawLine(QPointF(3, 13), QPointF(21, 13));
}

void drawArrow(QPainter& p, bool forward) {
    QPainterPath arrow;
    arrow.moveTo(4, 12);
    arrow.lineTo(20, 12);
    arrow.moveTo(10.5, 5.5);
    arrow.lineTo(4, 12);
    arrow.lineTo(10.5, 18.5);
    // Mirrors the arrow with x' = 24 - x: the tip at (4, 12) goes to (20, 12). One set of points
    // thus serves both directions.
    if (forward) arrow = QTransform(-1, 0, 0, 1, kGrid, 0).map(arrow);
    p.drawPath(arrow);
}

void drawClose(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void drawStore(QPainter& p) {
    // The awning: a bar with three scallops under it.
    QPainterPath awning;
    awning.moveTo(3, 9);
    awning.lineTo(4.5, 3.5);
    awning.lineTo(19.5, 3.5);
    awning.lineTo(21, 9);
    // The awning's lower edge runs back from right to left, through x = 17.5, 12 and 6.5 to 3, and
    // sags to y = 10.25 between those points.
    awning.quadTo(19.25, 11.5, 17.5, 9);
    awning.quadTo(14.75, 11.5, 12, 9);
    awning.quadTo(9.25, 11.5, 6.5, 9);
    awning.quadTo(4.75, 11.5, 3, 9);
    awning.closeSubpath();
    p.drawPath(awning);
    QPainterPath front;
    front.moveTo(5, 11);
    front.lineTo(5, 20.5);
    front.lineTo(19, 20.5);
    front.lineTo(19, 11);
    front.moveTo(10, 20.5);
    front.lineTo(10, 15);
    front.lineTo(14, 15);
    front.lineTo(14, 20.5);
    p.drawPath(front);
}

void drawPerson(QPainter& p) { person(p, QPointF(12, 7.5), 4, 4.5, 19.5, 14.5, 21); }

void drawSearch(QPainter& p) {
    p.drawEllipse(around(QPointF(10.5, 10.5), 6.5));
    // Begins on the lens's rim, which at 45 degrees lies at about (15.1, 15.1), so the handle does
    // not reach into the glass.
    p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
}

void drawAdd(QPainter& p) {
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawDeleteSweep(QPainter& p) {
    // The sweep: three lines of falling length on the left.
    p.drawLine(QPointF(2.5, 8), QPointF(8, 8));
    p.drawLine(QPointF(3.5, 12.5), QPointF(8, 12.5));
    p.drawLine(QPointF(4.5, 17), QPointF(8, 17));
    // The bin: lid, handle and body.
    p.drawLine(QPointF(10.5, 6), QPointF(21.5, 6));
    p.drawLine(QPointF(14, 6), QPointF(14, 4));
    p.drawLine(QPointF(14, 4), QPointF(18, 4));
    p.drawLine(QPointF(18, 4), QPointF(18, 6));
    QPainterPath body;
    // Open at the top, since the lid's line at y = 6 already closes it.
    body.moveTo(11.5, 6);
    body.lineTo(12.3, 19.5);
    body.quadTo(12.4, 21, 14, 21);
    body.lineTo(18, 21);
    body.quadTo(19.6, 21, 19.7, 19.5);
    body.lineTo(20.5, 6);
    p.drawPath(body);
    p.drawLine(QPointF(16, 10), QPointF(16, 17));
}

void drawList(QPainter& p) {
    for (const qreal y : {6.0, 12.0, 18.0}) {
        dot(p, QPointF(5, y), 1.5);
        p.drawLine(QPointF(9.5, y), QPointF(20, y));
    }
}

void drawCart(QPainter& p) {
    QPainterPath cart;
    cart.moveTo(2.5, 4);
    cart.lineTo(5, 4);
    cart.lineTo(7.5, 15.5);
    cart.lineTo(18.5, 15.5);
    cart.lineTo(20.5, 7.5);
    // Ends where the rim meets the sloping back of the basket: between (5, 4) and (7.5, 15.5) the
    // slope is at x = 5.76 when y is 7.5.
    cart.lineTo(5.8, 7.5);
    p.drawPath(cart);
    p.drawEllipse(around(QPointF(9, 19.5), 1.5));
    p.drawEllipse(around(QPointF(17, 19.5), 1.5));
}

void drawMosaic(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3, 8, 18), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 3, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 13, 8, 8), 1.5, 1.5);
}

void drawTruck(QPainter& p) {
    p.drawRoundedRect(QRectF(2, 5, 12, 11), 1, 1);
    // The cab has no left side: it starts and ends on the cargo box's right edge, at x = 14.
    QPainterPath cab;
    cab.moveTo(14, 9);
    cab.lineTo(18, 9);
    cab.lineTo(21.5, 12.5);
    cab.lineTo(21.5, 16);
    cab.lineTo(14, 16);
    p.drawPath(cab);
    p.drawEllipse(around(QPointF(6.5, 18.5), 2));
    p.drawEllipse(around(QPointF(17.5, 18.5), 2));
}

void drawInfo(QPainter& p) {
    p.drawEllipse(around(QPointF(12, 12), 9.5));
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    dot(p, QPointF(12, 7.5), 1.3);
}

void draw(QPainter& p, AppIcon icon) {
    // There is no default case, so a compiler that checks switches over enums can report an icon
    // left out here. A value without a case draws nothing.
    switch (icon) {
    case AppIcon::Dashboard: return drawDashboard(p);
    case AppIcon::RobotArm: return drawRobotArm(p);
    case AppIcon::InventoryBox: return drawInventoryBox(p);
    case AppIcon::Money: return drawMoney(p);
    case AppIcon::Office: return drawOffice(p);
    case AppIcon::ShieldPerson: return drawShieldPerson(p);
    case AppIcon::Till: return drawTill(p);
    case AppIcon::Bank: return drawBank(p);
    case AppIcon::BarChart: return drawBarChart(p);
    case AppIcon::MoneyOff: return drawMoneyOff(p);
    case AppIcon::Compass: return drawCompass(p);
    case AppIcon::Logout: return drawLogout(p);
    case AppIcon::People: return drawPeople(p);
    case AppIcon::Home: return drawHome(p);
    case AppIcon::Receipt: return drawReceipt(p);
    case AppIcon::Settings: return drawSettings(p);
    case AppIcon::Route: return drawRoute(p);
    case AppIcon::ClipboardCheck: return drawClipboardCheck(p);
    case AppIcon::GroupAdd: return drawGroupAdd(p);
    case AppIcon::Play: return drawPlay(p);
    case AppIcon::Bell: return drawBell(p);
    case AppIcon::Calculator: return drawCalculator(p);
    case AppIcon::Eye: return drawEye(p, false);
    case AppIcon::EyeOff: return drawEye(p, true);
    case AppIcon::NoNetwork: return drawNoNetwork(p);
    case AppIcon::Growth: return drawGrowth(p);
    case AppIcon::Factory: return drawFactory(p);
    case AppIcon::Briefcase: return drawBriefcase(p);
    case AppIcon::ArrowBack: return drawArrow(p, false);
    case AppIcon::ArrowForward: return drawArrow(p, true);
    case AppIcon::Close: return drawClose(p);
    case AppIcon::Store: return drawStore(p);
    case AppIcon::Person: return drawPerson(p);
    case AppIcon::Search: return drawSearch(p);
    case AppIcon::Add: return drawAdd(p);
    case AppIcon::DeleteSweep: return drawDeleteSweep(p);
    case AppIcon::List: return drawList(p);
    case AppIcon::Cart: return drawCart(p);
    case AppIcon::Mosaic: return drawMosaic(p);
    case AppIcon::Truck: return drawTruck(p);
    case AppIcon::Info: return drawInfo(p);
    }
}

// The name is a view and does not own its text; the table's entries view string literals, which
// last for the whole run.
struct NamedIcon {
    QStringView name;
    AppIcon icon;
};

// Names are spelt with underscores, because appIconByName() turns hyphens into underscores before
// it compares: a name with a hyphen here would never match. Several names may share an icon, but a
// name entered twice yields its first entry.
constexpr std::array kNames{
    NamedIcon{u"dashboard", AppIcon::Dashboard},
    NamedIcon{u"robot_arm", AppIcon::RobotArm},
    NamedIcon{u"inventory", AppIcon::InventoryBox},
    NamedIcon{u"money", AppIcon::Money},
    NamedIcon{u"office", AppIcon::Office},
    NamedIcon{u"shield_person", AppIcon::ShieldPerson},
    NamedIcon{u"till", AppIcon::Till},
    NamedIcon{u"bank", AppIcon::Bank},
    NamedIcon{u"bar_chart", AppIcon::BarChart},
    NamedIcon{u"money_off", AppIcon::MoneyOff},
    NamedIcon{u"compass", AppIcon::Compass},
    NamedIcon{u"logout", AppIcon::Logout},
    NamedIcon{u"people", AppIcon::People},
    NamedIcon{u"home", AppIcon::Home},
    NamedIcon{u"receipt", AppIcon::Receipt},
    NamedIcon{u"settings", AppIcon::Settings},
    NamedIcon{u"route", AppIcon::Route},
    NamedIcon{u"clipboard_check", AppIcon::ClipboardCheck},
    NamedIcon{u"group_add", AppIcon::GroupAdd},
    NamedIcon{u"play", AppIcon::Play},
    NamedIcon{u"bell", AppIcon::Bell},
    NamedIcon{u"calculator", AppIcon::Calculator},
    NamedIcon{u"eye", AppIcon::Eye},
    NamedIcon{u"eye_off", AppIcon::EyeOff},
    NamedIcon{u"no_network", AppIcon::NoNetwork},
    NamedIcon{u"growth", AppIcon::Growth},
    NamedIcon{u"factory", AppIcon::Factory},
    NamedIcon{u"briefcase", AppIcon::Briefcase},
    NamedIcon{u"arrow_back", AppIcon::ArrowBack},
    NamedIcon{u"arrow_forward", AppIcon::ArrowForward},
    NamedIcon{u"close", AppIcon::Close},
    NamedIcon{u"store", AppIcon::Store},
    NamedIcon{u"person", AppIcon::Person},
    NamedIcon{u"search", AppIcon::Search},
    NamedIcon{u"add", AppIcon::Add},
    NamedIcon{u"delete_sweep", AppIcon::DeleteSweep},
    NamedIcon{u"list", AppIcon::List},
    NamedIcon{u"cart", AppIcon::Cart},
    NamedIcon{u"mosaic", AppIcon::Mosaic},
    NamedIcon{u"truck", AppIcon::Truck},
    NamedIcon{u"info", AppIcon::Info},
    // Names the tour guide's table uses.
    NamedIcon{u"clipboard", AppIcon::ClipboardCheck},
    NamedIcon{u"admin", AppIcon::ShieldPerson},
};

}  // namespace

void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color) {
    // A width or height of zero or less leaves nothing to draw, and would make the scale below
    // zero or negative.
    if (box.isEmpty()) return;
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Points go through these steps from the last to the first: the grid's centre moves to the
    // origin, is scaled, then moves to the box's centre. In a box of 96 × 48 at the origin the
    // side is 48 and the scale 2, so the grid's corner (0, 0) lands on (24, 0) and the icon stays
    // square and centred.
    painter.translate(box.center());
    painter.scale(side / kGrid, side / kGrid);
    painter.translate(-kGrid / 2, -kGrid / 2);
    // The width is in grid units and grows with the scale: two pixels at 24, four at 48.
    painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A brush left over from the caller would fill the outlines, open ones included.
    painter.setBrush(Qt::NoBrush);
    draw(painter, icon);
    painter.restore();
}

namespace {

void addPixmaps(QIcon& result, AppIcon icon, const QColor& color, int size, QIcon::State state) {
    for (const qreal ratio : {1.0, 2.0}) {
        // A size of 20 gives one pixmap of 20 pixels and one of 40, for screens of normal and
        // double density.
        const int pixels = qRound(size * ratio);
        QPixmap pixmap(pixels, pixels);
        // A new pixmap's contents are undefined until it is filled.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and copied into the
            // icon.
            QPainter painter(&pixmap);
            paintAppIcon(painter, icon, QRectF(0, 0, pixels, pixels), color);
        }
        // Set after painting, which works in real pixels. Set earlier, a ratio of 2 would make the
        // painter count in logical units, and a box of 40 would cover twice the pixmap.
        pixmap.setDevicePixelRatio(ratio);
        result.addPixmap(pixmap, QIcon::Normal, state);
    }
}

}  // namespace

AppIcon readingArrow(bool back, Qt::LayoutDirection direction) {
    // Back points left in a left-to-right layout (true == true) and right in a right-to-left one
    // (true == false); forward is the reverse. Any direction other than right-to-left counts as
    // left-to-right.
    const bool pointsLeft = back == (direction != Qt::RightToLeft);
    return pointsLeft ? AppIcon::ArrowBack : AppIcon::ArrowForward;
}

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
    QIcon result;
    // A size of zero or less yields a null icon. With pixmaps for the off state alone, Qt uses
    // them for the on state as well.
    if (size > 0) addPixmaps(result, icon, color, size, QIcon::Off);
    return result;
}

QIcon appIcon(AppIcon icon, const QColor& checkedColor, const QColor& uncheckedColor, int size) {
    QIcon result;
    if (size <= 0) return result;
    // On is the state a checked button asks for, so the colour follows the button without its icon
    // being replaced.
    addPixmaps(result, icon, checkedColor, size, QIcon::On);
    addPixmaps(result, icon, uncheckedColor, size, QIcon::Off);
    return result;
}

std::optional<AppIcon> appIconByName(QStringView name) {
    // Both spellings are accepted: "arrow-back" is looked up as "arrow_back". Letter case still
    // counts, and a name not in the table gives no icon rather than a substitute.
    const QString key = name.toString().replace(u'-', u'_');
    for (const NamedIcon& named : kNames) {
        if (named.name == key) return named.icon;
    }
    return std::nullopt;
}

}  // namespace vx
