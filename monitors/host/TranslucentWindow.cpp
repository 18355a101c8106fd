/*
 * Draws a monitor's image on a transparent, frameless window and lets the mouse move it. The view
 * fills the window without margins and leaves the picture to its drawer, while the window handles
 * dragging and the menu. Level and opacity are read back from the window service before a change,
 * so no copy is kept here.
 */
#include "TranslucentWindow.h"

#include "WindowService.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

TranslucentView::TranslucentView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TranslucentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The view is marked as painting all its pixels, so Qt does not erase it first. Source mode
    // replaces the old frame; blending a transparent colour over it would leave it visible.
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_drawer)
        m_drawer(painter);
}

TranslucentWindow::TranslucentWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_view(new TranslucentView)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(128, 128);
}

void TranslucentWindow::setAlwaysOnTop(bool onTop)
{
    // A new level recreates the native window, so only a change is passed on.
    const WindowLevel level = onTop ? WindowLevel::Floating : WindowLevel::Normal;
    if (WindowService::level(this) != level)
        WindowService::setLevel(this, level);
}

void TranslucentWindow::setImageOpacity(qreal opacity)
{
    if (!qFuzzyCompare(WindowService::opacity(this), opacity))
        WindowService::setOpacity(this, opacity);
}


void TranslucentWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Kept relative to the window, so the grabbed point stays under the pointer. Pressed at (20,
    // 30), a pointer now at (150, 140) on the screen puts the window at (130, 110).
    m_pressPoint = event->position().toPoint();
    m_dragging = true;
}

void TranslucentWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_pressPoint);
}

void TranslucentWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        emit moved();
    }
}

void TranslucentWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu)
        m_menu->popup(event->globalPos());
}
