#include "MetalSlide.h"

#include "RequestedGeometry.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// A slide moves the window and keeps its size: rounding each edge apart would resize it by a
// point now and then, and every resize lays the panel out and rebuilds its view.
class SlideAnimation final : public QPropertyAnimation
{
public:
    using QPropertyAnimation::QPropertyAnimation;

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override
    {
        const QRect start = from.toRect();
        const QRect end = to.toRect();
        if (start.size() != end.size())
            return QPropertyAnimation::interpolated(from, to, progress);
        const QPointF at = QPointF(start.topLeft()) + (QPointF(end.topLeft()) - QPointF(start.topLeft())) * progress;
        return QRect(at.toPoint(), start.size());
    }
};

// Frames are measured from the main screen's bottom-left corner.
QRect mainScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

MetalSlide::MetalSlide(QWidget* panel, QObject* parent)
    : QObject(parent), m_panel(panel), m_requested(new RequestedGeometry(panel, this))
{
}

MetalSlide::~MetalSlide()
{
    if (m_slide)
        m_slide->stop();
}

void MetalSlide::finish()
{
    if (m_slide && m_slide->state() == QAbstractAnimation::Running) {
        m_slide->setCurrentTime(m_slide->duration());
        m_slide->stop();
        applyShut();
    }
}

QRectF MetalSlide::frame() const
{
    return m_panel ? ScreenGeometry::fromQt(geometry(), mainScreen()) : QRectF();
}

QRect MetalSlide::geometry() const
{
    return m_requested->geometry();
}

void MetalSlide::setGeometry(const QRect& geometry)
{
    m_requested->request(geometry);
}

void MetalSlide::setFrame(const QRectF& frame, bool animate)
{
    QWidget* panel = m_panel;
    if (!panel)
        return;
    finish();
    const QRect after = ScreenGeometry::toQt(frame, mainScreen());
    if (!animate || !panel->isVisible()) {
        setGeometry(after);
        return;
    }
    const QRect before = geometry();
    if (!m_slide) {
        m_slide = new SlideAnimation(this, "geometry", this);
        m_slide->setObjectName(QStringLiteral("SlideAnimation"));
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QPropertyAnimation::finished, this, &MetalSlide::applyShut);
    }
    m_slide->setDuration(kSlideMilliseconds);
    m_slide->setStartValue(before);
    m_slide->setEndValue(after);
    m_slide->start();
}

void MetalSlide::setShut(bool shut)
{
    m_shut = shut;
    // Shut, the strip floats above other windows; open, the panel is an ordinary window again,
    // once it has slid out.
    if (shut) {
        WindowService::setLevel(m_panel, WindowService::levelForKey(WindowService::FloatingLevelKey));
        applyShut();
    } else if (!m_slide || m_slide->state() != QAbstractAnimation::Running) {
        applyShut();
    }
}

void MetalSlide::applyShut()
{
    QWidget* panel = m_panel;
    if (!panel)
        return;
    if (!m_shut) {
        // The normal level is the window manager's ordinary window, mapped again where the slide
        // ended (the window's own idea of its place may still lag behind the slide's last steps).
        const QRect ended = m_slide ? m_slide->endValue().toRect() : QRect();
        // Taken up again by the window manager where the slide ended, not where its last answer was.
        if (ended.isValid())
            setGeometry(ended);
        WindowService::setLevel(panel, WindowService::levelForKey(WindowService::NormalLevelKey));
        if (ended.isValid() && panel->geometry() != ended)
            setGeometry(ended);
        return;
    }
    // Only an X server's window manager keeps windows on screen.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || panel->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return;
    Qt::WindowFlags flags = panel->windowFlags();
    flags.setFlag(Qt::X11BypassWindowManagerHint, true);
    QWindow* handle = panel->windowHandle();
    if (!handle || !handle->handle()) {
        // Not made yet: it is made with the flag.
        panel->overrideWindowFlags(flags);
        return;
    }
    // The window manager lets a window go only as it is mapped: the same native window is
    // unmapped and mapped again where it was.
    const bool shown = panel->isVisible();
    const QRect kept = geometry();
    if (shown)
        panel->hide();
    panel->overrideWindowFlags(flags);
    handle->setFlags(flags);
    if (shown) {
        setGeometry(kept);
        panel->show();
    }
}
