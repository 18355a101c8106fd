/*
 * Fills a tab's button matrix from the tab's item list and keeps the two in step as items are
 * added, moved, changed, deleted or clicked. The list is the lasting record and the cells only
 * show it: getView and reloadMatrix lay out the buttons by walking the list in order through
 * place. Items are told apart by their raw link, so the methods that add one call
 * validateFileButton before saveLauncherData. Changes to the list end in needToSave, which posts a
 * notification for the window. A click checks the item's launch link, then either opens it or
 * offers to locate or delete the item.
 */
#include "KavelLauncherController.h"

#include "KavelNotifications.h"

#include "Bundle.h"
#include "ButtonMatrix.h"
#include "DocumentBase.h"
#include "DragPasteboard.h"
#include "KLButtonManager.h"
#include "KLButtonTemplate.h"
#include "KavelLauncherCell.h"
#include "KavelLauncherMatrix.h"
#include "KavelLauncherRules.h"
#include "LibraryPaths.h"
#include "NotificationCenter.h"
#include "Sheet.h"
#include "SheetOpenPanel.h"
#include "SkinController.h"
#include "SoundService.h"
#include "Workspace.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

const QString kSuccessSound = QStringLiteral("Submarine");

// Shown texts come from KavelDock's strings; an untranslated key shows as itself.
QString localized(const QString& key)
{
    return Bundle::mainBundle().localizedString(key, QString());
}

// Links of these types have no file behind them, so processClicks skips the disk test for them and
// launch sends them to openURL.
bool isLinkType(const QString& type)
{
    return type == KavelLinkType::WebLink || type == KavelLinkType::Email || type == KavelLinkType::GroupEmail;
}

} // namespace

KavelLauncherController::KavelLauncherController() = default;

KavelLauncherController::~KavelLauncherController()
{
    // The view normally went with the skin's tab item; one never handed over goes here.
    delete m_view.data();
}

QObject* KavelLauncherController::initWithData(const KavelViewDataPtr& tabData, QObject* skinController)
{
    // Null data is replaced by a new tab, because the other methods use m_tab without a null test.
    m_tab = tabData ? tabData : KavelViewData::create();
    m_skin = skinController;
    // The widgets are made when the tab is first shown or changed: a dock of many tabs opens
    // without a view for each.
    return this;
}

// Makes just enough for calls that come before getView: a scroll view, a margin widget and a
// matrix with no rows or columns. Items added in that state go to the list, and getView gives them
// buttons later.
void KavelLauncherController::ensureView()
{
    if (m_view)
        return;
    m_view = new ButtonMatrixScrollView;
    m_margin = new QWidget;
    m_view->setDocumentView(m_margin);
    makeMatrix(0, 0, QSize());
}

void KavelLauncherController::setWindowController(QObject* skinController)
{
    m_skin = skinController;
}

KLButtonManager* KavelLauncherController::buttonManager() const
{
    // The skin is held as a plain QObject, so the cast can give null; callers must cope with
    // having no manager.
    auto* skin = qobject_cast<SkinController*>(m_skin.data());
    return skin ? skin->getButtonManager() : nullptr;
}

QWidget* KavelLauncherController::window() const
{
    auto* controller = qobject_cast<DocumentWindowController*>(m_skin.data());
    return controller ? controller->window() : nullptr;
}

std::shared_ptr<KLButtonTemplate> KavelLauncherController::tabTemplate() const
{
    KLButtonManager* manager = buttonManager();
    if (!manager)
        return nullptr;
    // A template private to some skin is no size at all; the launcher lays out with "Default".
    KLButtonTemplatePtr found = manager->getButtonTemplate(m_tab->getButtonSizeName(), QString());
    return found ? found : manager->getButtonTemplate(KLButtonManager::kDefaultTemplate, QString());
}

void KavelLauncherController::needToSave()
{
    NotificationCenter::defaultCenter().postNotification(KavelNotifications::NeedToSave, window());
}

void KavelLauncherController::makeMatrix(int rows, int columns, const QSize& size)
{
    if (m_matrix && m_matrix->isDraggingItem()) {
        // Rebuilt while its own drag runs: it goes once the drag has returned.
        m_matrix->hide();
        // Without a parent the old matrix is no longer a child of the margin widget, whose
        // destruction would delete it at once, in the middle of its drag.
        m_matrix->setParent(nullptr);
        m_matrix->deleteLater();
    } else {
        delete m_matrix.data();
    }
    m_matrix = new KavelLauncherMatrix(m_margin);
    m_matrix->setController(this);
    // Set before the rows are made, so that the matrix's cells are KavelLauncherCell objects. The
    // static casts throughout this class depend on it.
    m_matrix->setCellFactory([] { return std::make_unique<KavelLauncherCell>(); });
    m_matrix->setCellSize(m_buttonSize);
    m_matrix->setIntercellSpacing(m_spacing);
    m_matrix->setDrawsBackground(false);
    m_matrix->renewRows(rows, columns);
    // Never narrower than its columns: a column counted in for a window that grows to take it
    // would otherwise be cut by the matrix's own edge when the window has not grown yet.
    m_matrix->resize(std::max(size.width(), m_matrix->cellsSize().width()), size.height());
    // The connection belongs to this one matrix and ends with it, so each new matrix needs its
    // own.
    connect(m_matrix, &ButtonMatrix::cellClicked, this, &KavelLauncherController::processClicks);
}

// Lays the tab out afresh for a frame. Button size and spacing are stored first because makeMatrix
// and resizeMarginView read them; then come the counts, the matrix, the items and the background.
// An existing scroll view is used again, but the margin and the matrix are new on every call, so
// pointers to old cells must not be kept across it.
QWidget* KavelLauncherController::getView(const QRect& frame)
{
    const KLButtonTemplatePtr buttonTemplate = tabTemplate();
    m_buttonSize = buttonTemplate ? buttonTemplate->getButtonSize() : QSizeF(80, 60);
    m_spacing = m_tab->getSpacing();

    if (!m_view)
        m_view = new ButtonMatrixScrollView;
    m_margin = new QWidget;
    m_view->setGeometry(frame);
    const QRect content = m_view->contentViewFrame();
    // One spacing is left free on each side: a content width of 400 with a spacing of 10 leaves
    // 380 for buttons.
    const QSizeF available(content.width() - 2 * m_spacing.width(), content.height() - 2 * m_spacing.height());

    float widthAdjustment = 0;
    float heightAdjustment = 0;
    const int columns = KavelLauncherRules::fittingCount(float(available.width()), float(m_spacing.width()),
                                                         float(m_buttonSize.width()), float(m_spacing.width()),
                                                         &widthAdjustment);
    const int rows = KavelLauncherRules::fittingCount(float(available.height()), float(m_spacing.height()),
                                                      float(m_buttonSize.height()), float(m_spacing.height()),
                                                      &heightAdjustment);
    m_adjustment = QSizeF(widthAdjustment, heightAdjustment);

    // The skin fits the window to these rows and columns next: the matrix takes the size the view
    // has then, or an empty tab would scroll by the part the window gave up.
    const QSizeF fitted(available.width() - widthAdjustment, available.height() - heightAdjustment);
    // A matrix built anew keeps the keyboard focus and the item it was on.
    const bool hadFocus = m_matrix && m_matrix->hasFocus();
    // Read before makeMatrix, which destroys the old cells. The shared pointer keeps the item
    // itself alive.
    const KavelItemDataPtr focusedItem = m_matrix && m_matrix->focusedCell()
                                             ? static_cast<KavelLauncherCell*>(m_matrix->focusedCell())->item()
                                             : nullptr;
    // Clamped at zero, since a frame smaller than its margins gives a negative size.
    makeMatrix(rows, columns, fitted.toSize().expandedTo(QSize(0, 0)));
    // The buttons in sight (with the row cut by the bottom edge) get their file icons now; those
    // further down right after the first paint, so a long tab opens without looking at every file.
    const qsizetype inSight = qsizetype(rows + 1) * qMax(columns, 1);
    // Counts items while placing them. With 5 rows and 4 columns, inSight is 24: of 30 items,
    // numbers 0 to 23 get icons now, and the final count of 30 is what asks for the later pass.
    qsizetype placed = 0;
    for (const KavelItemDataPtr& item : std::as_const(list()))
        place(item, placed++ < inSight);
    if (focusedItem) {
        for (ButtonCell* cell : m_matrix->cells()) {
            // The cell is new but the item is the same object, so comparing pointers finds it
            // again.
            if (static_cast<KavelLauncherCell*>(cell)->item() == focusedItem)
                m_matrix->setFocusedCell(cell);
        }
    }
    if (placed > inSight) {
        // The paint may come after this controller has gone or another getView has replaced the
        // matrix. The guarded pointers and the comparison make the late call do nothing then.
        QPointer<KavelLauncherController> self(this);
        QPointer<KavelLauncherMatrix> matrix(m_matrix);
        m_matrix->afterNextPaint([self, matrix] {
            if (self && matrix && self->m_matrix == matrix)
                self->giveFileIcons();
        });
    }
    resizeMarginView();

    m_view->setDocumentView(m_margin);
    // A pattern wins over a colour. With neither, the view keeps the background it has.
    const QColor tabColor = m_tab->getTabColor();
    if (!m_tab->getTabPattern().isNull())
        m_view->setBackgroundBrush(m_tab->getTabBrush());
    else if (tabColor.isValid())
        m_view->setBackgroundColor(tabColor);
    m_view->setDrawsBackground(true);
    m_view->scrollToTop();
    // Focus can return only now, as the widget that had it was replaced above.
    if (hadFocus)
        m_matrix->setFocus(Qt::OtherFocusReason);
    return m_view;
}

// Makes the margin widget larger than the matrix by one spacing on every side: a matrix 380 wide
// with a spacing of 10 gives 400. Call it after any change to the matrix's size, or the scroll
// view's document keeps the old extent.
void KavelLauncherController::resizeMarginView()
{
    if (!m_matrix || !m_margin)
        return;
    const QSize matrixSize = m_matrix->size();
    const int sw = int(m_spacing.width());
    m_margin->resize(matrixSize.width() + 2 * sw, matrixSize.height() + 2 * int(m_spacing.height()));
    // The horizontal spacing serves for both coordinates, as it always has.
    m_matrix->move(sw, sw);
    m_margin->move(0, 0);
    m_matrix->update();
}

QSizeF KavelLauncherController::getPreferredViewSize(const QSizeF& size)
{
    const KLButtonTemplatePtr buttonTemplate = tabTemplate();
    // The fallback of 80 by 60 matches the one in getView, so that both measure with the same
    // button when no template is found.
    const QSizeF button = buttonTemplate ? buttonTemplate->getButtonSize() : QSizeF(80, 60);
    const QSizeF spacing = m_tab->getSpacing();
    float widthAdjustment = 0;
    float heightAdjustment = 0;
    KavelLauncherRules::fittingCount(float(size.width()), float(m_spacing.width()), float(button.width()),
                                     float(spacing.width()), &widthAdjustment);
    KavelLauncherRules::fittingCount(float(size.height()), float(m_spacing.height()), float(button.height()),
                                     float(spacing.height()), &heightAdjustment);
    return QSizeF(size.width() + widthAdjustment, size.height() + heightAdjustment);
}

QSizeF KavelLauncherController::getPreferredResizeIncrement()
{
    // One step is one more button with its gap: 80 wide with a spacing of 10 gives 90. Both values
    // are those stored by the last getView.
    return QSizeF(m_buttonSize.width() + m_spacing.width(), m_buttonSize.height() + m_spacing.height());
}

void KavelLauncherController::setBackground(const QColor& color)
{
    ensureView();
    if (!m_view)
        return;
    m_view->setBackgroundColor(color);
    m_view->update();
}

void KavelLauncherController::setBackgroundBrush(const QBrush& brush)
{
    ensureView();
    if (!m_view)
        return;
    m_view->setBackgroundBrush(brush);
    m_view->update();
}

// Returns the first transparent cell, which is how a free place is marked, or the first cell of an
// added row when the matrix is full. This is not a plain lookup, since it can lengthen the matrix.
// The caller should fill and dress the cell before asking again, and must test for null, which a
// matrix without columns gives.
KavelLauncherCell* KavelLauncherController::getNextOpenButton()
{
    ensureView();
    for (ButtonCell* cell : m_matrix->cells()) {
        if (cell->isTransparent())
            return static_cast<KavelLauncherCell*>(cell);
    }
    m_matrix->addRow();
    // The matrix takes its new height first, because resizeMarginView reads that size.
    m_matrix->sizeToCells();
    m_matrix->update();
    resizeMarginView();
    return static_cast<KavelLauncherCell*>(m_matrix->cellAt(m_matrix->numberOfRows() - 1, 0));
}

// Works out what an item opens now from the raw link it was stored under. The raw link is never
// changed here, because it is the key by which the list finds the item. Being const covers the
// controller only; the item is modified.
void KavelLauncherController::updateLinks(KavelItemData& item) const
{
    const QString type = item.getType();
    const QString raw = item.getRawLink();
    if (type == KavelLinkType::File || type == KavelLinkType::App || type == KavelLinkType::Folder) {
        if (!raw.isEmpty() && QFileInfo::exists(raw)) {
            item.setLaunchLink(raw);
            item.setNotFound(false);
        } else if (type == KavelLinkType::App) {
            // An application that has moved is looked up by its file name alone:
            // "/old/place/Foo.app" is searched for as "Foo.app".
            const QString moved = Workspace::shared().fullPathForApplication(QFileInfo(raw).fileName());
            if (!moved.isEmpty()) {
                item.setLaunchLink(moved);
                item.setNotFound(false);
            } else {
                item.setNotFound(true);
            }
        } else {
            // A missing file or folder keeps its former launch link; the flag alone sends a click
            // to the locate sheet.
            item.setNotFound(true);
        }
    } else {
        item.setLaunchLink(raw);
        item.setNotFound(false);
    }
}

void KavelLauncherController::setButtonAppearance(KavelLauncherCell* cell, bool withFileIcon)
{
    if (!cell || !cell->item())
        return;
    KavelItemData& item = *cell->item();
    // Done before dressing, so that the manager gets the item with its current launch link and
    // not-found mark.
    updateLinks(item);
    if (KLButtonManager* manager = buttonManager())
        manager->updateButton(*cell, item, *m_tab, m_tab->getButtonSizeName(), QString(), true, withFileIcon);
}

// The second pass after getView's first paint. A null image marks a button placed without its
// icon; buttons that have one are left alone, so running this again is harmless.
void KavelLauncherController::giveFileIcons()
{
    if (!m_matrix)
        return;
    const QList<ButtonCell*> cells = m_matrix->cells();
    for (ButtonCell* each : cells) {
        auto* cell = static_cast<KavelLauncherCell*>(each);
        if (!cell->isTransparent() && cell->item() && cell->image().isNull())
            setButtonAppearance(cell);
    }
    m_matrix->update();
}

// Puts an item already in the list into the next free cell. It does not append to the list, so the
// order of the calls is the order of the buttons.
void KavelLauncherController::place(const KavelItemDataPtr& item, bool withFileIcon)
{
    KavelLauncherCell* cell = getNextOpenButton();
    if (!cell) {
        // No column fits: the item stays in the tab without a button.
        updateLinks(*item);
        return;
    }
    cell->setItem(item);
    setButtonAppearance(cell, withFileIcon);
}

// True when no item of this tab has the raw link. The comparison is exact, letter case included.
// itemMoved, deleteItem and updateItemData find items by this link, so two items sharing one could
// not be told apart.
bool KavelLauncherController::validateFileButton(const QString& rawLink) const
{
    // The cells show the list; the list also holds the items of a view too narrow for any cell.
    const QList<ButtonCell*> cells = m_matrix ? m_matrix->cells() : QList<ButtonCell*>();
    for (ButtonCell* cell : cells) {
        const KavelItemDataPtr item = static_cast<KavelLauncherCell*>(cell)->item();
        // A transparent cell counts as empty even if it still holds an item.
        if (!cell->isTransparent() && item && item->getRawLink() == rawLink)
            return false;
    }
    for (const KavelItemDataPtr& item : m_tab->getItemData()) {
        if (item->getRawLink() == rawLink)
            return false;
    }
    return true;
}

// Appends without looking for a duplicate, so validateFileButton must have passed first.
void KavelLauncherController::saveLauncherData(const KavelItemDataPtr& item)
{
    list().append(item);
    needToSave();
}

// Takes the message as a key and translates it here, so callers pass the plain text.
void KavelLauncherController::showErrorSheet(const QString& message)
{
    Sheet::beginAlertSheet(localized(QStringLiteral("Error!")), QStringLiteral("OK"), QString(), QString(), window(),
                           {}, localized(message));
}

// Takes each path by itself, so a refused one does not stop the rest. A path given twice is
// refused the second time, because the first is in the list by then. Sound and sheet come at most
// once per call: three paths with one already known give two buttons, one sound and one sheet.
void KavelLauncherController::addFileButtons(const QStringList& paths)
{
    bool added = false;
    bool refused = false;
    for (const QString& path : paths) {
        KavelLauncherCell* cell = getNextOpenButton();
        KavelItemDataPtr item = KavelItemData::create();
        if (!validateFileButton(path)) {
            refused = true;
            continue;
        }
        KavelLauncherRules::setAsFileButton(path, *item);
        if (cell) {
            cell->setItem(item);
            setButtonAppearance(cell);
        } else {
            // Without a cell setButtonAppearance does not run, so the launch link has to be set
            // here.
            updateLinks(*item);
        }
        saveLauncherData(item);
        added = true;
    }
    if (added)
        SoundService::shared().playNamed(kSuccessSound);
    if (refused)
        showErrorSheet(QStringLiteral("That file already exists in this tab."));
}

// The tab keeps the given object itself, not a copy, in both the cell and the list, so later
// changes to it are changes to the tab.
bool KavelLauncherController::addButton(const KavelItemDataPtr& item)
{
    KavelLauncherCell* cell = getNextOpenButton();
    if (!item || !validateFileButton(item->getRawLink())) {
        showErrorSheet(QStringLiteral("That file already exists in this tab."));
        return false;
    }
    if (cell) {
        cell->setItem(item);
        setButtonAppearance(cell);
    } else {
        updateLinks(*item);
    }
    saveLauncherData(item);
    SoundService::shared().playNamed(kSuccessSound);
    return true;
}

void KavelLauncherController::itemMoved(const KavelItemDataPtr& item, const QString& path)
{
    if (!item)
        return;
    // A copy of the old link, needed because the item passed in may be the very one changed below.
    // The item must still carry its old raw link when this is called, or nothing is found.
    const QString raw = item->getRawLink();
    for (const KavelItemDataPtr& each : std::as_const(list())) {
        if (each->getRawLink() == raw) {
            each->setRawLink(path);
            each->setLaunchLink(path);
            reloadMatrix();
            needToSave();
            return;
        }
    }
}

// Adds one address or group as a button. With useIndicators false neither sheet nor sound appears,
// and the return value alone tells whether the link was new.
bool KavelLauncherController::addEmailLink(const QString& link, const QString& display,
                                           const std::optional<QString>& note, bool isAGroup, bool useIndicators)
{
    KavelLauncherCell* cell = getNextOpenButton();
    KavelItemDataPtr item = KavelItemData::create();
    if (!validateFileButton(link)) {
        if (useIndicators)
            showErrorSheet(QStringLiteral("That email already exists in this tab."));
        return false;
    }
    item->setType(isAGroup ? KavelLinkType::GroupEmail : KavelLinkType::Email);
    item->setRawLink(link);
    item->setLaunchLink(link);
    item->setLabel(display);
    // No note leaves the new item's notes as created, while an empty note is still set.
    if (note)
        item->setNotes(*note);
    if (cell) {
        cell->setItem(item);
        setButtonAppearance(cell);
    }
    saveLauncherData(item);
    if (useIndicators)
        SoundService::shared().playNamed(kSuccessSound);
    return true;
}

bool KavelLauncherController::addWebLink(const QString& link, const QString& display, bool useIndicators)
{
    KavelLauncherCell* cell = getNextOpenButton();
    KavelItemDataPtr item = KavelItemData::create();
    if (!validateFileButton(link)) {
        if (useIndicators)
            showErrorSheet(QStringLiteral("That web link already exists in this tab."));
        return false;
    }
    item->setType(KavelLinkType::WebLink);
    item->setRawLink(link);
    // Raw and launch link are the same for a web link, so updateLinks is not needed when there is
    // no cell.
    item->setLaunchLink(link);
    item->setLabel(KavelLauncherRules::webLinkLabel(display));
    if (cell) {
        cell->setItem(item);
        setButtonAppearance(cell);
    }
    saveLauncherData(item);
    if (useIndicators)
        SoundService::shared().playNamed(kSuccessSound);
    return true;
}

bool KavelLauncherController::addDroppedItem(QDropEvent* event)
{
    if (!event)
        return false;
    ensureView();
    if (!m_matrix)
        return false;
    // A drop on the tab's button is a drop on the matrix outside its cells.
    QDropEvent outside(QPointF(-1, -1), event->possibleActions(), event->mimeData(), event->buttons(),
                       event->modifiers());
    // The matrix works on the local event. The caller's own event is only read, so the outcome
    // reaches the caller through the return value.
    return m_matrix->performDrop(&outside);
}

void KavelLauncherController::deleteItem(const KavelItemDataPtr& item)
{
    if (!item)
        return;
    // Copied first, because the parameter may refer to an element of the list that removeIf is
    // about to shift or drop.
    const QString raw = item->getRawLink();
    list().removeIf([&raw](const KavelItemDataPtr& each) { return each->getRawLink() == raw; });
    reloadMatrix();
    needToSave();
}

// Moves one item to the index its target had, finding both by raw link. It posts the save notice
// even when nothing moved, and it does not rebuild the matrix.
void KavelLauncherController::reorderDataObjects(const KavelItemDataPtr& moved, const KavelItemDataPtr& target)
{
    QList<KavelItemDataPtr>& items = list();
    const auto indexOf = [&items](const KavelItemDataPtr& wanted) -> qsizetype {
        if (!wanted)
            return -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->getRawLink() == wanted->getRawLink())
                return i;
        }
        return -1;
    };
    const qsizetype a = indexOf(target);
    const qsizetype b = indexOf(moved);
    if (moved && b >= 0) {
        const KavelItemDataPtr kept = items.at(b);
        // With no target, or one that is not in the list, the item goes to the end.
        if (a < 0) {
            items.removeAt(b);
            items.append(kept);
        } else if (a < b) {
            // Moving towards the front: in A B C D, D dropped on B is taken out at 3 and put in at
            // 1, giving A D B C.
            items.removeAt(b);
            items.insert(a, kept);
        } else if (b < a) {
            // Moving towards the back, the copy goes in first so that the old index b stays valid:
            // in A B C D, A dropped on C goes in at 3, then index 0 is removed, giving B C A D.
            items.insert(a + 1, kept);
            items.removeAt(b);
        }
    }
    needToSave();
}

// Replaces the list's object with the given one where the raw links match. An item whose raw link
// was changed beforehand finds no match, and the list stays as it was.
void KavelLauncherController::updateItemData(const KavelItemDataPtr& item)
{
    if (!item)
        return;
    QList<KavelItemDataPtr>& items = list();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->getRawLink() == item->getRawLink()) {
            items[i] = item;
            break;
        }
    }
    reloadMatrix();
    needToSave();
}

// Shows the list again in the same matrix, without measuring the frame as getView does. The row
// count is kept, so deleting items does not shorten the matrix, while place still adds rows when
// they are needed.
void KavelLauncherController::reloadMatrix()
{
    ensureView();
    if (!m_matrix)
        return;
    m_matrix->renewRows(m_matrix->numberOfRows(), m_matrix->numberOfColumns());
    for (const KavelItemDataPtr& item : std::as_const(list()))
        place(item);
    m_matrix->update();
}

void KavelLauncherController::processClicks(ButtonCell* clicked)
{
    auto* cell = static_cast<KavelLauncherCell*>(clicked);
    if (!cell || cell->isTransparent() || !cell->item())
        return;
    const KavelItemDataPtr item = cell->item();
    const QString type = item->getType();
    const QString launchLink = item->getLaunchLink();
    // A not-found mark rules out every type. Otherwise a file must exist at this moment, so one
    // deleted since the last layout also leads to the locate sheet.
    const bool available = !item->getNotFound() && ((!launchLink.isEmpty() && QFileInfo::exists(launchLink)) || isLinkType(type));
    if (!available) {
        openLocateSheet(item);
        return;
    }
    launch(*item);
}

void KavelLauncherController::launch(const KavelItemData& item)
{
    Workspace& workspace = Workspace::shared();
    const QString type = item.getType();
    const QString launchLink = item.getLaunchLink();
    const QString resolved = KavelLauncherRules::resolveAliasPath(launchLink);
    if (type == KavelLinkType::App || type == KavelLinkType::File) {
        // A file with its own application is tried there first. If that fails, the call goes on to
        // open it without naming an application.
        if (type == KavelLinkType::File && !item.getLaunchApp().isEmpty()
            && workspace.openFile(resolved, KavelLauncherRules::resolveAliasPath(item.getLaunchApp())))
            return;
        if (type == KavelLinkType::App)
            workspace.launchApplication(resolved);
        else
            workspace.openFile(resolved);
    } else if (isLinkType(type)) {
        // The workspace opens only the schemes of a web link and a "file://" link as its local path.
        workspace.openURL(launchLink);
    } else {
        // Folders and any remaining types end here.
        workspace.openFile(resolved);
    }
}

void KavelLauncherController::openLocateSheet(const KavelItemDataPtr& item)
{
    // The answer comes through a callback, by which time the controller may be gone. The item is
    // captured by value, so it outlives a rebuilt matrix or a changed list.
    QPointer<KavelLauncherController> self(this);
    Sheet::beginAlertSheet(localized(QStringLiteral("Warning")), localized(QStringLiteral("Locate")),
                           localized(QStringLiteral("Cancel")), localized(QStringLiteral("Delete")), window(),
                           [self, item](int returnCode) {
                               if (self)
                                   self->didEndLocateSheet(returnCode, item);
                           },
                           localized(QStringLiteral("Cannot find the selected item!  Please select one of the options below")));
}

// The default button locates, the other button deletes, and any further result, such as Cancel,
// changes nothing.
void KavelLauncherController::didEndLocateSheet(int returnCode, const KavelItemDataPtr& item)
{
    if (returnCode == Sheet::DefaultReturn) {
        const std::optional<QString> path = SheetOpenPanel::shared().chooseFileOrFolder(window(), LibraryPaths::home());
        if (!path)
            return;
        if (!validateFileButton(*path)) {
            showErrorSheet(QStringLiteral("That file already exists in this tab."));
            return;
        }
        // Saved around setAsFileButton so that the button keeps the name it had instead of taking
        // one from the new path.
        const QString label = item->getLabel();
        KavelLauncherRules::setAsFileButton(*path, *item);
        item->setLabel(label);
        item->setNotFound(false);
        // The cell is looked up now by its item, because the matrix may have been rebuilt while
        // the sheet was open. Null means the item has no button.
        KavelLauncherCell* shown = nullptr;
        const QList<ButtonCell*> cells = m_matrix ? m_matrix->cells() : QList<ButtonCell*>();
        for (ButtonCell* cell : cells) {
            if (static_cast<KavelLauncherCell*>(cell)->item() == item)
                shown = static_cast<KavelLauncherCell*>(cell);
        }
        if (shown)
            setButtonAppearance(shown);
        else
            updateLinks(*item);
        needToSave();
        // Finishes the click that brought up the sheet by opening the item at its new place.
        if (shown)
            processClicks(shown);
    } else if (returnCode == Sheet::OtherReturn) {
        // The reference stays valid during the removal because the sheet's callback holds its own
        // pointer, apart from the list.
        list().removeIf([&item](const KavelItemDataPtr& each) { return each->getRawLink() == item->getRawLink(); });
        reloadMatrix();
        needToSave();
    }
}
