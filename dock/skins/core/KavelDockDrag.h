#pragma once

#include "ArchiveObject.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>

class DragPasteboard;
class QDragMoveEvent;
class QWidget;

// What every skin's drag sources and targets share: the dock's pasteboard types and verdicts,
// reading the dragged archive, and the drag image of a tab.
namespace KavelDockDrag {

inline const QString kPboardType = QStringLiteral("KLDockPboardType");
inline const QString kInfoType = QStringLiteral("KLDockInfo");
inline const QString kTabType = QStringLiteral("KLDockTab");
inline const QString kDelete = QStringLiteral("Delete");
inline const QString kDontDelete = QStringLiteral("Don't Delete");
inline const QString kLocalDelete = QStringLiteral("Local Delete");

// The object archived under "KLDockPboardType" (a tab or an item); nullptr when there is none or
// the bytes are not a dock archive.
ArchiveObjectPtr unarchiveDragged(const DragPasteboard& pasteboard);

// The picture "folder" of the application; the desktop's folder icon when it ships none.
QPixmap tabDragImage(const QWidget* widget);

// The dock types declared again with no owner and no contents.
void clearPasteboard();

// The verdict of a target that a drag only passes over: "Don't Delete" while the drag is over it
// (dropped there, the item stays), and on leaving, the verdict that stood before it came, so that
// a passer-by never turns a kept item into a deleted one.
class PassingVerdict
{
public:
    void enter(DragPasteboard& pasteboard);
    void hover(DragPasteboard& pasteboard);
    void leave(DragPasteboard& pasteboard);

    // A column box's drag events: the dock's own drags are held and answered, others ignored.
    void dragOver(QDragMoveEvent* event);
    void dragLeft();

private:
    bool m_inside = false;
    QByteArray m_before;
};

} // namespace KavelDockDrag
