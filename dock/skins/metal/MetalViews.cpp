/*
 * Handles the pointer, drags and painting for the panel's parts, and leaves moving, opening and
 * resizing to the controller. MetalMover turns a left press, its moves and its release into either
 * a window move or a click, and the box, the button box and the edge tab build on it. The edge tab
 * opens a shut panel on a click or when a usable drag enters it. The resize view only draws an
 * outline during its drag and gives the controller the final frame on release.
 */
#include "MetalViews.h"

#include "DragPasteboard.h"
#include "MetalWindowController.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace {

const QString kPboardType = QStringLiteral("KLDockPboardType");
const QString kInfoType = QStringLiteral("KLDockInfo");

// Loads what a drag from another program carries into the drag pasteboard.
DragPasteboard& pasteboardFor(const QDropEvent* event)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // A pasteboard with a drag source is left as it is; without one it is filled from the event
    // before the caller looks at its types.
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    return pasteboard;
}

} // namespace

// ---- MetalWindow

MetalWindow::MetalWindow()
{
    WindowService::setFrameless(this, true);
    // Lets what lies behind show where nothing is painted, such as outside rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void MetalWindow::closeWindow()
{
    // The controller's document is asked first, as for any dock window.
    close();
}

void MetalWindow::hideWindow()
{
    showMinimized();
}

void MetalWindow::resizeEvent(QResizeEvent* event)
{
    KavelSkinWindow::resizeEvent(event);
    // Sent after the base class has dealt with the new size, whatever caused the resize.
    emit resizedAny();
}

// ---- MetalMover

MetalMover::MetalMover(MetalWindowController* controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
}

void MetalMover::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in global coordinates: the widget travels with the window, so a local position would
    // shift under the pointer with every step.
    m_start = event->globalPosition();
    m_pressed = true;
    m_moved = false;
}

QPoint MetalMover::movedPosition(const QPoint& position, const QPoint& movement) const
{
    // Subclasses override this to limit the direction of a drag; the size is not theirs to change
    // here.
    return position + movement;
}

void MetalMover::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF now = event->globalPosition();
    const int dx = int(std::trunc(now.x() - m_start.x()));
    const int dy = int(std::trunc(now.y() - m_start.y()));
    // Steps of up to 2 on both axes are left to add up, since m_start stays put: three steps of 1
    // become one move of 3. A press that never gets past this is still a click.
    if (std::abs(dx) <= 2 && std::abs(dy) <= 2)
        return;
    // A slide still running would go on setting the geometry against the drag.
    if (m_controller)
        m_controller->finishSlide();
    QWidget* panel = window();
    // The window's own place, not its frame's: a panel has no decoration, and the frame Qt reads
    // while a window manager is still framing the window is not yet the real one. The place the
    // panel asked for, too: a window manager answers the drag's earlier steps late.
    const QRect geometry = m_controller ? m_controller->panelGeometry() : panel->geometry();
    const QRect moved(movedPosition(geometry.topLeft(), QPoint(dx, dy)), geometry.size());
    if (m_controller)
        m_controller->setPanelGeometry(moved);
    else
        panel->setGeometry(moved);
    // The next step is measured from here, because the panel's place is read afresh each time and
    // already includes this move.
    m_start = now;
    m_moved = true;
}

void MetalMover::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A drag ends with the controller working out the window's new location, and never counts as a
    // click.
    if (m_moved) {
        m_moved = false;
        if (m_controller)
            m_controller->updateWindowLocation();
        return;
    }
    clicked();
}

// ---- MetalBox

MetalBox::MetalBox(MetalWindowController* controller, QWidget* parent) : MetalMover(controller, parent)
{
}

void MetalBox::setPattern(const QImage& pattern)
{
    m_pattern = pattern;
    update();
}

void MetalBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The sheen and the rim span the whole box, so the old pixels are of no use at another size.
    update();
}

void MetalBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the rim inside: a box 100
    // wide is outlined from 0.5 to 99.5.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, 7, 7);
    if (!m_pattern.isNull())
        painter.fillPath(shape, QBrush(m_pattern));
    else
        painter.fillPath(shape, QColor(0x5a, 0x5f, 0x66));
    // A sheen across the top and a dark rim, as brushed metal under a lamp.
    QLinearGradient sheen(0, 0, 0, height());
    sheen.setColorAt(0, QColor(255, 255, 255, 60));
    sheen.setColorAt(0.12, QColor(255, 255, 255, 10));
    sheen.setColorAt(1, QColor(0, 0, 0, 50));
    painter.fillPath(shape, sheen);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    // The light line runs on the second pixel row, under the rim, and starts at 8 to clear the
    // corners, whose curve ends at 7.5.
    painter.drawLine(QPointF(8, 1.5), QPointF(width() - 8, 1.5));
}

// ---- MetalButtonMatrixBox

MetalButtonMatrixBox::MetalButtonMatrixBox(MetalWindowController* controller, QWidget* parent)
    : MetalMover(controller, parent)
{
    setAcceptDrops(true);
}

void MetalButtonMatrixBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Dropped back on its own column, a tab stays.
    m_verdict.dragOver(event);
}

void MetalButtonMatrixBox::dragMoveEvent(QDragMoveEvent* event)
{
    m_verdict.dragOver(event);
}

void MetalButtonMatrixBox::dragLeaveEvent(QDragLeaveEvent*)
{
    m_verdict.dragLeft();
}

void MetalButtonMatrixBox::dropEvent(QDropEvent* event)
{
    event->ignore();
}

// ---- MetalButtonsImageView

MetalButtonsImageView::MetalButtonsImageView(const QImage& normal, const QImage& lit, QWidget* parent)
    : QWidget(parent), m_normalImage(normal), m_litImage(lit), m_close(new QToolButton(this)),
      m_hide(new QToolButton(this))
{
    setAttribute(Qt::WA_Hover);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->setToolTip(tr("Close"));
    m_hide->setObjectName(QStringLiteral("MinimizeButton"));
    m_hide->setToolTip(tr("Minimize"));
    for (QToolButton* button : {m_close, m_hide}) {
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        button->setCursor(Qt::ArrowCursor);
        // The picture learns of the pointer entering a button through this filter.
        button->installEventFilter(this);
    }
    m_close->setGeometry(1, 1, 16, 16);
    m_hide->setGeometry(21, 1, 16, 16);
}

bool MetalButtonsImageView::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons lie over the picture: entering them is still being inside it.
    if (event->type() == QEvent::Enter && !m_lit) {
        m_lit = true;
        update();
    }
    // The event is passed on, so the buttons still get their own hover and clicks.
    return QWidget::eventFilter(watched, event);
}

void MetalButtonsImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& shown = m_lit ? m_litImage : m_normalImage;
    if (!shown.isNull())
        painter.drawImage(QPoint(0, 0), shown);
}

void MetalButtonsImageView::enterEvent(QEnterEvent*)
{
    m_lit = true;
    update();
}

void MetalButtonsImageView::leaveEvent(QEvent*)
{
    // A leave with the pointer still inside the rectangle, as over one of the buttons, keeps the
    // lit picture.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    m_lit = false;
    update();
}

// ---- MetalTabImageView

MetalTabImageView::MetalTabImageView(MetalWindowController* controller, const QImage& normal, const QImage& lit,
                                     bool showsAtLoad, QWidget* parent)
    : MetalMover(controller, parent), m_normal(normal), m_lit(lit), m_shown(showsAtLoad)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setToolTip(tr("Click to slide the panel open or shut; drag to move it."));
}

void MetalTabImageView::showHighlight(bool lit)
{
    m_highlight = lit;
    update();
}

void MetalTabImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& shown = m_highlight ? m_lit : m_normal;
    if (shown.isNull())
        return;
    // Before the pointer first passes, a faint picture keeps a shut panel findable.
    if (!m_shown && !m_highlight)
        painter.setOpacity(0.45);
    painter.drawImage(rect(), shown);
}

void MetalTabImageView::enterEvent(QEnterEvent*)
{
    // From the first pass on, the normal picture is drawn at full strength.
    m_shown = true;
    showHighlight(true);
}

void MetalTabImageView::leaveEvent(QEvent*)
{
    // While m_useHighlight is set the highlight outlasts the pointer; a click or the end of a drag
    // puts it out.
    if (!m_useHighlight)
        showHighlight(false);
}

void MetalTabImageView::clicked()
{
    // Reached from the mover's release when the press did not become a drag.
    if (m_controller)
        m_controller->toggleWindow();
    m_useHighlight = false;
    showHighlight(false);
}

QPoint MetalTabImageView::movedPosition(const QPoint& position, const QPoint& movement) const
{
    if (!m_controller || m_controller->isOpen())
        return position + movement;
    // Shut, the panel only slides along its edge.
    switch (m_controller->location()) {
    case MetalPlacement::Location::Right:
    case MetalPlacement::Location::Left:
        // At a left or right edge a movement of (12, -5) changes only y, by -5, so the tab stays
        // on its edge.
        return position + QPoint(0, movement.y());
    case MetalPlacement::Location::Top:
    case MetalPlacement::Location::Bottom:
        return position + QPoint(movement.x(), 0);
    default:
        return position + movement;
    }
}

void MetalTabImageView::dragEnterEvent(QDragEnterEvent* event)
{
    DragPasteboard& pasteboard = pasteboardFor(event);
    // Either the pasteboard or the event's own data may show something usable; a drag with neither
    // leaves a shut panel shut.
    if (!pasteboard.hasType(kPboardType) && !pasteboard.hasType(DragPasteboard::FilenamesType)
        && !pasteboard.hasType(DragPasteboard::StringType) && !event->mimeData()->hasUrls()
        && !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    m_shown = true;
    m_useHighlight = true;
    showHighlight(true);
    // Only a shut panel is toggled, as toggling an open one would close it under the drag. The
    // autoclose timer is set just for a panel the drag itself opened.
    if (m_controller && !m_controller->isOpen()) {
        m_controller->toggleWindow();
        m_controller->setAutocloseTimer();
    }
    // Asked again after the toggle, so the drag is accepted only if the panel did open.
    if (m_controller && m_controller->isOpen()) {
        m_useHighlight = false;
        DragPasteboard::answerDrop(event, DragPasteboard::OperationCopy);
    } else {
        event->ignore();
    }
}

void MetalTabImageView::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked at each move, since the panel may shut while the drag is still over the tab.
    if (m_controller && m_controller->isOpen()) {
        DragPasteboard::answerDrop(event, DragPasteboard::OperationCopy);
    } else {
        event->ignore();
    }
}

void MetalTabImageView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_controller && !m_controller->isOpen())
        m_useHighlight = false;
    showHighlight(false);
}

void MetalTabImageView::dropEvent(QDropEvent* event)
{
    // The tab only opens the panel; what is dropped belongs on the buttons or the view.
    event->ignore();
}

// ---- MetalRubberBandWindow

MetalRubberBandWindow::MetalRubberBandWindow() : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("RubberBandWindow"));
    WindowService::setFrameless(this, true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The outline can lie under the pointer during the drag and must not take the mouse from the
    // resize view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It has no parent to delete it, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowService::setLevel(this, WindowLevel::Floating);
}

void MetalRubberBandWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(120, 150, 200, 40));
    QPen pen(QColor(30, 30, 30), 1, Qt::DashLine);
    painter.setPen(pen);
    // A pen 1 wide draws one pixel beyond a rectangle's width and height, hence the -1. The dark
    // dashes and the light dots one pixel further in keep the outline visible on any background.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(240, 240, 240), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

// ---- MetalResizeImageView

MetalResizeImageView::MetalResizeImageView(MetalWindowController* controller, const QImage& image, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_image(image)
{
    setCursor(Qt::SizeAllCursor);
    setToolTip(tr("Drag to resize the panel by whole rows and columns of buttons."));
}

MetalResizeImageView::~MetalResizeImageView()
{
    // The view may be destroyed in the middle of a drag, and the outline is a window of its own
    // that would stay on screen.
    if (m_outline)
        m_outline->close();
}

void MetalResizeImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(rect(), m_image);
}

void MetalResizeImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_start = event->globalPosition();
    m_pressed = true;
    m_dragged = false;
}

void MetalResizeImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_controller)
        return;
    // The frame read below must be the one the slide ends at, not one on the way.
    m_controller->finishSlide();
    const MetalPlacement::Location location = m_controller->location();
    // Measured from the press each time, unlike a mover's drag: the panel keeps its frame until
    // release, so moves to 30 and then 60 count as 60, not 90.
    const QPointF movement = MetalPlacement::growthMovement(location, event->globalPosition() - m_start);
    const QRectF frame = m_controller->panelFrame();
    const std::optional<MetalPlacement::Growth> grown =
        MetalPlacement::growth(movement.x(), movement.y(), m_controller->resizeIncrement(), frame.size());
    // Without a growth the outline and m_kept stay as the last step left them.
    if (!grown)
        return;
    m_kept = MetalPlacement::grownFrame(location, frame, *grown);
    if (!m_outline)
        m_outline = new MetalRubberBandWindow;
    const QScreen* main = QGuiApplication::primaryScreen();
    // The kept frame is in the bottom-left form, measured from the primary screen, and a widget
    // needs Qt's.
    m_outline->setGeometry(ScreenGeometry::toQt(m_kept, main ? main->geometry() : QRect()));
    m_outline->show();
    m_outline->raise();
    m_dragged = true;
}

void MetalResizeImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A press that never produced an outline leaves the panel as it was.
    if (!m_dragged || !m_controller)
        return;
    m_dragged = false;
    // The frame comes first, so that the tabs and the resize view are loaded for the new size.
    m_controller->setPanelFrame(m_kept);
    m_controller->loadTabs(m_controller->location());
    m_controller->loadResize();
    if (m_outline)
        m_outline->close();
}
