#include "KavelSkinWindow.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTimer>

KavelSkinWindow::KavelSkinWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

void KavelSkinWindow::offerNoMaximise()
{
    // Qt names single title-bar buttons to a window manager only with the customised hint.
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlags(flags);
}

void KavelSkinWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first size a window gets when it is shown is no resize.
    if (isVisible() && event->oldSize().isValid() && event->oldSize() != event->size())
        emit resized(event->oldSize(), event->size());
}

void KavelSkinWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible() && event->oldPos() != event->pos())
        emit moved();
}

void KavelSkinWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit becameKey();
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Docks are sized to their buttons: zooming is refused.
        QTimer::singleShot(0, this, [this]() { setWindowState(windowState() & ~Qt::WindowMaximized); });
    }
}
