#pragma once

#include "ButtonMatrix.h"
#include "DragPasteboard.h"
#include "KavelDropRules.h"
#include "KavelItemData.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

class KLPoofWindow;
class KavelLauncherCell;
class KavelLauncherController;
class KavelViewDragProcessor;

// The launcher's button matrix: a click goes to its view controller; a press that moves four
// points or more drags the item out (Ctrl for a copy, Shift to move the file, both as the old
// Option and Command keys), and an item dragged out of the dock vanishes with a puff. Drops of
// items, tabs, files, links and address text are sorted and handed to the drop processor. Tab
// reaches it; Return or Space opens the focused item as a click does.
class KavelLauncherMatrix final : public ButtonMatrix
{
    Q_OBJECT
public:
    using DropKind = KavelDropRules::DropKind;

    static inline const QString kPboardType = QStringLiteral("KLDockPboardType");
    static inline const QString kInfoType = QStringLiteral("KLDockInfo");
    static inline const QString kTabType = QStringLiteral("KLDockTab");

    explicit KavelLauncherMatrix(QWidget* parent = nullptr);
    ~KavelLauncherMatrix() override;

    void setController(KavelLauncherController* controller);
    // The view controller whose tab the matrix shows (the skins ask a drag source for it).
    KavelLauncherController* getController() const { return m_controller; }
    KavelViewDragProcessor* dragProcessor() const { return m_dragProcessor.get(); }
    // Null until an item first vanishes out of this matrix.
    KLPoofWindow* poofWindow() const { return m_poofWindow.get(); }
    // The drag types the matrix takes, in preference order.
    static const QStringList& availablePboardTypes();

    // Sorts the drag on the pasteboard (after reading a drag of another program into it).
    DropKind determineDragType(const QDropEvent* event);
    // What a drop does: sorts it, chooses the operation and performs it; false when nothing was done.
    bool performDrop(QDropEvent* event);

    // Work that waits until the matrix has been painted once more (then runs from the event loop).
    void afterNextPaint(std::function<void()> work);

    bool isDraggingItem() const { return m_draggingItem; }
    bool optionKey() const { return m_optionKey; }
    bool commandKey() const { return m_commandKey; }
    ButtonCell* highlightedButton() const { return m_highlightedButton; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int draggingUpdated(QDropEvent* event);
    void resetDragVariables();
    void startItemDrag(KavelLauncherCell* cell, const QPoint& pointer, Qt::KeyboardModifiers modifiers);
    void draggedImageEnded(const QSize& imageSize);
    void processButtonHighlight(ButtonCell* cell);
    void clearHighlight();
    KavelLauncherCell* determineNearestButtonCell(const QPoint& point);
    bool dropFiles(const QStringList& paths, const QPoint& point, bool move);
    // The item of the matrix that started the drag under way, when it is a launcher matrix.
    static KavelItemDataPtr sourceSelectedItem();
    static KavelItemDataPtr unarchiveDragged();

    QPointer<KavelLauncherController> m_controller;
    std::unique_ptr<KavelViewDragProcessor> m_dragProcessor;
    std::unique_ptr<KLPoofWindow> m_poofWindow;
    std::function<void()> m_afterPaint;
    QPointF m_startDragPoint;
    KavelLauncherCell* m_pressedCell = nullptr;
    bool m_draggingItem = false;
    bool m_optionKey = false;
    bool m_commandKey = false;
    bool m_isAKldockItem = false;
    bool m_isAKldockView = false;
    bool m_isAFilename = false;
    bool m_isAnEmail = false;
    bool m_isAWebLink = false;
    bool m_isALocalItem = false;
    bool m_canDropItem = false;
    ButtonCell* m_highlightedButton = nullptr;
};
