/*
 * Runs one dock window: it turns the stored window data into tabs, keeps the tab view and the
 * stored tab list in step, and opens the item, tab and skin sheets. initWithData keeps the data
 * and makes the window; the tabs follow once, when a document is attached or the window is first
 * shown. The methods that add, delete or move a tab change both the tab view and the list, since a
 * tab's position in one is its index in the other, and then post kNeedToSave. Views are made on
 * selection, and a dictionary keyed by label records which of them are still valid. Tabs are found
 * by label too, so two tabs of one label cannot be told apart.
 */
#include "KavelSkinController.h"

#include "Bundle.h"
#include "DragPasteboard.h"
#include "KLButtonManager.h"
#include "KavelDockDrag.h"
#include "KavelItemPrefsController.h"
#include "KavelResources.h"
#include "KavelSkinPrefsController.h"
#include "KavelTabPrefsController.h"
#include "KavelViewPlugins.h"
#include "NotificationCenter.h"
#include "PictureFile.h"
#include "PluginLoader.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "SoundService.h"
#include "TabView.h"
#include "UserDefaults.h"
#include "ViewController.h"
#include "WindowFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDir>
#include <QTime>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <dlfcn.h>

namespace {

// The skin bundle this code was linked into: every skin carries its own copy of the core.
QString ownBundlePath()
{
    // dladdr names the library that holds the given address. The function is local to this copy of
    // the code, so its address cannot resolve to the copy inside another skin.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownBundlePath), &info) || !info.dli_fname)
        return {};
    // <Name>.klskin/Contents/Linux/<Name>
    QFileInfo executable(QString::fromLocal8Bit(info.dli_fname));
    // absoluteDir is the Linux folder; the first cdUp reaches Contents and the second the .klskin
    // folder itself.
    QDir folder = executable.absoluteDir();
    if (!folder.cdUp() || !folder.cdUp())
        return {};
    return folder.absolutePath();
}

// Every skin bundle carries its own copy of this code, so the frame names of the open docks are
// kept on their windows, which all skins share.
const char* const kFrameNameProperty = "KavelDockFrameName";

// The frame names of the other docks now open; the windows of this dock's own document (the one a
// skin change or a revert replaces) keep theirs for it.
QSet<QString> frameNamesOfOtherDocks(const DocumentBase* ownDocument, const QWidget* ownWindow)
{
    // The window is put in by itself because the document may be null or may not list its
    // controller. Windows in this set count as nameless below.
    QSet<const QWidget*> own{ownWindow};
    if (ownDocument) {
        for (const DocumentWindowController* controller : ownDocument->windowControllers())
            own.insert(controller->window());
    }
    QSet<QString> names;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = own.contains(window) ? QString() : window->property(kFrameNameProperty).toString();
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

// The date's description, as the old date objects wrote it, with a number after it when another
// open dock has that name or the settings keep a frame under it (a dock not open now).
QString freshFrameName(const QDateTime& date, const QSet<QString>& taken)
{
    // QTime cannot hold a negative time, so the sign is written apart from the digits: an offset
    // of -18000 seconds gives '-' and 05:00, hence "-0500".
    const int offset = date.offsetFromUtc();
    const QString zone =
        QLatin1Char(offset < 0 ? '-' : '+') + QTime(0, 0).addSecs(qAbs(offset)).toString(QStringLiteral("hhmm"));
    const QString description = date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + zone;
    QString name = description;
    // The plain description is tried first, then the numbers from 2 up. If "D" belongs to an open
    // dock and "D 2" has a kept frame, the result is "D 3".
    for (int number = 2; taken.contains(name) || WindowFrame::isKept(name); ++number)
        name = description + QLatin1Char(' ') + QString::number(number);
    return name;
}

} // namespace

KavelSkinController::KavelSkinController(const QString& skinName) : m_skinName(skinName)
{
}

KavelSkinController::~KavelSkinController()
{
    // The observers' lambdas capture this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QString KavelSkinController::skinBundlePath()
{
    return ownBundlePath();
}

QString KavelSkinController::localized(const QString& key)
{
    return Bundle::mainBundle().localizedString(key, QString());
}

QString KavelSkinController::tooltipText()
{
    return localized(QStringLiteral(
        "To add an item drag it from Desktop or other app.\n To delete an item or tab drag it off the window.\n"
        " To customize an item or tab drag it to the 'info' tab.\n To customize the window click on the 'info' tab.\n"
        " To add a tab click on the '+' tab."));
}

QObject* KavelSkinController::initWithData(const KavelSkinDataPtr& windowData)
{
    // Null data is replaced by an empty object, which lets the later methods use m_windowData
    // without a test.
    m_windowData = windowData ? windowData : KavelSkinData::create();
    m_buttonManager = std::make_unique<KLButtonManager>();
    loadWindow();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The null object subscribes to the notification from every sender, so docks hear each
    // other's; markWindowToSave picks out its own.
    center.addObserver(this, kNeedToSave, nullptr, [this](const Notification& n) { markWindowToSave(n); });
    center.addObserver(this, kToggleTooltips, nullptr, [this](const Notification& n) { toggleTooltips(n); });
    m_redrawDictionary.clear();
    m_redrawDictionary.reserve(4);
    // The filter catches the window's first Show, which loads the tabs when no document has done
    // so before.
    if (window())
        window()->installEventFilter(this);
    return this;
}

void KavelSkinController::setDocument(DocumentBase* document)
{
    // The base call comes first because the loading below reads document() to tell this dock's
    // windows from those of others.
    DocumentWindowController::setDocument(document);
    // A window that has left its dock no longer holds the dock's frame name.
    if (!document && window())
        window()->setProperty(kFrameNameProperty, QVariant());
    if (document)
        loadWindowIfNeeded();
}

void KavelSkinController::loadWindowIfNeeded()
{
    // Two flags guard the loading. m_windowLoaded lets it happen once, and m_loading stops a
    // second start from inside windowDidLoad, for example when a Show event arrives meanwhile.
    // Without a window or data nothing is marked, so a later call can still succeed.
    if (m_windowLoaded || m_loading || !window() || !m_windowData)
        return;
    m_loading = true;
    windowDidLoad();
    m_loading = false;
    m_windowLoaded = true;
}

bool KavelSkinController::eventFilter(QObject* watched, QEvent* event)
{
    // The content is loaded before the event goes on, so the window does not appear without its
    // tabs. The screen area is noted at every show, as the starting point for resetWindowLocation.
    if (watched == window() && event->type() == QEvent::Show) {
        loadWindowIfNeeded();
        noteScreenArea();
    }
    return DocumentWindowController::eventFilter(watched, event);
}

void KavelSkinController::noteScreenArea()
{
    const QWidget* dock = window();
    const QScreen* screen = dock && dock->screen() ? dock->screen() : QGuiApplication::primaryScreen();
    m_screenArea = screen ? screen->availableGeometry() : QRect();
}

void KavelSkinController::resetWindowLocation()
{
    QWidget* dock = window();
    if (!dock)
        return;
    QScreen* screen = dock->screen() ? dock->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The area the window was placed in, even when its screen was replaced by a new one (an
    // output reconfigured); a window that went to another monitor does not overlap it and is
    // only brought inside.
    const QRect before = m_screenArea.isValid() ? m_screenArea : area;
    const QRect frame = ScreenGeometry::outerFrame(dock);
    const QPoint kept = ScreenGeometry::keptOnScreen(frame, before, area);
    // Moves by a difference rather than to an absolute point, so any offset between the outer
    // frame and pos() cancels out: a frame at x 1900 that should be at 1800 shifts pos() by -100.
    if (kept != frame.topLeft())
        dock->move(dock->pos() + (kept - frame.topLeft()));
    // The new area becomes the "before" of the next screen change.
    m_screenArea = area;
}

void KavelSkinController::setTabView(TabView* tabView)
{
    m_tabView = tabView;
    connect(tabView, &TabView::didSelectTabViewItem, this, &KavelSkinController::tabViewDidSelectTabViewItem);
}

void KavelSkinController::setAddTabWindow(QDialog* sheet, QLineEdit* labelField)
{
    m_addTabWindow = sheet;
    m_tabLabelTextField = labelField;
}

void KavelSkinController::noteLoadDate()
{
    m_loadDate = QDateTime::currentDateTime();
}

void KavelSkinController::applyTooltip()
{
    if (m_tabView)
        m_tabView->setToolTip(UserDefaults::standard().boolForKey(kShowTooltips) ? tooltipText() : QString());
}

// Settles the name the window's frame is saved under. A stored name that no other open dock holds
// is kept and its frame restored. An empty one is replaced by a fresh name made from m_loadDate,
// so noteLoadDate has to run first. A shared one places the window once and is then replaced as
// well.
void KavelSkinController::applyFrameName()
{
    // Each dock keeps its own frame: a name another open dock has is not shared.
    const QString stored = m_windowData->getWindowFrameName();
    const QSet<QString> taken = frameNamesOfOtherDocks(document(), window());
    const bool shared = !stored.isEmpty() && taken.contains(stored);
    if (shared) {
        // Two docks of one name (a copied file): this one opens where they were, then goes its own way.
        setWindowFrameAutosaveName(stored);
        restoreWindowFrame();
    }
    if (stored.isEmpty() || shared)
        m_windowData->setWindowFrameName(freshFrameName(m_loadDate, taken));
    // This follows the choice of name, so a dock that shared one stops saving under the other
    // dock's name from here on.
    setWindowFrameAutosaveName(m_windowData->getWindowFrameName());
    if (window())
        window()->setProperty(kFrameNameProperty, m_windowData->getWindowFrameName());
    // A shared dock has already been placed from the old name, and freshFrameName picks only names
    // without a kept frame, so there is nothing more to restore.
    if (shared)
        needToSave(); // the new name is the dock's own from now on
    else
        restoreWindowFrame();
}

void KavelSkinController::buildTabs()
{
    QList<KavelViewDataPtr>& tabs = tabObjects();
    if (!tabs.isEmpty()) {
        // A copy of the list: making a tab never changes it, but the data objects are the window's.
        const QList<KavelViewDataPtr> existing = tabs;
        for (int i = 0; i < existing.size(); ++i) {
            const KavelViewDataPtr& data = existing.at(i);
            // Size name and spacing belong to the whole window. They are copied into each tab
            // before createTab hands the data to its view controller.
            data->setButtonSizeName(m_windowData->getButtonSizeName());
            data->setSpacing(m_windowData->getSpacing());
            data->setOrder(i);
            // These tabs are in the list already; passing true would append them a second time.
            createTab(data, false);
        }
        return;
    }
    KavelViewDataPtr apps = KavelViewData::create();
    apps->setLabel(QStringLiteral("Apps"));
    apps->setType(QStringLiteral("Flinger"));
    apps->setNotes(QString());
    apps->setColorPath(QString());
    apps->setOrder(0);
    apps->setItemData({});
    // A dock without tabs starts with this one; true puts it into the list and asks for a save.
    createTab(apps, true);
}

void KavelSkinController::selectTabAtStoredIndex(int index)
{
    if (!m_tabView)
        return;
    // A stored index can be stale, so it is checked against both the list and the tab view. With
    // three tabs, -1 and 3 both select tab 0.
    if (index < 0 || index >= tabObjects().size() || index >= m_tabView->numberOfTabViewItems())
        index = 0;
    m_tabView->selectTabViewItemAtIndex(index);
}

void KavelSkinController::saveIfEdited()
{
    // A document without edits is left alone, so merely opening a dock does not rewrite its file.
    if (!document() || !document()->isDocumentEdited())
        return;
    needToSave();
    // Saved once the window is up: the save panel of a new dock belongs over its window.
    QPointer<KavelSkinController> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self && self->document())
            self->document()->saveDocument();
    });
}

// The order of the steps matters. The date is needed for a fresh frame name, the frame gives the
// window its size, and the layout passes that size on to the tab view. Only then are tabs made and
// one selected, because selecting builds a view for the tab view's content rectangle. Saving comes
// last, when the data is complete.
void KavelSkinController::windowDidLoad()
{
    noteLoadDate();
    if (m_tabView)
        m_tabView->setAcceptDrops(true);
    applyTooltip();
    applyFrameName();
    layoutWindow();
    buildTabs();
    selectTabAtStoredIndex(m_windowData->getCurrentView());
    saveIfEdited();
}

int KavelSkinController::tabInsertionIndex() const
{
    return m_tabView ? m_tabView->numberOfTabViewItems() : 0;
}

void KavelSkinController::layoutWindow()
{
    // A window not yet on screen gets no resize events, so its layout would keep the tab view
    // at a stale size and views would be built for it.
    QWidget* dockWindow = window();
    if (!dockWindow || dockWindow->isVisible())
        return;
    // activate recomputes the layout, and setGeometry then applies the window's present size to it
    // without waiting for a resize event.
    if (QLayout* layout = dockWindow->layout()) {
        layout->activate();
        layout->setGeometry(dockWindow->contentsRect());
    }
}

QRect KavelSkinController::tabContentRect() const
{
    return m_tabView ? m_tabView->contentRect() : QRect();
}

// Makes one tab from its data and puts it at tabInsertionIndex. The type picks the plug-in class;
// when there is none, or it is no ViewController, a placeholder tab takes its place. With add the
// data also joins the window's tab list. Null data stands for a new, empty tab.
void KavelSkinController::createTab(const KavelViewDataPtr& given, bool add)
{
    if (!m_tabView)
        return;
    const KavelViewDataPtr data = given ? given : KavelViewData::create();
    TabViewItem* item = nullptr;
    ViewController* controller = nullptr;
    const PluginClass* principal = KavelViewPlugins::principalClassForType(data->getType());
    // The class is asked for its protocol before anything is instantiated; the cast below then
    // checks the object itself.
    QObject* object = principal && principal->conformsTo(ViewController::kProtocolName) ? principal->instantiate()
                                                                                        : nullptr;
    controller = qobject_cast<ViewController*>(object);
    if (controller) {
        controller->initWithData(data, this);
        // The view is made when the tab is first shown (tabViewDidSelectTabViewItem): a dock of
        // many tabs opens as fast as one of a single tab.
        item = new TabViewItem(object);
    } else {
        // A missing plug-in must not shift the tabs against the window's tab list.
        delete object;
        // The placeholder carries the data, so dataOf still finds it and the tab can be moved,
        // edited and deleted like the others.
        item = new TabViewItem(new KavelViewPlugins::PlaceholderTab(data));
        item->setView(KavelViewPlugins::makePlaceholderView(data->getType()));
    }
    item->setLabel(data->getLabel());
    // By default the item goes to the end, just as saveNewData appends the data, which keeps both
    // at the same index.
    m_tabView->insertTabViewItem(item, tabInsertionIndex());
    if (add)
        saveNewData(data);
    if (controller)
        controller->setWindowController(this);
    didCreateTab(item);
}

ViewController* KavelSkinController::viewControllerOf(const TabViewItem* item)
{
    // Null for a placeholder tab as well as for no item; callers use this to pass over tabs
    // without a working plug-in.
    return item ? qobject_cast<ViewController*>(item->identifier()) : nullptr;
}

KavelViewDataPtr KavelSkinController::dataOf(const TabViewItem* item)
{
    if (ViewController* controller = viewControllerOf(item))
        return controller->getData();
    if (auto* placeholder = item ? qobject_cast<KavelViewPlugins::PlaceholderTab*>(item->identifier()) : nullptr)
        return placeholder->getData();
    return nullptr;
}

TabViewItem* KavelSkinController::getTabViewItem(const QString& label) const
{
    if (!m_tabView)
        return nullptr;
    for (TabViewItem* item : m_tabView->tabViewItems()) {
        // The match is exact and case-sensitive, and the first tab of that label wins.
        if (item->label() == label)
            return item;
    }
    return nullptr;
}

QObject* KavelSkinController::getViewControllerForData(const KavelViewDataPtr& tabData)
{
    if (!tabData)
        return nullptr;
    TabViewItem* item = getTabViewItem(tabData->getLabel());
    // The identifier of a placeholder tab is not a ViewController, which is why callers cast the
    // result before using it.
    return item ? item->identifier() : nullptr;
}

QObject* KavelSkinController::getViewControllerForTab(const QString& label)
{
    TabViewItem* item = getTabViewItem(label);
    return item ? item->identifier() : nullptr;
}

void KavelSkinController::saveNewData(const KavelViewDataPtr& data)
{
    tabObjects().append(data);
    setDataOrder();
    needToSave();
}

void KavelSkinController::setDataOrder()
{
    QList<KavelViewDataPtr>& tabs = tabObjects();
    for (int i = 0; i < tabs.size(); ++i)
        tabs.at(i)->setOrder(i);
}

void KavelSkinController::needToSave()
{
    // The window travels as the notification's object, and markWindowToSave compares it to know
    // whose change this is.
    NotificationCenter::defaultCenter().postNotification(kNeedToSave, window());
}

void KavelSkinController::markWindowToSave(const Notification& notification)
{
    // The first test keeps a notification without an object from matching a controller whose
    // window() is null.
    if (notification.object && notification.object == window())
        window()->setWindowModified(true);
}

void KavelSkinController::processNewWindows(const Notification& notification)
{
    if (!notification.object || notification.object != window())
        return;
    window()->setWindowModified(true);
    // Unlike markWindowToSave, this also raises the document's own change count.
    if (document())
        document()->updateChangeCount(DocumentBase::ChangeDone);
}

void KavelSkinController::toggleTooltips(const Notification&)
{
    applyTooltip();
}

void KavelSkinController::updateTabData(const KavelViewDataPtr& tabData, bool andItems)
{
    if (!tabData)
        return;
    TabViewItem* item = getTabViewItem(tabData->getLabel());
    QObject* controller = item ? item->identifier() : nullptr;
    if (andItems) {
        // Items are updated through the tab's controller right away; for an unknown label the
        // controller is null and updateItemData does nothing.
        for (const KavelItemDataPtr& each : tabData->getItemData())
            updateItemData(each, controller);
    }
    if (item)
        refreshTab(item);
}

void KavelSkinController::refreshTab(TabViewItem* item)
{
    // Only marks the tab: the view is asked for again when the tab is next selected.
    setToRedraw(item, true);
}

void KavelSkinController::updateItemData(const KavelItemDataPtr& itemData, QObject* viewController)
{
    if (auto* controller = qobject_cast<ViewController*>(viewController))
        controller->updateItemData(itemData);
}

void KavelSkinController::updateTabDefaults()
{
    if (!m_tabView)
        return;
    for (TabViewItem* item : m_tabView->tabViewItems()) {
        ViewController* controller = viewControllerOf(item);
        // Placeholder tabs are passed over here; buildTabs gives their data the same values when
        // the dock is next loaded.
        if (!controller)
            continue;
        const KavelViewDataPtr data = controller->getData();
        data->setButtonSizeName(m_windowData->getButtonSizeName());
        data->setSpacing(m_windowData->getSpacing());
        updateTabData(data, false);
    }
}

void KavelSkinController::addTabData(const KavelViewDataPtr& tabData)
{
    if (!tabData)
        return;
    // Labels are the key for finding tabs and for the redraw marks, so a second tab of the same
    // label is refused before anything changes.
    if (getTabViewItem(tabData->getLabel())) {
        Sheet::beginAlertSheet(localized(QStringLiteral("Warning")), QStringLiteral("OK"), QString(), QString(),
                               window(), {}, localized(QStringLiteral("That tab label is already in use.")));
        return;
    }
    tabData->setButtonSizeName(m_windowData->getButtonSizeName());
    tabData->setSpacing(m_windowData->getSpacing());
    createTab(tabData, true);
    SoundService::shared().beep();
    needToSave();
}

void KavelSkinController::deleteTabData(const KavelViewDataPtr& tabData)
{
    if (!tabData || !m_tabView)
        return;
    TabViewItem* item = getTabViewItem(tabData->getLabel());
    if (!item)
        return;
    // The index is read while the item is still in the tab view. The tab given may be a copy, so
    // the list entry is removed by this position and not by comparing objects. Deleting tab 1 of
    // four turns the old 2 and 3 into 1 and 2.
    const int index = m_tabView->indexOfTabViewItem(item);
    m_tabView->removeTabViewItem(item);
    QList<KavelViewDataPtr>& tabs = tabObjects();
    if (index >= 0 && index < tabs.size())
        tabs.removeAt(index);
    setDataOrder();
    needToSave();
}

void KavelSkinController::updateTabOrder(const KavelViewDataPtr& tabData, qint32 index)
{
    if (!tabData || !m_tabView)
        return;
    TabViewItem* item = getTabViewItem(tabData->getLabel());
    if (!item)
        return;
    QList<KavelViewDataPtr>& tabs = tabObjects();
    const KavelViewDataPtr moved = dataOf(item);
    const qsizetype from = tabs.indexOf(moved);
    // Past this test the list holds at least one tab, so the upper bound for qBound is never below
    // zero.
    if (from < 0)
        return;
    // The target counts as the position after the move. With A, B, C, D, moving A to 2 first
    // leaves B, C, D and then gives B, C, A, D. An index of 9 is cut to 3, which after the removal
    // is the end of the list.
    const int to = qBound(0, int(index), int(tabs.size()) - 1);
    tabs.removeAt(from);
    tabs.insert(to, moved);
    setDataOrder();
    needToSave();
    // Taken out rather than removed, because the same item goes back in at its new place. The list
    // was changed first, so both are in step again before the selection.
    m_tabView->takeTabViewItem(item);
    m_tabView->insertTabViewItem(item, to);
    m_tabView->selectTabViewItemAtIndex(to);
}

void KavelSkinController::setToRedraw(TabViewItem* item, bool redraw)
{
    // The mark hangs on the label, not on the item: a tab whose label has changed has no entry and
    // gets a new view.
    if (item)
        m_redrawDictionary.insert(item->label(), redraw ? QStringLiteral("YES") : QStringLiteral("NO"));
}

bool KavelSkinController::needToRedraw(TabViewItem* item) const
{
    // Only an explicit "NO" spares a tab; a missing entry counts as needing a new view.
    return !item || m_redrawDictionary.value(item->label()) != QLatin1String("NO");
}

void KavelSkinController::setAllToRedraw()
{
    // Emptying the dictionary is enough, since needToRedraw answers true for every label without
    // an entry.
    m_redrawDictionary.clear();
}

void KavelSkinController::fitWindowToView(ViewController* controller)
{
    QWidget* dockWindow = window();
    if (!controller || !dockWindow)
        return;
    const QSizeF amount = controller->getResizeAmount();
    // The amount is subtracted, so positive values shrink the window and negative ones enlarge it,
    // with fractions cut off. A window of 400 by 300 and an amount of 30.7 by -20 give 370 by 320.
    const QSize size = dockWindow->size();
    // The window shrinks (or grows) towards its top-left corner, which stays where it is.
    dockWindow->resize(size.width() - int(amount.width()), size.height() - int(amount.height()));
    layoutWindow();
    // No size increments: a window manager rounds every size the skin asks for down to whole
    // increments, cutting the skin's edge strips and the last row.
}

// Builds the tab's view if it is marked or new, then fits the window to it. The view comes first,
// because the controller is asked for its resize amount only after it has been given the content
// rectangle. A tab marked "NO" keeps the view it has.
void KavelSkinController::tabViewDidSelectTabViewItem(TabViewItem* item)
{
    ViewController* controller = viewControllerOf(item);
    if (!controller)
        return;
    if (needToRedraw(item)) {
        item->setView(controller->getView(tabContentRect()));
        setToRedraw(item, false);
    }
    fitWindowToView(controller);
    // While m_startup is set, selections do not overwrite the stored index of the current tab.
    if (!m_startup && m_tabView)
        m_windowData->setCurrentView(m_tabView->indexOfTabViewItem(item));
}

std::unique_ptr<KavelItemPrefsController>
KavelSkinController::makeItemPrefsController(QObject* viewController, const KavelViewDataPtr& viewData)
{
    return std::make_unique<KavelItemPrefsController>(this, viewController, viewData,
                                                      m_skinName + QStringLiteral("ItemPrefs"));
}

std::unique_ptr<KavelTabPrefsController> KavelSkinController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<KavelTabPrefsController>(this, viewController, m_skinName + QStringLiteral("ViewPrefs"));
}

std::unique_ptr<KavelSkinPrefsController> KavelSkinController::makeSkinPrefsController()
{
    return std::make_unique<KavelSkinPrefsController>(this, m_skinName + QStringLiteral("Prefs"));
}

void KavelSkinController::beginPrefsSheet(QDialog* sheet)
{
    if (!sheet || !window())
        return;
    // The sheet can end after this controller is gone, so the callback holds a guarded pointer
    // instead of this.
    QPointer<KavelSkinController> self(this);
    Sheet::beginSheet(sheet, window(), [self](int returnCode) {
        if (self)
            self->sheetDidEnd(returnCode);
    });
}

namespace {

// The sheet shown before goes first; it may still be up when the sheet is opened by a call.
template <typename Controller>
void releaseSheet(std::unique_ptr<Controller>& sheet)
{
    // release empties the pointer for the next sheet, and deleteLater waits for the event loop, as
    // a call from the old sheet may still be running.
    if (sheet)
        sheet.release()->deleteLater();
}

} // namespace

void KavelSkinController::openTabDataPref(const KavelViewDataPtr& tabData)
{
    if (!tabData)
        return;
    // The sheet edits the window's own tab of that label, not the dropped copy.
    TabViewItem* item = getTabViewItem(tabData->getLabel());
    QObject* viewController = item ? item->identifier() : nullptr;
    const KavelViewDataPtr live = dataOf(item);
    // Leaves before releaseSheet, so an unknown label does not take away a sheet that is open.
    if (!live)
        return;
    releaseSheet(m_tabPrefsController);
    m_tabPrefsController = makeTabPrefsController(viewController);
    m_tabPrefsController->loadData(live);
    beginPrefsSheet(m_tabPrefsController->getWindow());
}

void KavelSkinController::openItemDataPref(const KavelItemDataPtr& itemData)
{
    if (!itemData)
        return;
    // The item does not say which tab it came from; the drag pasteboard does, so this has to run
    // while the drag's contents are still there. If the tab is not found, the sheet opens with a
    // null controller and null tab data.
    const QString sourceTab = DragPasteboard::dragPasteboard().stringForType(KavelDockDrag::kTabType);
    QObject* viewController = getViewControllerForTab(sourceTab);
    auto* view = qobject_cast<ViewController*>(viewController);
    const KavelViewDataPtr tabData = view ? view->getData() : nullptr;
    releaseSheet(m_itemPrefsController);
    m_itemPrefsController = makeItemPrefsController(viewController, tabData);
    m_itemPrefsController->loadData(itemData);
    beginPrefsSheet(m_itemPrefsController->getWindow());
}

void KavelSkinController::openSkinDataPref(QObject*)
{
    openSkinPrefs();
}

void KavelSkinController::openSkinPrefs()
{
    releaseSheet(m_skinPrefsController);
    m_skinPrefsController = makeSkinPrefsController();
    m_skinPrefsController->loadData(m_windowData);
    beginPrefsSheet(m_skinPrefsController->getWindow());
}

void KavelSkinController::changeSkins()
{
    QPointer<DocumentBase> current(document());
    if (!current)
        return;
    // A skin change replaces this window, so it waits until the calling code has returned. The
    // timer hangs on the document, not on this controller, and therefore still fires if the
    // controller goes first. The method is called by name, so the document's class must expose
    // changeSkins to Qt's meta-object system.
    QTimer::singleShot(0, current, [current]() {
        if (current)
            QMetaObject::invokeMethod(current.data(), "changeSkins");
    });
}

void KavelSkinController::getSkinPref()
{
    openSkinDataPref(nullptr);
}

QImage KavelSkinController::displayImage()
{
    const QString name = m_skinName + QStringLiteral(".jpg");
    QImage image = KavelResources::image(name);
    // The picture among the shared resources is preferred; the skin's own bundle is the second
    // choice. If neither has one, the image returned is null.
    if (image.isNull()) {
        const std::shared_ptr<Bundle> own = Bundle::bundleWithPath(ownBundlePath());
        if (own)
            image = PictureFile::read(own->pathForResource(m_skinName, QStringLiteral("jpg")));
    }
    return image;
}

QString KavelSkinController::skinDescription()
{
    return localized(m_skinName + QStringLiteral(" Description"));
}

void KavelSkinController::addEmailLink(const QString& link, const QString& display, const QString& tabLabel)
{
    if (!m_tabView)
        return;
    // The loop does not stop at the first match, and an unknown label adds nothing.
    for (TabViewItem* item : m_tabView->tabViewItems()) {
        if (item->label() == tabLabel) {
            if (ViewController* controller = viewControllerOf(item))
                controller->addEmailLink(link, display, QString(), false, true);
        }
    }
}

void KavelSkinController::addWebLink(const QString& link, const QString& display, const QString& tabLabel)
{
    if (!m_tabView)
        return;
    for (TabViewItem* item : m_tabView->tabViewItems()) {
        if (item->label() == tabLabel) {
            if (ViewController* controller = viewControllerOf(item))
                controller->addWebLink(link, display, true);
        }
    }
}

void KavelSkinController::documentShouldClose(bool shouldClose)
{
    if (shouldClose)
        close();
}

void KavelSkinController::openAddTabWindow()
{
    if (!m_addTabWindow)
        return;
    // The proposed name is selected, so typing replaces it.
    if (m_tabLabelTextField) {
        m_tabLabelTextField->selectAll();
        m_tabLabelTextField->setFocus(Qt::OtherFocusReason);
    }
    QPointer<KavelSkinController> self(this);
    // The return code is ignored: addNewTab has already made the tab before it ends the sheet, so
    // accepting and cancelling both only need it hidden.
    Sheet::beginSheet(m_addTabWindow, window(), [self](int) {
        if (self)
            self->closeSheet();
    });
}

void KavelSkinController::addNewTab()
{
    if (!m_tabLabelTextField || !m_tabView)
        return;
    const QString label = m_tabLabelTextField->text();
    // With a label already in use nothing is made and the sheet stays up for another name.
    if (getTabViewItem(label))
        return;
    KavelViewDataPtr data = KavelViewData::create();
    data->setButtonSizeName(m_windowData->getButtonSizeName());
    data->setSpacing(m_windowData->getSpacing());
    data->setLabel(label);
    data->setNotes(QString());
    data->setItemData({});
    createTab(data, true);
    Sheet::endSheet(m_addTabWindow, QDialog::Accepted);
    SoundService::shared().beep();
    // Sets the proposal for the next opening, which openAddTabWindow then selects.
    m_tabLabelTextField->setText(localized(QStringLiteral("Untitled")));
    needToSave();
}

void KavelSkinController::cancelAddTabWindow()
{
    Sheet::endSheet(m_addTabWindow, QDialog::Rejected);
}

void KavelSkinController::closeSheet()
{
    if (m_addTabWindow)
        m_addTabWindow->hide();
}
