#include "KavelLauncherMatrix.h"

#include "DragPasteboard.h"
#include "KavelLauncherController.h"

#include <QDropEvent>

KavelLauncherMatrix::KavelLauncherMatrix(QWidget* parent) : ButtonMatrix(parent)
{
    setAcceptDrops(true);
}

void KavelLauncherMatrix::setController(KavelLauncherController* controller)
{
    m_controller = controller;
}

bool KavelLauncherMatrix::acceptsDrag(QDropEvent* event) const
{
    if (!m_controller)
        return false;
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    return KavelLauncherController::isFileDrop(pasteboard);
}

void KavelLauncherMatrix::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KavelLauncherMatrix::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KavelLauncherMatrix::dropEvent(QDropEvent* event)
{
    if (m_controller && m_controller->addDroppedItem(event))
        event->acceptProposedAction();
    else
        event->ignore();
}
