/*
 * Computes where the panel, its strip, its edge tab and its resize corner go, using only the
 * values passed in and keeping no state between calls. A move runs from snap, which picks the
 * location and origin, to tabLayout, which exchanges the strips; slideFrame then gives the open
 * and shut positions. A resize runs from growthMovement through growth to grownFrame. Since y
 * grows upwards, QRectF's top() and moveTop() mean the lower edge throughout, and its bottom() the
 * upper one.
 */
#include "MetalPlacement.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace MetalPlacement {

namespace {

// Stored frames beyond this are no screen's: they are treated as missing.
constexpr qreal kLargestCoordinate = 1.0e6;

std::optional<qreal> finiteNumber(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (!value.isValid())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    default:
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::fabs(number) > kLargestCoordinate)
        return std::nullopt;
    return number;
}

// Largest shrink by whole increments that keeps a side at the minimum or above.
qreal limitedShrink(qreal side, qreal growth, qreal increment)
{
    // With side 320, growth -45 and increment 15 the result would be 275, so one step of 15 is
    // allowed and the side ends at 305. A side already below the minimum gives a negative step
    // count and does not shrink further.
    if (growth >= 0 || side + growth >= kMinimumSize)
        return growth;
    if (increment <= 0)
        return 0;
    const qreal steps = std::floor((side - kMinimumSize) / increment);
    return steps > 0 ? -steps * increment : 0;
}

qreal wholeIncrements(qreal movement, qreal increment)
{
    if (increment <= 0)
        return 0;
    // Truncation works towards zero, so both directions behave alike: with increment 10, 25
    // becomes 20 and -25 becomes -20.
    return std::trunc(movement / increment) * increment;
}

qreal distance(const QRectF& frame, const QRectF& screen)
{
    // Measured from the frame's centre to the nearest point of the screen, and 0 when the centre
    // lies inside it.
    const QPointF centre = frame.center();
    const qreal dx = qMax(qMax(screen.left() - centre.x(), 0.0), centre.x() - screen.right());
    const qreal dy = qMax(qMax(screen.top() - centre.y(), 0.0), centre.y() - screen.bottom());
    return std::hypot(dx, dy);
}

} // namespace

Location locationFromString(const QString& text)
{
    if (text == QLatin1String("Right"))
        return Location::Right;
    if (text == QLatin1String("Left"))
        return Location::Left;
    if (text == QLatin1String("Top"))
        return Location::Top;
    if (text == QLatin1String("Bottom"))
        return Location::Bottom;
    if (text == QLatin1String("Float"))
        return Location::Float;
    return Location::Unset;
}

QString toString(Location location)
{
    switch (location) {
    case Location::Right:
        return QStringLiteral("Right");
    case Location::Left:
        return QStringLiteral("Left");
    case Location::Top:
        return QStringLiteral("Top");
    case Location::Bottom:
        return QStringLiteral("Bottom");
    case Location::Float:
        return QStringLiteral("Float");
    case Location::Unset:
        break;
    }
    return QString();
}

bool isDocked(Location location)
{
    return location == Location::Right || location == Location::Left || location == Location::Top
           || location == Location::Bottom;
}

std::optional<QRectF> slideFrame(Location location, bool open, const QRectF& frame, const Screen& screen)
{
    // QRectF's y is the bottom edge here: the rectangles are in the bottom-left form.
    const QRectF& s = screen.frame;
    QRectF result = frame;
    switch (location) {
    case Location::Right:
        // Shut, a strip's width stays on the screen. On a screen from 0 to 1920, a panel 320 wide
        // sits at 1600 when open and at 1900 when shut.
        result.moveLeft(open ? s.x() + s.width() - frame.width() : s.x() + s.width() - kStrip);
        return result;
    case Location::Left:
        result.moveLeft(open ? s.x() : s.x() + kStrip - frame.width());
        return result;
    case Location::Top:
        // The panel hangs below the menu-bar band. With a screen 1080 high, a band of 21 and a
        // panel 320 high, the lower edge is at 739 when open and at 1039 when shut, which leaves
        // 20 visible under the band.
        result.moveTop(open ? s.y() + s.height() - (frame.height() + screen.menuBar)
                            : s.y() + s.height() - (screen.menuBar + kStrip));
        return result;
    case Location::Bottom:
        result.moveTop(open ? s.y() : s.y() + kStrip - frame.height());
        return result;
    case Location::Float:
        if (open)
            return result;
        return std::nullopt;
    case Location::Unset:
        break;
    }
    return std::nullopt;
}

std::optional<TabLayout> tabLayout(Location previous, Location current, const QRectF& frame, const QSizeF& tabSize)
{
    if (current == Location::Unset)
        return std::nullopt;
    // The old strip is removed before the new one is added, so repeated docking does not make the
    // panel grow. A frame 320 by 300 at the left becomes 300 by 320 at the top. Float and Unset
    // have no strip to remove.
    QRectF f = frame;
    if (previous == Location::Right || previous == Location::Left)
        f.setWidth(qMax<qreal>(0, f.width() - kStrip));
    else if (previous == Location::Top || previous == Location::Bottom)
        f.setHeight(qMax<qreal>(0, f.height() - kStrip));
    const qreal w = f.width();
    const qreal h = f.height();

    TabLayout layout;
    layout.content = QRectF(0, 0, w, h);
    switch (current) {
    case Location::Right:
        f.setWidth(w + kStrip);
        // Docking at the right from elsewhere: the strip grows to the left, the panel stays put.
        if (previous == Location::Top || previous == Location::Bottom || previous == Location::Float)
            f.moveLeft(f.x() - kStrip);
        layout.content.moveLeft(kStrip);
        layout.tab = Tab::LeftTab;
        layout.tabOrigin = QPointF(0, (h - tabSize.height()) / 2);
        break;
    case Location::Left:
        f.setWidth(w + kStrip);
        layout.tab = Tab::RightTab;
        layout.tabOrigin = QPointF(w, (h - tabSize.height()) / 2);
        break;
    case Location::Top:
        f.setHeight(h + kStrip);
        // The strip lies below the content here, so the content starts above it; for Bottom the
        // strip is on top and the content stays at 0.
        layout.content.moveTop(kStrip);
        layout.tab = Tab::BottomTab;
        layout.tabOrigin = QPointF((w - tabSize.width()) / 2, 0);
        break;
    case Location::Bottom:
        f.setHeight(h + kStrip);
        layout.tab = Tab::TopTab;
        // Starting one unit lower than the strip makes the tab overlap the content's upper edge by
        // one.
        layout.tabOrigin = QPointF((w - tabSize.width()) / 2, h - 1);
        break;
    // No strip is added: the content fills the frame and the tab stays None.
    case Location::Float:
    case Location::Unset:
        break;
    }
    layout.frame = f;
    return layout;
}

std::optional<Corner> resizeCorner(Location location)
{
    switch (location) {
    case Location::Right:
        return Corner::LowerLeft;
    case Location::Bottom:
        return Corner::UpperRight;
    case Location::Left:
    case Location::Top:
    case Location::Float:
        return Corner::LowerRight;
    case Location::Unset:
        break;
    }
    return std::nullopt;
}

Snap snap(const QRectF& frame, const Screen& screen, Location current)
{
    const QRectF& s = screen.frame;
    const qreal x = frame.x() - s.x();
    const qreal y = frame.y() - s.y();
    const qreal w = frame.width();
    const qreal h = frame.height();
    // The sides are tested before bottom and top, so a panel dropped in a screen corner docks at a
    // side. On a screen 1920 wide, a panel 320 wide docks at the right once x passes 1550, and its
    // origin becomes 1600.
    if (x < 51)
        return {Location::Left, QPointF(s.x(), frame.y())};
    if (x > s.width() - (w + 50))
        return {Location::Right, QPointF(s.x() + s.width() - w, frame.y())};
    if (y < 50)
        return {Location::Bottom, QPointF(frame.x(), s.y())};
    if (y > s.height() - (h + 50)) {
        // A panel new to the top edge has no strip yet: the strip it gets reaches the menu bar.
        const qreal below = current == Location::Top ? screen.menuBar : screen.menuBar + kStrip;
        // For a floating panel 300 high on a screen 1080 high with a band of 21, the origin is
        // 739. The strip added by tabLayout then brings the upper edge to 1059, exactly under the
        // band.
        return {Location::Top, QPointF(frame.x(), s.y() + s.height() - (h + below))};
    }
    return {Location::Float, frame.topLeft()};
}

bool isOffScreen(const QRectF& frame, const Screen& screen)
{
    const QRectF& s = screen.frame;
    const qreal x = frame.x() - s.x();
    const qreal y = frame.y() - s.y();
    // The limits match the shut positions of slideFrame, so a shut panel still counts as on its
    // screen. For a screen 1080 high and a band of 21, y may reach 1040, while a panel shut at the
    // top sits at 1039.
    return x < kStrip - frame.width() || x > s.width() - kStrip || y > s.height() - (screen.menuBar + 19)
           || y < kStrip - frame.height();
}

QVariantMap rememberedFrame(const QRectF& frame)
{
    // Only a height of 0 is replaced here. A height of 120 is stored as it is and raised to 300
    // when storedFrame reads it.
    return {
        {QStringLiteral("width"), frame.width() > 299 ? frame.width() : kMinimumSize},
        {QStringLiteral("height"), frame.height() == 0 ? kMinimumSize : frame.height()},
        {QStringLiteral("x"), frame.x()},
        {QStringLiteral("y"), frame.y()},
    };
}

std::optional<QRectF> storedFrame(const QVariantMap& dictionary)
{
    const auto width = finiteNumber(dictionary, QStringLiteral("width"));
    const auto height = finiteNumber(dictionary, QStringLiteral("height"));
    const auto x = finiteNumber(dictionary, QStringLiteral("x"));
    const auto y = finiteNumber(dictionary, QStringLiteral("y"));
    if (!width || !height || !x || !y)
        return std::nullopt;
    return QRectF(*x, *y, qMax(*width, kMinimumSize), qMax(*height, kMinimumSize));
}

int screenForFrame(const QRectF& frame, const QList<Screen>& screens)
{
    // An empty list leaves this at -1, so callers must check before using it as an index.
    int nearest = -1;
    qreal nearestDistance = std::numeric_limits<qreal>::infinity();
    for (int i = 0; i < screens.size(); ++i) {
        if (!isOffScreen(frame, screens.at(i)))
            return i;
        const qreal d = distance(frame, screens.at(i).frame);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = i;
        }
    }
    return nearest;
}

QRectF centred(const QSizeF& size, const Screen& screen)
{
    // Centres within the whole screen frame; the menu-bar band is not subtracted.
    const QRectF& s = screen.frame;
    return QRectF(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2, size.width(),
                  size.height());
}

std::optional<Growth> growth(qreal dh, qreal dv, const QSizeF& increment, const QSizeF& size)
{
    const qreal iw = increment.width();
    const qreal ih = increment.height();
    // One axis past half an increment is enough to return a value, which can still be zero. With
    // increment 10, a movement of 5 returns nothing, 7 returns a growth of 0 and 12 returns 10.
    if (std::fabs(dv) <= ih / 2 && std::fabs(dh) <= iw / 2)
        return std::nullopt;
    Growth g;
    g.height = limitedShrink(size.height(), wholeIncrements(dv, ih), ih);
    g.width = limitedShrink(size.width(), wholeIncrements(dh, iw), iw);
    return g;
}

QRectF grownFrame(Location location, const QRectF& frame, const Growth& g)
{
    // Setting the size keeps the lower-left corner, so the other edges are held by moving the
    // origin. At the right, a frame at 1600 that is 320 wide and grows by 40 moves to 1560, and
    // its right edge stays at 1920.
    QRectF f = frame;
    f.setSize(QSizeF(frame.width() + g.width, frame.height() + g.height));
    switch (location) {
    case Location::Right:
        // Right and top edges fixed.
        f.moveLeft(frame.x() - g.width);
        f.moveTop(frame.y() - g.height);
        break;
    case Location::Bottom:
        break;
    default:
        // Top-left corner fixed.
        f.moveTop(frame.y() - g.height);
        break;
    }
    return f;
}

QPointF growthMovement(Location location, const QPointF& qtMovement)
{
    // Signs follow the corner being dragged. At the right, the lower-left corner moved by (-30,
    // 12) grows the panel by (30, 12); at the bottom, the upper-right corner moved by (10, -25)
    // grows it by (10, 25).
    const qreal down = qtMovement.y();
    switch (location) {
    case Location::Right:
        return QPointF(-qtMovement.x(), down);
    case Location::Bottom:
        return QPointF(qtMovement.x(), -down);
    default:
        return QPointF(qtMovement.x(), down);
    }
}

int rowsThatFit(qreal available, qreal row)
{
    // Written as a negated comparison so that a NaN row height is refused along with zero and
    // negative ones.
    if (!(row > 0) || !std::isfinite(available))
        return 0;
    const qreal rows = std::trunc((available - 10) / row);
    // The cap is applied before the conversion, because a double too large for int has no defined
    // result.
    return rows > 0 ? int(qMin<qreal>(rows, 100000)) : 0;
}

bool canScrollTowardsEnd(int firstRow, int visibleRows, int rows)
{
    return firstRow + visibleRows < rows;
}

bool canScrollTowardsStart(int firstRow)
{
    return firstRow > 0;
}

int clampedFirstRow(int firstRow, int visibleRows, int rows)
{
    // With 12 rows and 5 visible, a first row of 9 becomes 7. When all rows fit, the difference is
    // zero or negative and the outer qMax gives 0.
    return qMax(0, qMin(firstRow, rows - visibleRows));
}

bool takesSkinBackground(const QString& colorPath, const QColor& color, bool hasPattern, bool skinHasPattern)
{
    if (!skinHasPattern || !colorPath.isEmpty())
        return false;
    if (hasPattern)
        return true;
    // Alpha is compared too, so a translucent white counts as the user's own colour.
    return !color.isValid() || color.rgba() == QColor(Qt::white).rgba();
}

} // namespace MetalPlacement
