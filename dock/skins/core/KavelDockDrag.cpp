/*
 * Reads dock archives off the shared drag pasteboard, supplies a tab's drag picture and looks
 * after the verdict string kept under kInfoType. PassingVerdict::dragOver fills the pasteboard for
 * drags from other programs, then calls hover, which goes through enter on the first event;
 * dragLeft ends in leave. The saved verdict has meaning only between enter and leave.
 */
#include "KavelDockDrag.h"

#include "ArchiveReader.h"
#include "DragPasteboard.h"
#include "KavelArchiving.h"
#include "KavelResources.h"

#include <QDragMoveEvent>
#include <QStyle>
#include <QWidget>

namespace KavelDockDrag {

ArchiveObjectPtr unarchiveDragged(const DragPasteboard& pasteboard)
{
    const QByteArray data = pasteboard.dataForType(kPboardType);
    if (data.isEmpty())
        return nullptr;
    const std::optional<QVariant> root = ArchiveReader::unarchive(data, KavelArchiving::allowedClasses());
    // A root of another type counts as no object, so callers need only test for null.
    if (!root || root->metaType() != QMetaType::fromType<ArchiveObjectPtr>())
        return nullptr;
    return root->value<ArchiveObjectPtr>();
}

QPixmap tabDragImage(const QWidget* widget)
{
    const QImage folder = KavelResources::image(QStringLiteral("folder"));
    if (!folder.isNull())
        return QPixmap::fromImage(folder);
    return widget->style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32);
}

void clearPasteboard()
{
    DragPasteboard::dragPasteboard().declareTypes({kPboardType, kInfoType, kTabType}, nullptr);
}

} // namespace KavelDockDrag

namespace KavelDockDrag {

void PassingVerdict::enter(DragPasteboard& pasteboard)
{
    m_inside = true;
    // The old verdict must be read before the next line overwrites it. A second enter without a
    // leave would save "Don't Delete" as the old one, which is why hover checks m_inside.
    m_before = pasteboard.dataForType(kInfoType);
    pasteboard.setString(kDontDelete, kInfoType);
}

void PassingVerdict::hover(DragPasteboard& pasteboard)
{
    if (!m_inside) {
        enter(pasteboard);
        return;
    }
    pasteboard.setString(kDontDelete, kInfoType);
}

void PassingVerdict::leave(DragPasteboard& pasteboard)
{
    if (!m_inside)
        return;
    m_inside = false;
    pasteboard.setData(m_before, kInfoType);
}

void PassingVerdict::dragOver(QDragMoveEvent* event)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // A drag from another program brings its contents with the event.
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    if (!pasteboard.hasType(kPboardType)) {
        event->ignore();
        return;
    }
    hover(pasteboard);
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
}

void PassingVerdict::dragLeft()
{
    leave(DragPasteboard::dragPasteboard());
}

} // namespace KavelDockDrag
