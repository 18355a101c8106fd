/*
 * Opens settings sheets from a button click and from dock drops. Drag moves and drops first go
 * through acceptsDrag, which also fills the shared pasteboard when the drag comes from another
 * program; a drop then unarchives the object and hands a copy to the controller. The controller is
 * held by a guarded pointer, so with none set, or after it is destroyed, clicks and drops open
 * nothing, though a dock drop is still answered.
 */
#include "KavelInfoButtonView.h"

#include "DragPasteboard.h"
#include "KavelDockDrag.h"
#include "KavelItemData.h"
#include "KavelSkinController.h"
#include "KavelViewData.h"

#include <QDropEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace KavelDockDrag;

KavelInfoButtonView::KavelInfoButtonView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(KavelSkinController::localized(QStringLiteral("info")), this);
    button->setObjectName(QStringLiteral("InfoButton"));
    // The layout must exist before this call, since setInfoButton adds the button to it.
    setInfoButton(button);
}

void KavelInfoButtonView::setInfoButton(QAbstractButton* button)
{
    if (m_infoButton == button)
        return;
    // The early return for the same button matters: without it this would destroy the button about
    // to be installed.
    delete m_infoButton;
    m_infoButton = button;
    if (!button)
        return;
    if (button->parentWidget() != this)
        button->setParent(this);
    if (layout() && layout()->indexOf(button) < 0)
        layout()->addWidget(button);
    button->setCheckable(false);
    connect(button, &QAbstractButton::clicked, this, [this]() {
        if (m_controller)
            m_controller->openSkinDataPref(this);
    });
}

bool KavelInfoButtonView::acceptsDrag(QDropEvent* event) const
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    return pasteboard.hasType(kPboardType);
}

void KavelInfoButtonView::setHighlighted(bool highlighted)
{
    if (m_infoButton)
        m_infoButton->setDown(highlighted);
}

void KavelInfoButtonView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void KavelInfoButtonView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    setHighlighted(true);
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
}

void KavelInfoButtonView::dragLeaveEvent(QDragLeaveEvent*)
{
    setHighlighted(false);
}

void KavelInfoButtonView::dropEvent(QDropEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    const ArchiveObjectPtr dragged = unarchiveDragged(pasteboard);
    if (m_controller) {
        // Null or an object of another class fails both casts, so no sheet opens.
        if (const auto tab = std::dynamic_pointer_cast<KavelViewData>(dragged))
            m_controller->openTabDataPref(tab->copy());
        else if (const auto item = std::dynamic_pointer_cast<KavelItemData>(dragged))
            m_controller->openItemDataPref(item->copy());
    }
    // Whatever it was, the source keeps it.
    pasteboard.setString(kDontDelete, kInfoType);
    // A drop brings no leave event, so the pressed look has to be cleared here.
    setHighlighted(false);
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
}
