/*
 * Drives a window of tab buttons whose tab view sits in a drawer, leaving the window's shape and
 * the toggling itself to derived skins. The tabs are the source: loadButtonMatrix makes the cells
 * from the tab view's items, each opaque cell carries its item, and a click finds its way back
 * through tabItemOf. Matrix and tab view must both be set before buttons can load. Tab views are
 * built late: a tab is first marked, then rebuilt when it is selected in an open drawer or the
 * drawer's size changes. The selected cell follows the drawer, since its didClose signal clears
 * the highlight.
 */
#include "KLDrawerSkinController.h"

#include "KLButtonManager.h"
#include "KavelInfoButtonView.h"
#include "KavelSkinPrefs.h"
#include "KavelTabButtonMatrix.h"
#include "Sheet.h"
#include "TabView.h"
#include "ViewController.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <QPalette>

KLDrawerSkinController::KLDrawerSkinController(const QString& skinName) : KavelSkinController(skinName)
{
}

KLDrawerSkinController::~KLDrawerSkinController() = default;

QObject* KLDrawerSkinController::initWithData(const KavelSkinDataPtr& windowData)
{
    KavelSkinController::initWithData(windowData);
    // While this is set, tabViewDidSelectTabViewItem does not store the selected tab, so
    // selections made during start-up leave the saved one alone.
    m_startup = true;
    // Every state but the active one counts as resigning, so the handler can run more than once in
    // a row, for example for inactive and then hidden.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            applicationResignedActive();
    });
    return this;
}

QVariantMap KLDrawerSkinController::skinPrefs() const
{
    // Without data or without a dictionary for this skin the map is empty, and preference then
    // returns an invalid QVariant for its key.
    return m_windowData ? m_windowData->getSkinPrefsData(skinName()).value_or(QVariantMap()) : QVariantMap();
}

QVariant KLDrawerSkinController::preference(const QString& key) const
{
    return skinPrefs().value(key);
}

void KLDrawerSkinController::setPreference(const QString& key, const QVariant& value)
{
    if (!m_windowData)
        return;
    const std::optional<QVariantMap> stored = m_windowData->getSkinPrefsData(skinName());
    // value() gives an invalid QVariant for a missing key too, so contains is needed to tell that
    // from a stored invalid value. An equal value returns here, before needToSave, and leaves the
    // dock unedited.
    if (stored && stored->contains(key) && stored->value(key) == value)
        return;
    KavelSkinPrefs::setValue(*m_windowData, skinName(), key, value);
    needToSave();
}

PatternColor KLDrawerSkinController::backgroundFromPreference(const QVariant& value)
{
    // The type must match exactly: a string such as "red" is not converted and ends as white.
    if (value.metaType() == QMetaType::fromType<QColor>() && value.value<QColor>().isValid())
        return value.value<QColor>();
    if (value.metaType() == QMetaType::fromType<PatternColor>()) {
        const PatternColor pattern = value.value<PatternColor>();
        // A pattern without a valid colour gets white beneath it; one with a colour keeps both.
        if (pattern.hasPattern())
            return PatternColor(pattern.color().isValid() ? pattern.color() : QColor(Qt::white), pattern.pattern());
        if (pattern.color().isValid())
            return pattern.color();
    }
    return QColor(Qt::white);
}

QVariant KLDrawerSkinController::backgroundPreference(const PatternColor& background)
{
    return background.hasPattern() ? QVariant::fromValue(background) : QVariant(background.color());
}

void KLDrawerSkinController::setButtonMatrix(ButtonMatrix* matrix)
{
    m_matrix = matrix;
    const auto clicked = [this](ButtonCell* cell) {
        // The filler cell of an empty dock is transparent and has no tab, so toggleDrawer gets
        // only cells that stand for a tab.
        if (!cell || cell->isTransparent() || !tabItemOf(cell))
            return;
        toggleDrawer(cell);
    };
    // The shared tab-button matrix takes the mouse itself and sends its action.
    if (auto* tabButtons = qobject_cast<KavelTabButtonMatrix*>(matrix))
        connect(tabButtons, &KavelTabButtonMatrix::switchViews, this, clicked);
    else
        connect(matrix, &ButtonMatrix::cellClicked, this, clicked);
}

void KLDrawerSkinController::setDrawer(Drawer* drawer)
{
    m_drawer = drawer;
    // Both come from the event loop, so a handler may open or close the drawer again.
    connect(drawer, &Drawer::didOpen, this, [this]() { drawerDidOpen(); });
    connect(drawer, &Drawer::didClose, this, [this]() { drawerDidClose(); });
}

void KLDrawerSkinController::makeDrawer(QWidget* window, Drawer::Edge edge)
{
    auto* drawer = new Drawer(window, edge, 1);
    auto* tabs = new TabView(drawer->contentView());
    tabs->setDrawsTabs(false);
    auto* layout = new QVBoxLayout(drawer->contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    setDrawer(drawer);
    setTabView(tabs);
}

QToolButton* KLDrawerSkinController::makeMenuButton(QWidget* parent) const
{
    auto* menus = new QToolButton(parent);
    menus->setObjectName(QStringLiteral("MenuButton"));
    menus->setText(QStringLiteral("≡"));
    menus->setToolTip(localized(QStringLiteral("Menus")));
    menus->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent and
    // deletes it. The menu is still empty when the button is returned.
    menus->setMenu(new QMenu(menus));
    return menus;
}

KavelInfoButtonView* KLDrawerSkinController::makeInfoButtonView(QWidget* parent, const QString& text)
{
    auto* view = new KavelInfoButtonView(parent);
    view->setObjectName(QStringLiteral("InfoButtonView"));
    view->setController(this);
    auto* info = new QToolButton(view);
    info->setObjectName(QStringLiteral("InfoButton"));
    info->setText(text);
    info->setToolTip(localized(QStringLiteral("Settings of this dock")));
    view->setInfoButton(info);
    return view;
}

void KLDrawerSkinController::toggleTab(const QString& label)
{
    // An unknown label gives no item, hence no cell, and nothing happens.
    if (ButtonCell* cell = cellOfItem(getTabViewItem(label)))
        toggleDrawer(cell);
}

TabViewItem* KLDrawerSkinController::tabItemOf(const ButtonCell* cell)
{
    if (!cell || cell->isTransparent())
        return nullptr;
    const QVariant object = cell->representedObject();
    // A guarded pointer turns null once its item is deleted, so an outdated cell maps to no tab
    // instead of a dangling one.
    if (object.canConvert<QPointer<QObject>>())
        return qobject_cast<TabViewItem*>(object.value<QPointer<QObject>>().data());
    return qobject_cast<TabViewItem*>(object.value<QObject*>());
}

ButtonCell* KLDrawerSkinController::cellOfItem(const TabViewItem* item) const
{
    // The test for a null item matters: tabItemOf returns null for transparent cells, so a null
    // item would otherwise match the filler cell.
    if (!m_matrix || !item)
        return nullptr;
    for (ButtonCell* cell : m_matrix->cells()) {
        if (tabItemOf(cell) == item)
            return cell;
    }
    return nullptr;
}

int KLDrawerSkinController::opaqueCellCount() const
{
    // Counts tabs rather than cells: an empty dock has one transparent cell and gives 0.
    int count = 0;
    if (m_matrix) {
        for (ButtonCell* cell : m_matrix->cells())
            count += cell->isTransparent() ? 0 : 1;
    }
    return count;
}

// Passing null clears the selection: no cell equals it, so every highlight goes off. The cell is
// remembered even when there is no matrix yet.
void KLDrawerSkinController::setSelectedButton(ButtonCell* cell)
{
    m_selectedCell = cell;
    if (!m_matrix)
        return;
    m_matrix->selectCell(cell);
    for (ButtonCell* each : m_matrix->cells())
        each->setHighlighted(each == cell);
}

void KLDrawerSkinController::unhighlightAll()
{
    setSelectedButton(nullptr);
}

void KLDrawerSkinController::loadButtonMatrix()
{
    if (!m_matrix || !tabView())
        return;
    // The selection is carried over by title, read before the cells are renewed and the old
    // pointer is dropped. A renamed tab therefore loses its selection, and among tabs with the
    // same label the last one gets it.
    const QString previous = m_selectedCell ? m_selectedCell->title() : QString();
    const QList<TabViewItem*> items = tabView()->tabViewItems();
    const int count = int(items.size());
    // At least one cell, so an empty dock still has its matrix.
    const int cells = std::max(1, count);
    if (tabsInRows())
        m_matrix->renewRows(cells, 1);
    else
        m_matrix->renewRows(1, cells);
    m_selectedCell = nullptr;
    const QList<ButtonCell*> all = m_matrix->cells();
    for (int i = 0; i < all.size(); ++i) {
        ButtonCell* cell = all.at(i);
        // With no tabs, count is 0 and cells is 1, so cell 0 already lands here and becomes the
        // transparent filler.
        if (i >= count) {
            cell->setTransparent(true);
            continue;
        }
        cell->setTransparent(false);
        cell->setTitle(items.at(i)->label());
        KavelTabButtonMatrix::setTabItem(cell, items.at(i));
        cell->setBordered(true);
        cell->setBezelStyle(2);
        // Shaded buttons show the pressed-in look of the open tab's button plainly.
        cell->setGradientType(4);
        if (!previous.isEmpty() && cell->title() == previous)
            m_selectedCell = cell;
    }
    // Only an open drawer has a selected button. With the drawer shut, the match found above is
    // dropped and nothing is highlighted.
    setSelectedButton(m_drawer && m_drawer->isOpen() ? m_selectedCell : nullptr);
    m_matrix->sizeToCells();
    m_matrix->update();
    // Called last, so that an override sees the finished cells at their new size.
    buttonMatrixDidLoad();
}

void KLDrawerSkinController::setWindowLevel(WindowLevel level)
{
    if (level != WindowLevel::Floating && level != WindowLevel::Normal)
        return;
    // The drawer is a window of its own and has to be given the level separately.
    if (m_drawer)
        WindowService::setLevel(m_drawer->drawerWindow(), level);
    if (window())
        WindowService::setLevel(window(), level);
}

void KLDrawerSkinController::setButtonMatrixBackground(const PatternColor& background)
{
    m_background = background.isValid() ? background : PatternColor(QColor(Qt::white));
    if (QWidget* view = matrixBackgroundView()) {
        QPalette palette = view->palette();
        palette.setBrush(QPalette::Window, m_background.brush());
        view->setPalette(palette);
        // A plain QWidget fills itself with its palette's Window brush only when this is on.
        view->setAutoFillBackground(true);
        view->update();
    }
    if (m_matrix)
        m_matrix->update();
}

// Tries the template named by the tab, or by the window when there is no tab, then the default
// template, and last a fixed 80 x 60. Without a tab the window data must already be set.
QSizeF KLDrawerSkinController::buttonSizeFor(const KavelViewDataPtr& tab) const
{
    const QString name = tab ? tab->getButtonSizeName() : m_windowData->getButtonSizeName();
    KLButtonManager* manager = const_cast<KLDrawerSkinController*>(this)->getButtonManager();
    const KLButtonTemplatePtr look = manager ? manager->getButtonTemplate(name, QString()) : nullptr;
    const KLButtonTemplatePtr fallback = manager ? manager->getButtonTemplate(KLButtonManager::kDefaultTemplate, QString()) : nullptr;
    if (look)
        return look->getButtonSize();
    return fallback ? fallback->getButtonSize() : QSizeF(80, 60);
}

void KLDrawerSkinController::rebuildViewIfMarked(TabViewItem* item)
{
    ViewController* controller = viewControllerOf(item);
    if (!controller || !needToRedraw(item))
        return;
    item->setView(controller->getView(tabContentRect()));
    // Clearing the mark makes the next selection reuse this view.
    setToRedraw(item, false);
}

void KLDrawerSkinController::rebuildViewForDrawer(TabViewItem* item)
{
    if (!item || !m_drawer)
        return;
    // The drawer's layout runs later by itself: the view must be made for the new size now.
    if (QLayout* layout = m_drawer->contentView()->layout())
        layout->activate();
    if (QLayout* layout = m_drawer->drawerWindow()->layout())
        layout->activate();
    // The mark forces the rebuild, because rebuildViewIfMarked skips a tab that is not marked.
    setToRedraw(item, true);
    rebuildViewIfMarked(item);
}

void KLDrawerSkinController::tabViewDidSelectTabViewItem(TabViewItem* item)
{
    // The drawer is sized to the view, never the window; a closed drawer has no size to build for.
    if (m_drawer && m_drawer->isOpen())
        rebuildViewIfMarked(item);
    // The choice is stored even while the drawer is shut; only start-up holds it back.
    if (!m_startup && tabView())
        m_windowData->setCurrentView(tabView()->indexOfTabViewItem(item));
}

void KLDrawerSkinController::refreshTab(TabViewItem* item)
{
    setToRedraw(item, true);
}

void KLDrawerSkinController::updateTabData(const KavelViewDataPtr& tabData, bool andItems)
{
    KavelSkinController::updateTabData(tabData, andItems);
    // Runs after the base class, so the buttons are made from the tabs as it leaves them.
    loadButtonMatrix();
}

void KLDrawerSkinController::addTabData(const KavelViewDataPtr& tabData)
{
    KavelSkinController::addTabData(tabData);
    loadButtonMatrix();
}

void KLDrawerSkinController::deleteTabData(const KavelViewDataPtr& tabData)
{
    // Has to come before the base call, while the selected cell can still name its tab. The
    // comparison is by label, so deleting another tab with the same label closes the drawer too.
    if (tabData && selectedButtonItem() && selectedButtonItem()->label() == tabData->getLabel())
        closeDrawer();
    KavelSkinController::deleteTabData(tabData);
    loadButtonMatrix();
}

// Does not touch the buttons: their highlight stays until didClose arrives and drawerDidClose
// clears it.
void KLDrawerSkinController::closeDrawer()
{
    if (m_drawer)
        m_drawer->close();
}

// An override that does not call this has to clear the highlight itself.
void KLDrawerSkinController::drawerDidClose()
{
    unhighlightAll();
}

void KLDrawerSkinController::openTabDataPref(const KavelViewDataPtr& tabData)
{
    // Checked before sheetWillOpen, so a refused request neither readies the window nor disturbs
    // the sheet that is up.
    if (Sheet::attachedSheet(window()))
        return;
    sheetWillOpen(false);
    KavelSkinController::openTabDataPref(tabData);
}

void KLDrawerSkinController::openItemDataPref(const KavelItemDataPtr& itemData)
{
    if (Sheet::attachedSheet(window()))
        return;
    sheetWillOpen(false);
    KavelSkinController::openItemDataPref(itemData);
}

void KLDrawerSkinController::openSkinDataPref(QObject* sender)
{
    if (Sheet::attachedSheet(window()))
        return;
    sheetWillOpen(true);
    KavelSkinController::openSkinDataPref(sender);
}
