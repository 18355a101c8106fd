#include "ScreenGeometry.h"

#include "Sheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

int rounded(qreal value)
{
    return int(std::lround(value));
}

QRect roundedRect(const QRectF& rect)
{
    return {rounded(rect.x()), rounded(rect.y()), rounded(rect.width()), rounded(rect.height())};
}

// One axis of keptOnScreen: a frame [start, start + length) against an area that went from
// [from, to) to [newFrom, newTo).
int keptStart(int start, int length, int from, int to, int newFrom, int newTo)
{
    const int end = start + length;
    const bool overlaps = end > from && start < to;
    int kept = start;
    if (overlaps && start <= from && end < to)
        kept = start + (newFrom - from);
    else if (overlaps && end >= to && start > from)
        kept = start + (newTo - to);
    // Only a frame reaching past the edge (slid shut there) stays partly outside.
    if (overlaps && (start < from || end > to))
        return kept;
    return std::max(newFrom, std::min(kept, newTo - length));
}

} // namespace

QRectF ScreenGeometry::flipped(const QRectF& rect, qreal spaceHeight)
{
    return {rect.x(), spaceHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QPointF ScreenGeometry::flippedOrigin(const QPointF& origin, qreal height, qreal spaceHeight)
{
    return {origin.x(), spaceHeight - origin.y() - height};
}

QRect ScreenGeometry::toQt(const QRectF& bottomLeftRect, const QRect& mainScreen)
{
    const QRectF flippedRect = flipped(bottomLeftRect, mainScreen.height());
    return roundedRect(flippedRect.translated(mainScreen.topLeft()));
}

QRectF ScreenGeometry::fromQt(const QRect& topLeftRect, const QRect& mainScreen)
{
    return flipped(QRectF(topLeftRect.translated(-mainScreen.topLeft())), mainScreen.height());
}

QRect ScreenGeometry::mainScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRectF ScreenGeometry::mainScreenFrame()
{
    return fromQt(mainScreenGeometry(), mainScreenGeometry());
}

QRectF ScreenGeometry::mainScreenVisibleFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? fromQt(screen->availableGeometry(), mainScreenGeometry()) : QRectF();
}

QRectF ScreenGeometry::screenFrame(const QScreen* screen)
{
    return screen ? fromQt(screen->geometry(), mainScreenGeometry()) : QRectF();
}

QRectF ScreenGeometry::screenVisibleFrame(const QScreen* screen)
{
    return screen ? fromQt(screen->availableGeometry(), mainScreenGeometry()) : QRectF();
}

QRect ScreenGeometry::outerFrame(const QWidget* window)
{
    if (!window)
        return {};
    const QRect frame = window->frameGeometry();
    const QRect own = window->geometry();
    return frame.contains(own) ? frame : own;
}

QRectF ScreenGeometry::frame(const QWidget* window)
{
    if (!window)
        return {};
    return fromQt(outerFrame(window->window()), mainScreenGeometry());
}

void ScreenGeometry::setFrame(QWidget* window, const QRectF& bottomLeftFrame)
{
    if (!window)
        return;
    window = window->window();
    const QRect target = toQt(bottomLeftFrame, mainScreenGeometry());
    // The decoration's share of the frame, as the window manager draws it now.
    const QRect outer = outerFrame(window);
    const QRect inner = window->geometry();
    const QSize decoration(outer.width() - inner.width(), outer.height() - inner.height());
    window->resize((target.size() - decoration).expandedTo(QSize(0, 0)));
    window->move(target.topLeft());
}

void ScreenGeometry::setFrameOrigin(QWidget* window, const QPointF& bottomLeftOrigin)
{
    if (!window)
        return;
    const QRectF current = frame(window);
    setFrame(window, QRectF(bottomLeftOrigin, current.size()));
}

QPoint ScreenGeometry::besideWindow(const QSize& panel, const QRect& windowFrame, const QRect& area, const QRect& keep)
{
    constexpr int gap = 8;
    QPoint place(windowFrame.right() + 1 + gap, windowFrame.top());
    if (area.isValid() && place.x() + panel.width() > area.right() + 1) {
        const int left = windowFrame.left() - gap - panel.width();
        const int roomRight = area.right() - windowFrame.right();
        const int roomLeft = windowFrame.left() - area.left();
        // Neither side has room: the panel keeps to the side with more, covering least.
        if (left >= area.left() || roomLeft > roomRight)
            place.setX(left);
    }
    if (!area.isValid())
        return place;
    // Its top and left edges win on a screen too small for it.
    const auto inside = [&](const QPoint& at) {
        return QPoint(std::max(area.left(), std::min(at.x(), area.right() + 1 - panel.width())),
                      std::max(area.top(), std::min(at.y(), area.bottom() + 1 - panel.height())));
    };
    place = inside(place);
    if (!keep.isValid() || !QRect(place, panel).intersects(keep))
        return place;
    const QPoint tries[] = {
        {place.x(), keep.bottom() + 1 + gap},
        {place.x(), keep.top() - gap - panel.height()},
        {keep.right() + 1 + gap, place.y()},
        {keep.left() - gap - panel.width(), place.y()},
    };
    for (const QPoint& at : tries) {
        if (inside(at) == at)
            return at;
    }
    return place;
}

QRect ScreenGeometry::panelFrame(const QSize& panel, const QSize& least, const QRect& windowFrame, const QRect& area,
                                 const QRect& keep)
{
    constexpr int gap = 8;
    const QRect whole(besideWindow(panel, windowFrame, area, keep), panel);
    if (!area.isValid() || !whole.intersects(windowFrame))
        return whole;
    // The largest of the rooms that fits the panel at its least, placed as near as it can be to
    // the place preferred.
    const auto largest = [&](const QPoint& preferred, std::initializer_list<QRect> rooms) {
        std::optional<QRect> best;
        qint64 bestArea = -1;
        for (const QRect& room : rooms) {
            if (room.width() < least.width() || room.height() < least.height())
                continue;
            const QSize size = panel.boundedTo(room.size());
            const qint64 shown = qint64(size.width()) * size.height();
            if (shown <= bestArea)
                continue;
            bestArea = shown;
            best = QRect(QPoint(std::max(room.left(), std::min(preferred.x(), room.right() + 1 - size.width())),
                                std::max(room.top(), std::min(preferred.y(), room.bottom() + 1 - size.height()))),
                         size);
        }
        return best;
    };
    // Beside the window first, then anywhere off the part to keep.
    if (const std::optional<QRect> beside =
            largest(QPoint(whole.x(), windowFrame.top()),
                    {QRect(QPoint(windowFrame.right() + 1 + gap, area.top()), area.bottomRight()),
                     QRect(area.topLeft(), QPoint(windowFrame.left() - 1 - gap, area.bottom()))}))
        return *beside;
    if (!keep.isValid() || !whole.intersects(keep))
        return whole;
    const std::optional<QRect> off = largest(whole.topLeft(), {
        QRect(QPoint(area.left(), keep.bottom() + 1 + gap), area.bottomRight()),
        QRect(area.topLeft(), QPoint(area.right(), keep.top() - 1 - gap)),
        QRect(QPoint(keep.right() + 1 + gap, area.top()), area.bottomRight()),
        QRect(area.topLeft(), QPoint(keep.left() - 1 - gap, area.bottom())),
    });
    return off.value_or(whole);
}

void ScreenGeometry::placeBeside(QWidget* panel, const QWidget* window)
{
    if (!panel || !window)
        return;
    const QWidget* top = window->window();
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A sheet hangs on its window: the panel goes beside both.
    QRect host = outerFrame(top);
    auto* sheet = qobject_cast<QDialog*>(const_cast<QWidget*>(top));
    if (sheet && top->parentWidget())
        host |= outerFrame(top->parentWidget()->window());
    QRect buttons;
    if (const QDialogButtonBox* box = top->findChild<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->isVisible())
                buttons |= QRect(button->mapToGlobal(QPoint()), button->size());
        }
    }
    panel->ensurePolished();
    panel->adjustSize();
    // The frame the window manager adds is known some time after the panel shows; till then the
    // frame of the window it serves stands in for it, and the panel is placed by its content,
    // which the manager keeps where it is when it frames it.
    const bool framed = panel->isVisible() && outerFrame(panel).size() != panel->size();
    const QWidget* model = framed ? panel : top;
    const QSize decoration = outerFrame(model).size() - model->size();
    const QPoint contentOffset = framed ? QPoint() : model->geometry().topLeft() - outerFrame(model).topLeft();
    const QSize least = panel->minimumSizeHint().expandedTo(panel->minimumSize());
    QRect frame = panelFrame(panel->size() + decoration, least + decoration, host, area, buttons);
    if (buttons.isValid() && frame.intersects(host) && area.isValid()) {
        // No room beside the sheet: its window (lent for the sheet's time) moves to the screen's
        // nearer side where that makes room for the panel beside it.
        constexpr int gap = 8;
        const QSize whole = panel->size() + decoration;
        if (sheet && host.width() + gap + least.width() + decoration.width() <= area.width()) {
            const bool toLeft = host.center().x() - area.left() <= area.right() - host.center().x();
            const int dx = (toLeft ? area.left() : area.right() + 1 - host.width()) - host.left();
            if (dx != 0 && Sheet::shiftWindow(sheet, dx)) {
                host.translate(dx, 0);
                buttons.translate(dx, 0);
                frame = panelFrame(whole, least + decoration, host, area, buttons);
            }
        }
    }
    if (frame.size() != panel->size() + decoration)
        panel->resize(frame.size() - decoration);
    panel->move(frame.topLeft() + contentOffset);
}

namespace {

// A window manager frames and places a panel some time after it shows: the panel is placed again
// until it stands where it was put, a few times at most (a manager may insist). Moves of the
// user's own come later and stay.
class PanelFrameWatch : public QObject
{
public:
    PanelFrameWatch(QWidget* panel, std::function<QRect()> place) : QObject(panel), m_place(std::move(place))
    {
        setObjectName(QStringLiteral("PanelFrameWatch"));
        m_placed = ScreenGeometry::outerFrame(panel);
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        auto* panel = static_cast<QWidget*>(watched);
        if (m_placing || ScreenGeometry::outerFrame(panel) == m_placed)
            return false;
        if (++m_rounds > kRounds) {
            deleteLater();
            return false;
        }
        m_placing = true;
        m_placed = m_place();
        m_placing = false;
        return false;
    }

private:
    static constexpr int kRounds = 4;
    std::function<QRect()> m_place;
    QRect m_placed;
    int m_rounds = 0;
    bool m_placing = false;
};

} // namespace

void ScreenGeometry::showBeside(QWidget* panel, const QWidget* window)
{
    if (panel->isVisible())
        return;
    placeBeside(panel, window);
    panel->show();
    // Again with the frame the window manager has now added, and again when it adds it later.
    placeBeside(panel, window);
    delete panel->findChild<QObject*>(QStringLiteral("PanelFrameWatch"), Qt::FindDirectChildrenOnly);
    QPointer<QWidget> owner(const_cast<QWidget*>(window));
    new PanelFrameWatch(panel, [panel, owner]() {
        if (owner)
            placeBeside(panel, owner);
        return outerFrame(panel);
    });
}

QPoint ScreenGeometry::keptOnScreen(const QRect& frame, const QRect& before, const QRect& after)
{
    if (!after.isValid())
        return frame.topLeft();
    const QRect old = before.isValid() ? before : after;
    return {keptStart(frame.x(), frame.width(), old.x(), old.x() + old.width(), after.x(), after.x() + after.width()),
            keptStart(frame.y(), frame.height(), old.y(), old.y() + old.height(), after.y(),
                      after.y() + after.height())};
}
