/*
 * Paints one tile from the server's surface and sorts mouse input into menu and toggle requests. A
 * left release only starts m_singleClick, whose timeout asks for the menu; a double click stops it
 * and asks for the toggle instead. Server signals carry a window id, and the tile ignores those
 * for other ids.
 */
#include "TileView.h"

#include "DockServer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

TileView::TileView(int32_t window, QWidget* parent) : QWidget(parent), m_window(window)
{
    setFixedSize(DockServer::kTileSize, DockServer::kTileSize);
    setAttribute(Qt::WA_TranslucentBackground);
    m_singleClick.setSingleShot(true);
    m_singleClick.setInterval(QApplication::doubleClickInterval());
    connect(&m_singleClick, &QTimer::timeout, this, [this] { emit menuRequested(this, m_clickPos); });
    DockServer& server = DockServer::instance();
    connect(&server, &DockServer::tileUpdated, this, [this](int32_t updated) {
        if (updated == m_window)
            update();
    });
    connect(&server, &DockServer::tileTitleChanged, this, [this](int32_t changed, const QString& title) {
        if (changed == m_window)
            setToolTip(title);
    });
}

void TileView::paintEvent(QPaintEvent*)
{
    // Without a surface nothing is painted and the tile stays transparent.
    if (const QImage* surface = DockServer::instance().tileSurface(m_window)) {
        QPainter painter(this);
        painter.drawImage(rect(), *surface);
    }
}

void TileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Drops a left click still waiting, or its menu request would follow this one.
        m_singleClick.stop();
        emit menuRequested(this, event->globalPosition().toPoint());
        return;
    }
    // A new press clears a mark left over when the release after a double click never arrived.
    if (event->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress)
        m_afterDoubleClick = false;
    QWidget::mousePressEvent(event);
}

void TileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a double click opens no menu.
    if (m_afterDoubleClick) {
        m_afterDoubleClick = false;
        return;
    }
    // Releasing outside the tile calls the click off. The position is kept now because the pointer
    // may have moved by the timeout.
    if (rect().contains(event->position().toPoint())) {
        m_clickPos = event->globalPosition().toPoint();
        m_singleClick.start();
    }
}

void TileView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Events come as press, release, double click, release: this stops the timer of the first
    // release, and the flag swallows the second.
    m_singleClick.stop();
    m_afterDoubleClick = true;
    emit toggleRequested(this);
}
