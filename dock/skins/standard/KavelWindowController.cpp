/*
 * Builds the standard skin's dock window and keeps its tabs, sheets and stored state in step.
 * loadWindow creates the widgets with the two fixed tabs already in place; windowDidLoad, which
 * relies on them, then applies the stored appearance, builds the dock's tabs and restores the
 * selected one. The startup flag raised in initWithData holds back selection until that is done.
 * Later size changes rebuild the selected tab's view and only mark the others for redrawing.
 */
#include "KavelWindowController.h"

#include "KLStandardPrefsControllers.h"
#include "KavelSkinWindow.h"
#include "KavelTabView.h"
#include "TabView.h"
#include "ViewController.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

KavelWindowController::KavelWindowController() : KavelSkinController(kSkinName)
{
}

KavelWindowController::KavelWindowController(const QString& skinName) : KavelSkinController(skinName)
{
}

KavelWindowController::~KavelWindowController() = default;

QObject* KavelWindowController::initWithData(const KavelSkinDataPtr& windowData)
{
    KavelSkinController::initWithData(windowData);
    m_startup = true;
    return this;
}

KavelTabView* KavelWindowController::standardTabView() const
{
    // The cast holds because loadWindow installs a KavelTabView; a derived skin that installs
    // another kind of tab view must not reach this.
    return static_cast<KavelTabView*>(tabView());
}

void KavelWindowController::loadWindow()
{
    auto* dockWindow = new KavelSkinWindow;
    dockWindow->setObjectName(kSkinName);
    dockWindow->offerNoMaximise();
    dockWindow->setMinimumSize(260, 120);
    dockWindow->resize(380, 260);
    auto* layout = new QVBoxLayout(dockWindow);
    layout->setContentsMargins(6, 8, 6, 6);
    auto* tabs = new KavelTabView(dockWindow);
    layout->addWidget(tabs);
    // The fixed tabs go in first and in this order, because tabInsertionIndex counts back two
    // places from the end to put the dock's tabs before them.
    for (const QString& label : {KavelTabView::kAddLabel, KavelTabView::kInfoLabel}) {
        auto* fixed = new TabViewItem;
        fixed->setLabel(label);
        fixed->setView(new QWidget);
        tabs->addTabViewItem(fixed);
    }
    setWindow(dockWindow);
    setTabView(tabs);

    auto* sheet = new QDialog(dockWindow);
    sheet->setObjectName(QStringLiteral("AddTabSheet"));
    auto* field = new QLineEdit(localized(QStringLiteral("Untitled")), sheet);
    field->setObjectName(QStringLiteral("TabLabelField"));
    field->setMinimumWidth(180);
    auto* form = new QFormLayout;
    form->addRow(localized(QStringLiteral("Tab Label:")), field);
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* add = buttons->addButton(localized(QStringLiteral("Add")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    add->setDefault(true);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->addLayout(form);
    sheetLayout->addWidget(buttons);
    // The sheet's buttons act through the controller; the dialog never closes itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &KavelSkinController::addNewTab);
    connect(buttons, &QDialogButtonBox::rejected, this, &KavelSkinController::cancelAddTabWindow);
    setAddTabWindow(sheet, field);

    // Connected last, so that windowResize, which uses the tab view, cannot run before there is
    // one.
    connect(dockWindow, &KavelSkinWindow::resized, this, &KavelWindowController::windowResize);
    connect(dockWindow, &KavelSkinWindow::moved, this, &KavelWindowController::windowDidMove);
    connect(dockWindow, &KavelSkinWindow::becameKey, this, &KavelWindowController::windowDidBecomeKey);
}

void KavelWindowController::windowDidLoad()
{
    noteLoadDate();
    KavelTabView* tabs = standardTabView();
    tabs->setController(this);
    tabs->setAllowsTruncatedLabels(true);
    tabs->setAcceptDrops(true);
    // Without a stored font the tab view keeps the one it has.
    tabs->setFont(m_windowData->getTabViewLabelFont().value_or(tabs->font()));
    applyTooltip();
    QPalette palette = window()->palette();
    if (m_windowData->getWindowColor().isValid())
        palette.setColor(QPalette::Window, m_windowData->getWindowColor());
    window()->setPalette(palette);
    applyFrameName();
    setAllToRedraw();
    layoutWindow();
    buildTabs();
    // Three tabs mean a single dock tab, which is at index 0, so the stored index is consulted
    // only from four tabs up.
    if (tabs->numberOfTabViewItems() < 4)
        tabs->selectTabViewItemAtIndex(0);
    else
        selectTabAtStoredIndex(m_windowData->getCurrentView());
    if (document() && document()->isDocumentEdited())
        showWindow();
    saveIfEdited();
    // Lowered last, so that tabs created from now on are selected as they appear.
    m_startup = false;
}

int KavelWindowController::tabInsertionIndex() const
{
    // With five tabs the new one goes to index 3, just before "+". The lower bound keeps the index
    // valid should the fixed tabs not be there.
    return qMax(0, tabView()->numberOfTabViewItems() - 2);
}

void KavelWindowController::didCreateTab(TabViewItem* item)
{
    // While the window is built its tabs are not shown one after the other: only the stored
    // one is selected (and so built) at the end.
    if (!m_startup)
        tabView()->selectTabViewItem(item);
}

void KavelWindowController::refreshTab(TabViewItem* item)
{
    ViewController* controller = viewControllerOf(item);
    if (!controller)
        return;
    // A tab never shown has no view yet; it is built when it is first selected.
    if (!item->view()) {
        setToRedraw(item, true);
        return;
    }
    item->setView(controller->getView(tabContentRect()));
}

// Takes over only the label font; an absent or equal font leaves the tab view untouched.
void KavelWindowController::updateSkinData(const KavelSkinDataPtr& windowData)
{
    if (!windowData || !tabView())
        return;
    const std::optional<QFont> font = windowData->getTabViewLabelFont();
    if (font && tabView()->font() != *font)
        tabView()->setFont(*font);
}

// Overwrites the button size and spacing of each dock tab that has data with the skin's own
// values, so settings made for a single tab are lost here. The loop stops short of the two fixed
// tabs.
void KavelWindowController::updateTabDefaults()
{
    TabView* tabs = tabView();
    const int dockTabs = tabs->numberOfTabViewItems() - 2;
    for (int i = 0; i < dockTabs; ++i) {
        const KavelViewDataPtr data = dataOf(tabs->tabViewItemAtIndex(i));
        if (!data)
            continue;
        data->setButtonSizeName(m_windowData->getButtonSizeName());
        data->setSpacing(m_windowData->getSpacing());
        updateTabData(data, false);
    }
    tabViewDidSelectTabViewItem(tabs->selectedTabViewItem());
    setAllToRedraw();
}

// Views are made for the content rectangle, so a new size makes all of them stale. All are marked
// first and the mark of the selected one is taken off once it is rebuilt; marking afterwards would
// flag the fresh view as well.
void KavelWindowController::windowResize(const QSize&, const QSize&)
{
    setAllToRedraw();
    TabViewItem* selected = tabView()->selectedTabViewItem();
    if (ViewController* controller = viewControllerOf(selected)) {
        selected->setView(controller->getView(tabContentRect()));
        setToRedraw(selected, false);
    }
    saveWindowFrame();
    needToSave();
}

// A move leaves the content size alone, so the frame is stored without redrawing any tab.
void KavelWindowController::windowDidMove()
{
    saveWindowFrame();
    needToSave();
}

void KavelWindowController::windowDidBecomeKey()
{
    QWidget* dockWindow = window();
    // A window already on show returns here and keeps its place; only one that is not yet visible
    // is centred.
    if (!dockWindow || dockWindow->isVisible())
        return;
    if (QScreen* screen = dockWindow->screen() ? dockWindow->screen() : QGuiApplication::primaryScreen())
        dockWindow->move(screen->availableGeometry().center() - dockWindow->rect().center());
}

// This and the two factories below pass the controller itself as the skin and hand ownership of
// the sheet to the caller; a skin built on this one can replace a single sheet by overriding its
// factory.
std::unique_ptr<KavelItemPrefsController> KavelWindowController::makeItemPrefsController(QObject* viewController,
                                                                                         const KavelViewDataPtr& viewData)
{
    return std::make_unique<KLStandardItemPrefsController>(this, viewController, viewData);
}

std::unique_ptr<KavelTabPrefsController> KavelWindowController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<TabPrefsController>(this, viewController);
}

std::unique_ptr<KavelSkinPrefsController> KavelWindowController::makeSkinPrefsController()
{
    return std::make_unique<SkinPrefsController>(this);
}
