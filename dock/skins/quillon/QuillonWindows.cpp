/*
 * Implements the companion's windows: a speech balloon that shows and fades a quote, and a small
 * fixed window with a draggable background and three controls. Changes to the balloon go to its
 * timeline, and advance() then reads that timeline to set visibility, opacity and the next timer.
 * The controls turn press, move and release into a controller call made on release, with flags set
 * at the press deciding whether it still counts as a click. The balloons share one replaceable
 * clock.
 */
#include "QuillonWindows.h"

#include "QuillonArt.h"
#include "QuillonWindowController.h"
#include "WindowService.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Held in a function so that the clock exists on first use; an empty one makes now() fall back to
// the steady timer.
QuoteWindow::Clock& clockHolder()
{
    static QuoteWindow::Clock clock;
    return clock;
}

qint64 steadyMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

constexpr int kBalloonWidth = 230;
constexpr int kBalloonHeight = 150;

} // namespace

// ---- QuoteWindow ----

void QuoteWindow::setClock(Clock clock)
{
    clockHolder() = std::move(clock);
}

qint64 QuoteWindow::now()
{
    return clockHolder() ? clockHolder()() : steadyMilliseconds();
}

void QuoteWindow::setTestTime(qint64 time)
{
    // The time is captured by value and stays put. Nothing is redrawn here: a balloon notices the
    // new time when advance() next runs.
    if (time < 0)
        setClock(nullptr);
    else
        setClock([time]() { return time; });
}

QuoteWindow::QuoteWindow(bool tailLeft)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_label(new QLabel(this)), m_tailLeft(tailLeft)
{
    setObjectName(tailLeft ? QStringLiteral("QuoteRtWindow") : QStringLiteral("QuoteLtWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    WindowService::setLevel(this, WindowLevel::Floating);
    resize(kBalloonWidth, kBalloonHeight);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = m_label->font();
    font.setPointSize(12);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: #3a2a10;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 30);
    layout->addWidget(m_label);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QuoteWindow::advance);
}

void QuoteWindow::showQuote(const QString& text)
{
    m_label->setText(text);
    // The timeline is set first because advance() reads it to show the window and arm the timer.
    // raise() is still needed for a balloon already up, as advance() calls show() only on an
    // invisible one.
    m_timeline.show(now(), QuillonWindowController::kBalloonOpacity);
    advance();
    raise();
}

void QuoteWindow::fadeAway()
{
    m_timeline.fade(now());
    // Run at once, since the pending timer is still set for the end of the ten seconds; the first
    // fade step takes effect here.
    advance();
}

void QuoteWindow::orderOut()
{
    m_timeline.hide();
    advance();
}

void QuoteWindow::setBalloonOpacity(double opacity)
{
    m_timeline.setOpacity(now(), opacity);
    advance();
}

bool QuoteWindow::isBalloonVisible() const
{
    return m_timeline.state(now()) != QuoteBalloonTimeline::State::Hidden;
}

void QuoteWindow::advance()
{
    // One reading serves the state, the opacity and the wait, so they cannot disagree across a
    // step boundary.
    const qint64 at = now();
    m_timer.stop();
    if (m_timeline.state(at) == QuoteBalloonTimeline::State::Hidden) {
        hide();
        return;
    }
    WindowService::setOpacity(this, m_timeline.opacity(at));
    if (!isVisible())
        show();
    // With a quote shown at 0 and a call at 4000, the next change is at 10000 and the timer waits
    // 6000 ms. Should it fire early, the state is unchanged and the rest is waited for.
    if (const std::optional<qint64> next = m_timeline.nextChange(at))
        m_timer.start(int(qMax<qint64>(0, *next - at)));
}

void QuoteWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuillonArt::paintBalloon(painter, rect(), m_tailLeft);
}

void QuoteWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A shaped window needs no compositor.
    setMask(QRegion(QuillonArt::balloonPath(rect(), m_tailLeft).toFillPolygon().toPolygon()));
}

// ---- QuillonImageView ----

QuillonImageView::QuillonImageView(QWidget* quillonWindow, QuillonWindowController* controller)
    : QWidget(quillonWindow), m_controller(controller)
{
    setObjectName(QStringLiteral("QuillonImageView"));
}

void QuillonImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuillonArt::paintParchment(painter, rect());
}

void QuillonImageView::mousePressEvent(QMouseEvent* event)
{
    // Kept in screen coordinates: the window moves under the pointer, so a position relative to it
    // would shift with every step.
    m_startDragPoint = event->globalPosition();
    m_isADrag = false;
    m_pressed = true;
}

void QuillonImageView::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag that began here moves the windows: a start point of an earlier drag would
    // throw them by its distance.
    if (!m_pressed)
        return;
    // Small moves add up, because the start point stays until the threshold is passed: pressed at
    // x 100, 102 does nothing, 104 moves the window by 4 and makes 104 the new start.
    const QPointF offset = event->globalPosition() - m_startDragPoint;
    if (std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2)
        return;
    if (auto* companion = qobject_cast<QuillonWindow*>(window()))
        companion->moveBy(offset);
    m_startDragPoint = event->globalPosition();
    m_isADrag = true;
}

void QuillonImageView::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_isADrag && m_controller)
        m_controller->bringDockToFront();
    m_isADrag = false;
}

// ---- HideView ----

HideView::HideView(QWidget* parent, QuillonWindowController* controller) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("HideView"));
    setToolTip(QObject::tr("Hide or show the dock"));
}

void HideView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuillonArt::paintHideControl(painter, rect());
}

void HideView::mousePressEvent(QMouseEvent* event)
{
    m_startDragPoint = event->globalPosition();
    m_toggleHide = true;
}

void HideView::mouseMoveEvent(QMouseEvent* event)
{
    // A pointer up to 3 pixels off on both axes still counts as a click; beyond that the toggle is
    // dropped for this press, even if the pointer comes back.
    const QPointF offset = event->globalPosition() - m_startDragPoint;
    if (std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3)
        return;
    if (auto* companion = qobject_cast<QuillonWindow*>(window()))
        companion->moveBy(offset);
    m_startDragPoint = event->globalPosition();
    m_toggleHide = false;
}

void HideView::mouseReleaseEvent(QMouseEvent*)
{
    if (m_toggleHide && m_controller)
        m_controller->toggleDockHidden();
    m_toggleHide = false;
}

// ---- CloseView ----

CloseView::CloseView(QWidget* parent, QuillonWindowController* controller) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("CloseView"));
    setToolTip(QObject::tr("Close the dock"));
}

void CloseView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuillonArt::paintCloseControl(painter, rect(), m_hovered);
}

void CloseView::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void CloseView::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void CloseView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_closeWindow = event->button() == Qt::LeftButton;
}

void CloseView::mouseMoveEvent(QMouseEvent* event)
{
    // Taken here: passed on, the companion's background would move the windows.
    event->accept();
    // While a button is held, moves arrive from outside the control too, so the hover state is
    // worked out from the position.
    const bool over = rect().contains(event->position().toPoint());
    if (over != m_hovered) {
        m_hovered = over;
        update();
    }
}

void CloseView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Decided before the flags are cleared, and the flags are cleared before the controller is
    // called, so the control is at rest whatever closeDock() sets going.
    const bool close = m_closeWindow && rect().contains(event->position().toPoint());
    m_closeWindow = false;
    m_hovered = false;
    update();
    if (close && m_controller)
        m_controller->closeDock();
}

// ---- GuysView ----

GuysView::GuysView(QWidget* parent, QuillonWindowController* controller) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("GuysView"));
    setToolTip(QObject::tr("Click for a quotation"));
    setCursor(Qt::PointingHandCursor);
}

void GuysView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuillonArt::paintInkpot(painter, rect(), m_getQuote);
}

void GuysView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_getQuote = event->button() == Qt::LeftButton;
    m_pressed = m_getQuote;
    update();
}

void GuysView::mouseMoveEvent(QMouseEvent* event)
{
    // Taken here: passed on, the companion's background would move the windows.
    event->accept();
    if (!m_pressed)
        return;
    // m_pressed remembers the press while m_getQuote follows the pointer, so sliding off and back
    // on arms the click again.
    const bool over = rect().contains(event->position().toPoint());
    if (over != m_getQuote) {
        m_getQuote = over;
        update();
    }
}

void GuysView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_pressed = false;
    if (m_getQuote && rect().contains(event->position().toPoint()) && m_controller)
        m_controller->showQuote();
    m_getQuote = false;
    update();
}

// ---- QuillonWindow ----

QuillonWindow::QuillonWindow(QuillonWindowController* controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("QuillonWindow"));
    setWindowTitle(QStringLiteral("Quillon"));
    // Fixed before rect() is used below for the background and the mask, which is therefore cut
    // only once.
    setFixedSize(kSide, kSide);
    auto* background = new QuillonImageView(this, controller);
    background->setGeometry(rect());
    m_guys = new GuysView(background, controller);
    m_guys->setGeometry(38, 24, 160, 160);
    m_hide = new HideView(background, controller);
    m_hide->setGeometry(22, kSide - 40, 22, 22);
    m_close = new CloseView(background, controller);
    // With kSide at 236 this spans x 192 to 214, leaving 22 on the right as the hide control
    // leaves on the left.
    m_close->setGeometry(kSide - 44, kSide - 40, 22, 22);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 18, 18);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void QuillonWindow::moveBy(const QPointF& offset)
{
    move(pos() + offset.toPoint());
}

void QuillonWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}
