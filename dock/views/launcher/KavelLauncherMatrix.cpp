/*
 * Runs both ends of a drag on a grid of buttons. A left press remembers its cell, and moving far
 * enough puts the cell's item, archived, on the shared drag pasteboard and runs the drag. As a
 * target, the grid classifies the pasteboard anew on each enter, move and drop, chooses an
 * operation and hands a drop to the drag processor. The two ends talk through the verdict string
 * under kInfoType: performDrop writes it, and draggedImageEnded reads it in the source to decide
 * whether the item leaves its tab.
 */
#include "KavelLauncherMatrix.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "KLPoofWindow.h"
#include "KavelArchiving.h"
#include "KavelLauncherCell.h"
#include "KavelLauncherController.h"
#include "KavelViewData.h"
#include "KavelViewDragProcessor.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>
#include <utility>

using namespace KavelDropRules;

namespace {

// Operations that let the source give up an item whose verdict is kLocalDelete; a plain copy is
// not among them.
constexpr int kLinkGenericMove = DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                                 | DragPasteboard::OperationMove;

// Types whose raw link is used as a file path. They decide whether a drag also offers file names
// and whether m_canDropItem is set.
bool isFileType(const QString& type)
{
    return type == KavelLinkType::App || type == KavelLinkType::Folder || type == KavelLinkType::File;
}

// Null when the pasteboard holds no archive, when decoding with the allowed classes fails, or when
// the root is not an object pointer. The result may be an item or a tab, so callers cast it and
// check for null.
ArchiveObjectPtr unarchivePasteboard()
{
    const QByteArray data = DragPasteboard::dragPasteboard().dataForType(KavelLauncherMatrix::kPboardType);
    if (data.isEmpty())
        return nullptr;
    const std::optional<QVariant> root = ArchiveReader::unarchive(data, KavelArchiving::allowedClasses());
    if (!root || root->metaType() != QMetaType::fromType<ArchiveObjectPtr>())
        return nullptr;
    return root->value<ArchiveObjectPtr>();
}

} // namespace

// The dock's own archive stands first because an item dragged with Option or Command also carries
// a string and perhaps file names.
const QStringList& KavelLauncherMatrix::availablePboardTypes()
{
    static const QStringList types = {kPboardType, DragPasteboard::FilenamesType, DragPasteboard::StringType};
    return types;
}

KavelLauncherMatrix::KavelLauncherMatrix(QWidget* parent)
    : ButtonMatrix(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    // Reached with Tab, as a list of icons is; a click opens an item without taking the focus.
    setFocusPolicy(Qt::TabFocus);
}

KavelLauncherMatrix::~KavelLauncherMatrix() = default;

// There is one slot: a second call before the next paint replaces the first work. A hidden matrix
// is not painted, so the work then waits until it is shown.
void KavelLauncherMatrix::afterNextPaint(std::function<void()> work)
{
    m_afterPaint = std::move(work);
    update();
}

// The slot is emptied as the timer is set, so the work runs once, and it may call afterNextPaint
// again. The zero timer runs it from the event loop, outside painting, and drops it if the matrix
// is destroyed first.
void KavelLauncherMatrix::paintEvent(QPaintEvent* event)
{
    ButtonMatrix::paintEvent(event);
    if (m_afterPaint)
        QTimer::singleShot(0, this, std::exchange(m_afterPaint, {}));
}

// The drag processor is bound to one controller, so it is made anew with each. Without a
// controller the drag events answer OperationNone.
void KavelLauncherMatrix::setController(KavelLauncherController* controller)
{
    m_controller = controller;
    m_dragProcessor = std::make_unique<KavelViewDragProcessor>(controller);
}

void KavelLauncherMatrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Kept in global coordinates, so the distance measured later doesn't depend on where the
        // matrix lies, for instance after scrolling.
        m_startDragPoint = event->globalPosition();
        ButtonCell* cell = cellAtPoint(event->position().toPoint());
        // A transparent cell is a free place without a button, so a press there can't start a
        // drag.
        m_pressedCell = cell && !cell->isTransparent() ? static_cast<KavelLauncherCell*>(cell) : nullptr;
        m_draggingItem = false;
    }
    ButtonMatrix::mousePressEvent(event);
}

void KavelLauncherMatrix::mouseMoveEvent(QMouseEvent* event)
{
    int row = 0;
    int column = 0;
    // getRowColumn also tests that the pressed cell is still in the grid, which may have been
    // changed since the press.
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedCell || m_draggingItem
        || !getRowColumn(m_pressedCell, &row, &column)) {
        ButtonMatrix::mouseMoveEvent(event);
        return;
    }
    const QPointF now = event->globalPosition();
    // Truncation makes the threshold four whole pixels on either axis: a move of 3.9 counts as 3
    // and stays a click, while 4.0 or -4.0 starts the drag.
    const int dx = int(std::trunc(now.x() - m_startDragPoint.x()));
    const int dy = int(std::trunc(now.y() - m_startDragPoint.y()));
    if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3) {
        ButtonMatrix::mouseMoveEvent(event);
        return;
    }
    startItemDrag(m_pressedCell, event->position().toPoint(), event->modifiers());
}

void KavelLauncherMatrix::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class already received a made-up release in startItemDrag, so the real one is
    // swallowed here and can't count as a click.
    if (m_draggingItem) {
        m_draggingItem = false;
        return;
    }
    m_pressedCell = nullptr;
    ButtonMatrix::mouseReleaseEvent(event);
}

// Fills the pasteboard, ends the press, then runs the drag and settles its outcome. Without an
// item, or when archiving fails, nothing is started.
void KavelLauncherMatrix::startItemDrag(KavelLauncherCell* cell, const QPoint& pointer, Qt::KeyboardModifiers modifiers)
{
    const KavelItemDataPtr item = cell->item();
    const std::optional<QByteArray> archive = item ? ArchiveWriter::archive(ArchiveObjectPtr(item)) : std::nullopt;
    if (!archive)
        return;
    // With either key the drag also offers the raw link as text, and as a file name for file
    // types, so that programs which don't know the dock's types can take it.
    const bool keys = DragPasteboard::isOptionHeld(modifiers) || DragPasteboard::isCommandHeld(modifiers);
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (keys) {
        pasteboard.declareTypes({kPboardType, kInfoType, kTabType, DragPasteboard::StringType,
                                 DragPasteboard::FilenamesType},
                                this);
        pasteboard.setString(item->getRawLink(), DragPasteboard::StringType);
    } else {
        pasteboard.declareTypes({kPboardType, kInfoType, kTabType}, this);
    }
    pasteboard.setData(*archive, kPboardType);
    if (keys && isFileType(item->getType()))
        pasteboard.setFileNames({item->getRawLink()});
    // The starting verdict, which stands unless a drop target rewrites it. With a key held the
    // item stays in its tab; without one it may be deleted when it leaves the dock.
    pasteboard.setString(keys ? KavelViewDragProcessor::kDontDelete : KavelViewDragProcessor::kDelete, kInfoType);
    const KavelViewDataPtr tab = m_controller ? m_controller->getData() : nullptr;
    pasteboard.setString(tab ? tab->getLabel() : QString(), kTabType);

    int row = 0;
    int column = 0;
    getRowColumn(cell, &row, &column);
    const QRect frame = cellFrame(row, column);
    const QPixmap image = grab(frame);
    // The press no longer clicks: the drag takes the release.
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    ButtonMatrix::mouseReleaseEvent(&cancel);
    m_pressedCell = nullptr;
    m_draggingItem = true;

    QPointer<KavelLauncherMatrix> self(this);
    // The last point is the pointer's place within the image: a pointer at (70, 45) over a cell at
    // (64, 32) gives (6, 13), so the image doesn't jump.
    pasteboard.runDrag(this, image, pointer - frame.topLeft(),
                       DragPasteboard::OperationCopy | DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                           | DragPasteboard::OperationPrivate);
    // Events are handled while the drag runs and may destroy the matrix, so no member is touched
    // before this test.
    if (!self)
        return;
    draggedImageEnded(image.size());
}

// Decides by verdict whether the dragged item leaves this tab. kDontDelete keeps it, kLocalDelete
// removes it if the target reported a link, generic or move operation, and any other verdict
// removes it, with a puff, only when it went out of the dock.
void KavelLauncherMatrix::draggedImageEnded(const QSize& imageSize)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    const KavelItemDataPtr dragged = unarchiveDragged();
    // A copy, independent of the archive's object and of the pasteboard, which is emptied below.
    const KavelItemDataPtr item = dragged ? dragged->copy() : nullptr;
    if (item && m_controller) {
        const DragPasteboard::DragEnd end = pasteboard.lastDragEnd();
        const QString verdict = pasteboard.stringForType(kInfoType);
        if (verdict != KavelViewDragProcessor::kDontDelete && verdict != KavelViewDragProcessor::kLocalDelete) {
            // Out of the dock: taken by another program, or let go where no window of this one is.
            // Escape, or a release over a window of ours that took nothing, keeps the item.
            QWidget* under = QApplication::topLevelAt(end.point);
            // The puff of an earlier drag may still be showing under the pointer. It is this
            // program's window but counts as outside.
            const bool out = !end.cancelled
                             && (end.operation != DragPasteboard::OperationNone || !under || under == m_poofWindow.get());
            if (out) {
                m_controller->deleteItem(item);
                // Made at the first puff: a dock opens with many matrices and most never need one.
                if (!m_poofWindow)
                    m_poofWindow = std::make_unique<KLPoofWindow>();
                const QSize size = imageSize.isEmpty() ? QSize(32, 32) : imageSize;
                // Centres the puff on the release point: a 48 by 48 image let go at (100, 100)
                // gets its top left corner at (76, 76).
                m_poofWindow->setGeometry(QRect(end.point - QPoint(size.width() / 2, size.height() / 2), size));
                m_poofWindow->show();
                m_poofWindow->raise();
                m_poofWindow->animatePoof();
            }
        } else if (verdict == KavelViewDragProcessor::kLocalDelete && (end.operation & kLinkGenericMove)) {
            m_controller->deleteItem(item);
        }
    }
    m_draggingItem = false;
    // A later drag never sees this item.
    pasteboard.declareTypes({kPboardType, kInfoType, kTabType}, nullptr);
}

// Null as well when the archive holds a tab instead of an item.
KavelItemDataPtr KavelLauncherMatrix::unarchiveDragged()
{
    return std::dynamic_pointer_cast<KavelItemData>(unarchivePasteboard());
}

// Leaves the two key flags alone; those are cleared when a drag leaves or a drop is done.
void KavelLauncherMatrix::resetDragVariables()
{
    m_isAKldockItem = false;
    m_isAKldockView = false;
    m_isAFilename = false;
    m_isAnEmail = false;
    m_isAWebLink = false;
    m_isALocalItem = false;
    m_canDropItem = false;
}

// Sets at most one of the kind flags, which performDrop later branches on, and m_canDropItem for
// items that stand for a file. The flags are cleared first, so nothing remains from an earlier
// event or drag.
KavelLauncherMatrix::DropKind KavelLauncherMatrix::determineDragType(const QDropEvent* event)
{
    resetDragVariables();
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // A drag source means the drag began in this program and the pasteboard is filled already.
    // Otherwise its content comes from the event.
    if (!pasteboard.dragSource() && event)
        pasteboard.loadFromMimeData(event->mimeData());
    // Tested before the types, since this matrix's own archive would otherwise pass for an item
    // from another tab.
    if (pasteboard.dragSource() == this) {
        const KavelItemDataPtr item = unarchiveDragged();
        m_canDropItem = item && isFileType(item->getType());
        m_isALocalItem = true;
        return DropKind::LocalItem;
    }
    const QString type = pasteboard.availableTypeFromArray(availablePboardTypes());
    DropKind kind = DropKind::None;
    if (type == kPboardType) {
        const ArchiveObjectPtr object = unarchivePasteboard();
        if (const auto item = std::dynamic_pointer_cast<KavelItemData>(object)) {
            m_canDropItem = isFileType(item->getType());
            kind = DropKind::DockItem;
        } else if (std::dynamic_pointer_cast<KavelViewData>(object)) {
            kind = DropKind::DockTab;
        }
    } else if (type == DragPasteboard::FilenamesType) {
        std::optional<QString> string;
        if (pasteboard.hasType(DragPasteboard::StringType))
            string = pasteboard.stringForType(DragPasteboard::StringType);
        // The accompanying string is passed only if it was offered, so the classifier can tell a
        // missing string from an empty one.
        kind = KavelDropRules::classifyFiles(pasteboard.fileNames(), string);
    } else if (type == DragPasteboard::StringType) {
        kind = KavelDropRules::classifyString(pasteboard.stringForType(DragPasteboard::StringType));
    }
    m_isAKldockItem = kind == DropKind::DockItem;
    m_isAKldockView = kind == DropKind::DockTab;
    m_isAFilename = kind == DropKind::Files;
    m_isAnEmail = kind == DropKind::Email;
    m_isAWebLink = kind == DropKind::WebLink;
    return kind;
}

// Returns the operation to report for the event and, on the way, refreshes the kind flags, the
// highlight and the key flags. performDrop relies on all of these.
int KavelLauncherMatrix::draggingUpdated(QDropEvent* event)
{
    const DropKind kind = determineDragType(event);
    const OperationChoice choice = chooseOperation(kind, DragPasteboard::sourceOperationMask(event), m_canDropItem);
    if (choice.highlight == Highlight::Clear) {
        clearHighlight();
    } else if (choice.highlight == Highlight::UnderPointer) {
        if (ButtonCell* cell = cellAtPoint(event->position().toPoint()))
            processButtonHighlight(cell);
    }
    // Some choices say nothing about the keys; the flags from the preceding event then stay.
    if (choice.setsFlags) {
        m_optionKey = choice.option;
        m_commandKey = choice.command;
    }
    return choice.operation;
}

void KavelLauncherMatrix::dragEnterEvent(QDragEnterEvent* event)
{
    DragPasteboard::setDropOperation(event, m_controller ? draggingUpdated(event) : DragPasteboard::OperationNone);
}

void KavelLauncherMatrix::dragMoveEvent(QDragMoveEvent* event)
{
    DragPasteboard::setDropOperation(event, m_controller ? draggingUpdated(event) : DragPasteboard::OperationNone);
}

void KavelLauncherMatrix::dragLeaveEvent(QDragLeaveEvent*)
{
    clearHighlight();
    m_optionKey = false;
    m_commandKey = false;
}

// The operation is reported only if the drop was carried out. A refused one is answered with
// OperationNone, as if nothing had been accepted.
void KavelLauncherMatrix::dropEvent(QDropEvent* event)
{
    const int operation = m_controller ? draggingUpdated(event) : DragPasteboard::OperationNone;
    if (operation != DragPasteboard::OperationNone && performDrop(event))
        DragPasteboard::setDropOperation(event, operation);
    else
        DragPasteboard::setDropOperation(event, DragPasteboard::OperationNone);
}

// Only folders and applications light up, since they are the buttons that can take files. Over any
// other button or a free place, the one lit before goes dark.
void KavelLauncherMatrix::processButtonHighlight(ButtonCell* cell)
{
    int row = 0;
    int column = 0;
    // The held pointer may outlive its cell when the grid is rebuilt, so it is looked up in the
    // grid before it is used.
    const bool heldIsOurs = m_highlightedButton && getRowColumn(m_highlightedButton, &row, &column);
    const KavelItemDataPtr item = cell && !cell->isTransparent() ? static_cast<KavelLauncherCell*>(cell)->item() : nullptr;
    const QString type = item ? item->getType() : QString();
    if (type == KavelLinkType::Folder || type == KavelLinkType::App) {
        if (heldIsOurs && m_highlightedButton != cell)
            m_highlightedButton->setHighlighted(false);
        m_highlightedButton = cell;
        cell->setHighlighted(true);
    } else if (heldIsOurs) {
        m_highlightedButton->setHighlighted(false);
    }
}

void KavelLauncherMatrix::clearHighlight()
{
    int row = 0;
    int column = 0;
    if (m_highlightedButton && getRowColumn(m_highlightedButton, &row, &column))
        m_highlightedButton->setHighlighted(false);
}

// Gives the button under the point, or null outside the cells. A free place gives the first free
// cell instead: with cells 0 to 6 in use and 7 and 8 free, a point on 8 yields 7.
KavelLauncherCell* KavelLauncherMatrix::determineNearestButtonCell(const QPoint& point)
{
    ButtonCell* cell = cellAtPoint(point);
    if (!cell)
        return nullptr;
    if (!cell->isTransparent())
        return static_cast<KavelLauncherCell*>(cell);
    for (ButtonCell* each : cells()) {
        if (each->isTransparent())
            return static_cast<KavelLauncherCell*>(each);
    }
    return nullptr;
}

// The source matrix's own item, not the copy from the archive, so that itemMoved is given the one
// its tab holds. Null when the drag came from elsewhere or no button is selected.
KavelItemDataPtr KavelLauncherMatrix::sourceSelectedItem()
{
    auto* source = qobject_cast<KavelLauncherMatrix*>(DragPasteboard::dragPasteboard().dragSource());
    ButtonCell* selected = source ? source->selectedCell() : nullptr;
    return selected && !selected->isTransparent() ? static_cast<KavelLauncherCell*>(selected)->item() : nullptr;
}

// Acts on what lies under the point: a folder receives the files, an application opens them. The
// move flag matters only for folders.
bool KavelLauncherMatrix::dropFiles(const QStringList& paths, const QPoint& point, bool move)
{
    KavelLauncherCell* cell = determineNearestButtonCell(point);
    // Outside the cells the files become items; a free place or another kind of button does nothing.
    if (!cell)
        return m_dragProcessor->processFiles(paths);
    const KavelItemDataPtr target = cell->item();
    // A free cell is refused by its transparency too, whatever item it may hold.
    if (!target || cell->isTransparent())
        return false;
    if (target->getType() == KavelLinkType::Folder)
        return move ? m_dragProcessor->moveItems(paths, cell) : m_dragProcessor->copyItems(paths, cell);
    if (target->getType() == KavelLinkType::App)
        return m_dragProcessor->launchItems(paths, cell);
    return false;
}

// Carries out the drop for the kind found and leaves the verdict for the source to read after the
// drag. Returns whether something was done.
bool KavelLauncherMatrix::performDrop(QDropEvent* event)
{
    if (!m_controller || !m_dragProcessor)
        return false;
    // Classifies once more, so the flags and keys read below belong to this very event.
    const int operation = draggingUpdated(event);
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    const QPoint point = event->position().toPoint();
    const QString string = pasteboard.stringForType(DragPasteboard::StringType);
    const bool option = m_optionKey;
    const bool command = m_commandKey;
    bool result = false;
    const auto setVerdict = [&pasteboard](const QString& verdict) { pasteboard.setString(verdict, kInfoType); };
    // A Shift drop of a file item into a folder: the item that was dragged follows its file.
    const auto moveDraggedFile = [this, point](const KavelItemDataPtr& dragged, const KavelItemDataPtr& follower) {
        if (!dragged)
            return false;
        KavelLauncherCell* cell = determineNearestButtonCell(point);
        const KavelItemDataPtr target = cell ? cell->item() : nullptr;
        // Noted before the files are handled. Outside the cells or on an application dropFiles may
        // also succeed, but then no file has gone into a folder and the link must stay.
        const bool intoFolder = target && target->getType() == KavelLinkType::Folder;
        const bool moved = dropFiles({dragged->getRawLink()}, point, true);
        if (moved && intoFolder) {
            // A file "/tmp/a.txt" moved into the folder "/Docs" gives "/Docs/a.txt", the item's
            // new raw link.
            const QString path = target->getRawLink() + QLatin1Char('/') + QFileInfo(dragged->getRawLink()).fileName();
            auto* source = qobject_cast<KavelLauncherMatrix*>(DragPasteboard::dragPasteboard().dragSource());
            // The follower belongs to the source's tab, so that tab's controller is told, which
            // need not be this one.
            if (source && source->getController() && follower)
                source->getController()->itemMoved(follower, path);
        }
        return moved;
    };

    if (operation == DragPasteboard::OperationNone) {
        result = false;
    } else if (m_isAnEmail) {
        result = m_dragProcessor->processEmailDrop(string);
    } else if (m_isAWebLink) {
        result = m_dragProcessor->processWebLinkDrop(string);
    } else if (m_isAFilename) {
        const QStringList names = pasteboard.fileNames();
        if (names.isEmpty())
            result = false;
        else if (option || command)
            result = dropFiles(names, point, command);
        else
            result = m_dragProcessor->processFiles(names);
        // Independent of the result: names that were left out are refused even when the others
        // were taken.
        if (!pasteboard.leftOutFileNames().isEmpty())
            m_dragProcessor->refuseLeftOutFiles();
    } else if (m_isAKldockItem) {
        const KavelItemDataPtr dropped = unarchiveDragged();
        const KavelItemDataPtr copy = dropped ? dropped->copy() : nullptr;
        // Option adds a copy to this tab, Command moves the item's file into the folder under the
        // pointer. Both leave the item in its source tab.
        if (option) {
            setVerdict(KavelViewDragProcessor::kDontDelete);
            result = m_dragProcessor->processItem(copy);
        } else if (command) {
            setVerdict(KavelViewDragProcessor::kDontDelete);
            result = moveDraggedFile(copy, sourceSelectedItem());
        } else {
            // Only an item this tab took may leave its source.
            result = m_dragProcessor->processItem(copy);
            setVerdict(result ? KavelViewDragProcessor::kLocalDelete : KavelViewDragProcessor::kDontDelete);
        }
    } else if (m_isAKldockView) {
        const auto tab = std::dynamic_pointer_cast<KavelViewData>(unarchivePasteboard());
        // A tab is copied in, so the source has nothing to remove.
        setVerdict(KavelViewDragProcessor::kDontDelete);
        result = m_dragProcessor->processView(tab ? tab->copy() : nullptr);
    } else if (m_isALocalItem) {
        ButtonCell* selectedButton = selectedCell();
        const KavelItemDataPtr selected =
            selectedButton && !selectedButton->isTransparent() ? static_cast<KavelLauncherCell*>(selectedButton)->item()
                                                               : nullptr;
        // Written before the work and once more after it, so the item stays whatever the called
        // methods put there.
        setVerdict(KavelViewDragProcessor::kDontDelete);
        // Option copies the file to the button under the pointer, Command moves it and lets the
        // item follow, and without a key the item is placed at the nearest cell within its tab.
        if (option && selected) {
            result = dropFiles({selected->getRawLink()}, point, false);
        } else if (command) {
            result = moveDraggedFile(selected, selected);
        } else if (KavelLauncherCell* nearest = determineNearestButtonCell(point); nearest && selected) {
            result = m_dragProcessor->processLocal(selected, nearest);
        }
        // Never removed from its own tab.
        setVerdict(KavelViewDragProcessor::kDontDelete);
    }
    // Done on every path past the first test, so the next drag starts without flags or a lit
    // button.
    resetDragVariables();
    clearHighlight();
    m_optionKey = false;
    m_commandKey = false;
    return result;
}
