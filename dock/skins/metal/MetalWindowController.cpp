/*
 * Builds and runs a dock panel that floats or sits at a screen edge, where it slides open and
 * shut. loadWindow makes the widgets, and windowDidLoad then restores the stored place, builds the
 * tabs and toggles the panel into its stored state. From then on m_location and m_open say where
 * the panel is and whether it is out, while m_panelOpen holds it still during a sheet. Frame
 * changes go through the slide helper and widget placing through the layout helper, both created
 * in loadWindow. A finished move ends in updateWindowLocation and a size change in windowResize;
 * both write the frame back to the skin's preferences. Losing activation starts the autoclose
 * countdown, and becoming key stops it.
 */
#include "MetalWindowController.h"

#include "Bundle.h"
#include "ButtonMatrix.h"
#include "KavelAddTabSheet.h"
#include "KavelSkinPrefs.h"
#include "MetalPanelLayout.h"
#include "MetalPrefsControllers.h"
#include "MetalScreens.h"
#include "MetalSheetHold.h"
#include "MetalSlide.h"
#include "MetalTabColumn.h"
#include "MetalViews.h"
#include "OneShotTimer.h"
#include "PictureFile.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "TabView.h"
#include "ViewController.h"
#include "WindowService.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <dlfcn.h>
#include <utility>

using MetalPlacement::Corner;
using MetalPlacement::Location;
using MetalPlacement::Tab;

namespace {

// A child widget placed here lies outside its parent's area and is clipped away. Edge tabs and
// resize corners start at this point, so none shows before it is given a real place.
const QPoint kHidden(-200, -200);

// The skin bundle this code was linked into.
QString ownBundlePath()
{
    // dladdr looks up the loaded library that holds the given address. The address of this very
    // function therefore finds the skin's own file wherever it is installed, not the
    // application's.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownBundlePath), &info) || !info.dli_fname)
        return {};
    // absoluteDir drops the file name, and two steps up then reach the bundle's root:
    // /a/b/c/lib.so gives /a/b/c, then /a/b, then /a. A failed step gives an empty path.
    QDir folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    if (!folder.cdUp() || !folder.cdUp())
        return {};
    return folder.absolutePath();
}

} // namespace

// The timer is made here and not in loadWindow because the autoclose methods use it without a null
// check, so it has to exist before the window does.
MetalWindowController::MetalWindowController(const MetalVariant& variant)
    : KavelSkinController(variant.skinName), m_variant(variant)
{
    m_autocloseTimer = new OneShotTimer(this);
    m_autocloseTimer->setObjectName(QStringLiteral("AutocloseTimer"));
    connect(m_autocloseTimer, &OneShotTimer::timeout, this, &MetalWindowController::autoclose);
}

MetalWindowController::~MetalWindowController() = default;

// Gives a null image when the bundle or the resource is not found, so a caller has to accept a
// missing picture.
QImage MetalWindowController::bundleImage(const QString& name, const QString& type) const
{
    const std::shared_ptr<Bundle> own = Bundle::bundleWithPath(ownBundlePath());
    if (!own)
        return {};
    const QString path = own->pathForResource(name, type);
    return path.isEmpty() ? QImage() : PictureFile::read(path);
}

// The pattern is read before the base class takes the data, because loadWindow hands it to the box
// and didCreateTab gives it to new tabs.
QObject* MetalWindowController::initWithData(const KavelSkinDataPtr& windowData)
{
    // A missing pattern leaves the image unset: the box then draws plain metal.
    m_defaultImage = bundleImage(m_variant.backgroundResource, QStringLiteral("jpg"));
    KavelSkinController::initWithData(windowData);
    // Each state other than active counts as leaving the application. With this as the context
    // object, the connection ends when the controller is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            notActive();
    });
    return this;
}

// Creates the widgets without placing them for the stored location; that waits for windowDidLoad.
// Most of the contents are children of the box, but the edge tabs are children of the panel, so
// they can lie beside the box without being clipped by it.
void MetalWindowController::loadWindow()
{
    auto* panel = new MetalWindow;
    m_window = panel;
    panel->setObjectName(m_variant.skinName);
    panel->resize(420, 340);
    // The layout asks for the location through this callback, so it sees the current m_location at
    // every layout and keeps no copy that could fall behind.
    m_layout = new MetalPanelLayout(panel, [this]() { return m_location; });
    m_slide = new MetalSlide(panel, this);
    // A reference, not a copy: the assignments to parts below are what give the layout the widgets
    // it arranges.
    MetalPanelLayout::Parts& parts = m_layout->parts();

    auto* box = new MetalBox(this, panel);
    parts.box = box;
    box->setObjectName(QStringLiteral("MetalWindowBox"));
    box->setPattern(m_defaultImage);

    parts.buttons = new MetalButtonsImageView(bundleImage(QStringLiteral("Button"), QStringLiteral("png")),
                                              bundleImage(QStringLiteral("ButtonHighlight"), QStringLiteral("png")), box);
    connect(parts.buttons->closeButton(), &QToolButton::clicked, panel, &MetalWindow::closeWindow);
    connect(parts.buttons->hideButton(), &QToolButton::clicked, panel, &MetalWindow::hideWindow);

    m_titleTF = new QLabel(localized(QStringLiteral("Untitled")), box);
    parts.title = m_titleTF;
    m_titleTF->setObjectName(QStringLiteral("TitleField"));
    m_titleTF->setAlignment(Qt::AlignCenter);
    // Presses on the title fall through to the box underneath, so the panel can also be dragged by
    // its title.
    m_titleTF->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = m_titleTF->font();
    titleFont.setBold(true);
    m_titleTF->setFont(titleFont);
    QPalette titlePalette = m_titleTF->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleTF->setPalette(titlePalette);

    auto makeButton = [box](const QString& text, const QString& name, const QString& tip) {
        auto* button = new QToolButton(box);
        button->setText(text);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(false);
        return button;
    };
    // The application's menus: a panel without a title bar has no room for a bar of its own.
    QToolButton* menus = makeButton(QStringLiteral("≡"), QStringLiteral("MenuButton"), localized(QStringLiteral("Menus")));
    menus->setPopupMode(QToolButton::InstantPopup);
    menus->setMenu(new QMenu(menus));
    parts.menuButton = menus;
    QToolButton* add = makeButton(QStringLiteral("+"), QStringLiteral("AddTabButton"), localized(QStringLiteral("Add a tab")));
    connect(add, &QToolButton::clicked, this, &MetalWindowController::openAddTab);
    parts.addButton = add;
    // The info target: a click opens the dock's settings, a tab or an item dropped on it its sheet.
    m_infoButtonView = new KavelInfoButtonView(box);
    m_infoButtonView->setObjectName(QStringLiteral("InfoButtonView"));
    m_infoButtonView->setInfoButton(makeButton(localized(QStringLiteral("info")), QStringLiteral("InfoButton"),
                                               localized(QStringLiteral("The dock's settings; drop a tab or an item here to edit it"))));
    parts.infoView = m_infoButtonView;

    m_column = new MetalTabColumn(this, box, panel, bundleImage(QStringLiteral("ScrollTop"), QStringLiteral("png")),
                                  bundleImage(QStringLiteral("ScrollBottom"), QStringLiteral("png")));
    parts.column = m_column;
    connect(m_column->matrix(), &KavelTabButtonMatrix::switchViews, this, &MetalWindowController::switchViews);

    auto* tabs = new TabView(box);
    tabs->setObjectName(QStringLiteral("MetalTabView"));
    // The buttons in the column do the work of tabs, so the tab view shows contents alone.
    tabs->setDrawsTabs(false);
    parts.tabView = tabs;

    const bool showsAtLoad = m_variant.tabShowsPictureAtLoad;
    // One name serves for both the object and its pictures: LeftTab loads LeftTab.png and, for the
    // lit state, LeftTabHighlight.png.
    auto makeTab = [&](const QString& name) {
        auto* tab = new MetalTabImageView(this, bundleImage(name, QStringLiteral("png")),
                                          bundleImage(name + QStringLiteral("Highlight"), QStringLiteral("png")),
                                          showsAtLoad, panel);
        tab->setObjectName(name);
        tab->move(kHidden);
        return tab;
    };
    parts.rightTab = makeTab(QStringLiteral("RightTab"));
    parts.leftTab = makeTab(QStringLiteral("LeftTab"));
    parts.topTab = makeTab(QStringLiteral("TopTab"));
    parts.bottomTab = makeTab(QStringLiteral("BottomTab"));

    // The corner name gets a prefix for the object and the picture alike: LowerRight becomes
    // ResizeLowerRight.
    auto makeCorner = [&](const QString& name) {
        auto* corner = new MetalResizeImageView(this, bundleImage(QStringLiteral("Resize") + name, QStringLiteral("png")), box);
        corner->setObjectName(QStringLiteral("Resize") + name);
        corner->resize(MetalPanelLayout::kCornerSize);
        corner->move(kHidden);
        return corner;
    };
    parts.lowerRight = makeCorner(QStringLiteral("LowerRight"));
    parts.upperRight = makeCorner(QStringLiteral("UpperRight"));
    parts.lowerLeft = makeCorner(QStringLiteral("LowerLeft"));

    setWindow(panel);
    setTabView(tabs);

    const KavelAddTabSheet sheet = KavelAddTabSheet::create(
        panel, [this]() { addNewTabFromSheet(); }, [this]() { cancelAddTabWindow(); });
    setAddTabWindow(sheet.sheet, sheet.labelField);

    // Connected after the first resize above, so that setting the starting size does not run
    // windowResize on a half-built panel and store a frame nobody chose.
    connect(panel, &KavelSkinWindow::resized, this, &MetalWindowController::windowResize);
    connect(panel, &KavelSkinWindow::becameKey, this, &MetalWindowController::windowDidBecomeKey);

    // A panel: no frame of the window manager's, translucent, shadowed by its own box.
    WindowService::setOpacity(panel, 0.97);
    WindowService::setLevel(panel, WindowService::levelForKey(WindowService::NormalLevelKey));
}

// ---- preferences

QVariantMap MetalWindowController::skinPreferences() const
{
    // Missing preferences and empty ones look the same here. windowDidLoad needs to tell a new
    // panel from an old one, so it asks m_windowData directly.
    return m_windowData->getSkinPrefsData(m_variant.skinName).value_or(QVariantMap());
}

void MetalWindowController::storePreference(const QString& key, const QVariant& value)
{
    KavelSkinPrefs::setValue(*m_windowData, m_variant.skinName, key, value);
}

// Changes the location in memory only. The frame, the edge tab and the stored preference follow
// when loadTabs runs.
void MetalWindowController::setLocationPreference(const QString& location)
{
    m_location = MetalPlacement::locationFromString(location);
}

// ---- the window build

void MetalWindowController::windowDidLoad()
{
    noteLoadDate();
    // Stays set after this method returns; windowDidBecomeKey clears it at the startup activation.
    m_startup = true;
    applyTooltip();
    // The frame name is kept for the document; the panel's frame comes from its own dictionary.
    applyFrameName();
    if (tabView())
        tabView()->setAcceptDrops(false);
    // The buttons take tabs, items, files and text; the info target tabs and items.
    m_column->matrix()->setController(this);
    m_infoButtonView->setController(this);

    // The stored place first, so that the tab views are built for the panel's real layout.
    const std::optional<QVariantMap> prefs = m_windowData->getSkinPrefsData(m_variant.skinName);
    // m_open is deliberately loaded with the opposite of the stored state. A stored YES gives
    // false, and toggleWindow turns it into true; any other value gives true, which the toggle
    // turns into shut for a docked panel. A floating panel ends open either way.
    if (prefs) {
        m_location = MetalPlacement::locationFromString(prefs->value(kLocation).toString());
        // The toggle below brings the panel into the stored state.
        m_open = prefs->value(kOpenStatus).toString() != QLatin1String("YES");
    }
    checkAndSetWindowLocation();
    // Preferences can exist without a remembered frame, so this is a separate question from
    // whether prefs is set. It decides below whether the panel is centred and whether its frame
    // still needs a strip for the edge tab.
    const bool remembered = prefs && skinPreferences().contains(kLocationDictionary);
    // A new panel starts floating and open. m_open is false here for the same reason as above: the
    // toggle at the end opens it.
    if (!prefs) {
        m_location = Location::Float;
        KavelSkinPrefs::modify(*m_windowData, m_variant.skinName, [](QVariantMap& created) {
            created.insert(kLocation, QStringLiteral("Float"));
            created.insert(kOpenStatus, QStringLiteral("YES"));
        });
        m_open = false;
    }
    applyTabFont();
    layoutWindow();

    buildTabs();
    if (tabView() && tabView()->numberOfTabViewItems() > 0)
        selectTabAtStoredIndex(m_windowData->getCurrentView());
    if (!remembered)
        setPanelFrame(MetalPlacement::centred(panelFrame().size(), panelScreen()));

    // The buttons are made from the finished tab list, once, instead of after each tab;
    // didCreateTab skips this step during startup.
    loadButtonMatrix();
    setScrollButtons();
    loadResize();
    // A remembered frame already holds the strip of the stored location.
    loadTabs(remembered ? m_location : Location::Float);
    // Comes after loadTabs, because the slide's target is worked out from a frame that must
    // already include the strip.
    toggleWindow();
    m_column->scrollToStart();
    saveIfEdited();
    // Until here m_open has held the reverse of the real state for part of the build. Pinning a
    // docked panel to its edge in that time would place it for the wrong state, so windowResize
    // and the tab selection test this flag first.
    m_built = true;
}

void MetalWindowController::didCreateTab(TabViewItem* item)
{
    // The tab wears the skin's metal unless the user gave it a background of their own.
    const KavelViewDataPtr data = dataOf(item);
    if (data && MetalPlacement::takesSkinBackground(data->getColorPath(), data->getTabColor(),
                                                    !data->getTabPattern().isNull(), !m_defaultImage.isNull())) {
        data->setTabPattern(m_defaultImage);
        // A tab selected as it was added already has its view.
        if (ViewController* controller = viewControllerOf(item); controller && item->view())
            controller->setBackgroundBrush(data->getTabBrush());
    }
    // After startup each new tab needs its button at once; during it, windowDidLoad loads the
    // buttons when the tabs are complete.
    if (!isStartup())
        loadButtonMatrix();
}

// The view itself is not rebuilt here. The tab is only marked, and switchViews builds it anew when
// its button is next clicked; the button is renewed right away.
void MetalWindowController::refreshTab(TabViewItem* item)
{
    setToRedraw(item, true);
    loadButtonMatrix();
}

// Builds the selected tab's view for the present content area and clears its mark, so that
// switchViews does not build the same view again. Without a selected tab or a controller for it,
// nothing happens.
void MetalWindowController::rebuildSelectedView()
{
    TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr;
    if (ViewController* controller = viewControllerOf(selected)) {
        selected->setView(controller->getView(tabContentRect()));
        setToRedraw(selected, false);
    }
}

void MetalWindowController::tabViewDidSelectTabViewItem(TabViewItem* item)
{
    KavelSkinController::tabViewDidSelectTabViewItem(item);
    if (m_column)
        m_column->showTab(item);
    // Fitted to its view, a docked panel keeps to its edge.
    if (m_built && MetalPlacement::isDocked(m_location)) {
        // slideFrame is asked for the state the panel already has, so this corrects the position
        // at the edge and neither opens nor shuts the panel.
        if (const std::optional<QRectF> pinned =
                MetalPlacement::slideFrame(m_location, m_open, panelFrame(), panelScreen()))
            setPanelFrame(*pinned);
    }
}

void MetalWindowController::updateSkinData(const KavelSkinDataPtr&)
{
    applyTabFont();
    // Marks the tabs' views as out of date. The selected one is rebuilt below, and the others wait
    // for switchViews, so the cost of a change does not grow with views nobody is looking at.
    setAllToRedraw();
    // Shown again, the tab fits the panel to its new layout; then it is built for the panel's size.
    if (TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr) {
        tabViewDidSelectTabViewItem(selected);
        rebuildSelectedView();
    }
}

// Without a stored label font the buttons get a default-constructed QFont, which is the
// application's default font.
void MetalWindowController::applyTabFont()
{
    if (!m_column || !m_windowData)
        return;
    // The tabs' labels are the buttons' titles.
    m_column->setFont(m_windowData->getTabViewLabelFont().value_or(QFont()));
}

void MetalWindowController::addTabData(const KavelViewDataPtr& tabData)
{
    // Has to be asked before the base class adds the tab: afterwards the label could find the new
    // tab itself and every addition would look like a duplicate.
    const bool duplicate = tabData && getTabViewItem(tabData->getLabel());
    KavelSkinController::addTabData(tabData);
    if (duplicate)
        holdOpenWhileSheetShows();
    loadButtonMatrix();
    scrollBottom();
}

void MetalWindowController::deleteTabData(const KavelViewDataPtr& tabData)
{
    // The base class changes the tab list first, since loadButtonMatrix reads the buttons from it.
    // updateTabOrder keeps the same order.
    KavelSkinController::deleteTabData(tabData);
    loadButtonMatrix();
}

void MetalWindowController::updateTabOrder(const KavelViewDataPtr& tabData, qint32 index)
{
    KavelSkinController::updateTabOrder(tabData, index);
    loadButtonMatrix();
}

// ---- sheets

void MetalWindowController::holdOpenWhileSheetShows()
{
    // The callback can outlive the controller, so it holds a guarded pointer and does nothing once
    // the controller is gone. While held is true, toggleWindow refuses to act, which blocks both a
    // click on the edge tab and autoclose.
    QPointer<MetalWindowController> self(this);
    MetalSheetHold::holdWhileShown(window(), [self](bool held) {
        if (self)
            self->setPanelOpen(held);
    });
}

void MetalWindowController::openTabDataPref(const KavelViewDataPtr& tabData)
{
    // Cancels a countdown that was already running before the sheet opens; after that the hold
    // keeps the panel in place. The two methods below work the same way.
    stopAutocloseTimer();
    KavelSkinController::openTabDataPref(tabData);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openItemDataPref(const KavelItemDataPtr& itemData)
{
    stopAutocloseTimer();
    KavelSkinController::openItemDataPref(itemData);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openSkinDataPref(QObject* sender)
{
    stopAutocloseTimer();
    KavelSkinController::openSkinDataPref(sender);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openAddTab()
{
    openAddTabWindow();
    holdOpenWhileSheetShows();
}

void MetalWindowController::addNewTabFromSheet()
{
    // The tab count before and after tells whether the sheet's request really added a tab. If it
    // did not, the buttons and the scroll position stay as they are.
    const int before = tabView() ? tabView()->numberOfTabViewItems() : 0;
    addNewTab();
    if (tabView() && tabView()->numberOfTabViewItems() != before) {
        loadButtonMatrix();
        scrollBottom();
    }
}

// m_panelOpen is a hold and not the state of the slide, which is m_open. Setting it moves nothing;
// it only makes toggleWindow return early.
void MetalWindowController::setPanelOpen(bool open)
{
    m_panelOpen = open;
}

// ---- geometry

QRectF MetalWindowController::panelFrame() const
{
    return m_slide ? m_slide->frame() : QRectF();
}

MetalPlacement::Screen MetalWindowController::panelScreen() const
{
    return MetalScreens::screenOfWindow(window());
}

// Called before panelFrame is read for a new placement, so that the calculation starts from the
// end of a running slide and not from a point halfway.
void MetalWindowController::finishSlide()
{
    if (m_slide)
        m_slide->finish();
}

void MetalWindowController::setPanelFrame(const QRectF& frame, bool animate)
{
    if (m_slide)
        m_slide->setFrame(frame, animate);
}

// The panel in Qt's window geometry, as opposed to the frame that the placement calculations use.
// Before the slide helper exists it comes from the window itself, and without a window it is
// empty.
QRect MetalWindowController::panelGeometry() const
{
    if (m_slide)
        return m_slide->geometry();
    return window() ? window()->geometry() : QRect();
}

void MetalWindowController::setPanelGeometry(const QRect& geometry)
{
    if (m_slide)
        m_slide->setGeometry(geometry);
}

QPropertyAnimation* MetalWindowController::slideAnimation() const
{
    return m_slide ? m_slide->animation() : nullptr;
}

// The step by which a resize drag grows the panel, decided separately for width and height. A
// preferred size of 48 by 0.5 gives 48 by 1, because a step below 1, infinite or not a number is
// replaced by 1. Without a selected tab's controller the step is 1 by 1.
QSizeF MetalWindowController::resizeIncrement() const
{
    QSizeF increment(1, 1);
    TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr;
    if (ViewController* controller = viewControllerOf(selected)) {
        const QSizeF preferred = controller->getPreferredResizeIncrement();
        if (std::isfinite(preferred.width()) && preferred.width() >= 1)
            increment.setWidth(preferred.width());
        if (std::isfinite(preferred.height()) && preferred.height() >= 1)
            increment.setHeight(preferred.height());
    }
    return increment;
}

// This accessor and those down to shownRows can be called before loadWindow: they give nullptr or
// 0 while the layout or the column does not exist.
MetalTabImageView* MetalWindowController::edgeTab(Tab tab) const
{
    return m_layout ? m_layout->edgeTab(tab) : nullptr;
}

MetalResizeImageView* MetalWindowController::resizeView(Corner corner) const
{
    return m_layout ? m_layout->resizeView(corner) : nullptr;
}

KavelTabButtonMatrix* MetalWindowController::buttonMatrix() const
{
    return m_column ? m_column->matrix() : nullptr;
}

QToolButton* MetalWindowController::scrollTopButton() const
{
    return m_column ? m_column->scrollTopButton() : nullptr;
}

QToolButton* MetalWindowController::scrollBottomButton() const
{
    return m_column ? m_column->scrollBottomButton() : nullptr;
}

int MetalWindowController::firstShownRow() const
{
    return m_column ? m_column->firstShownRow() : 0;
}

int MetalWindowController::shownRows() const
{
    return m_column ? m_column->shownRows() : 0;
}

// ---- layout

void MetalWindowController::layoutBox()
{
    if (m_layout)
        m_layout->layOut();
}

void MetalWindowController::loadResize()
{
    if (m_layout)
        m_layout->placeResizeCorner();
}

// Refits the panel when its edge changes. m_location must already hold the new location, and
// previous names the one whose strip the frame still includes; passing the wrong one would count a
// strip twice or leave one out.
void MetalWindowController::loadTabs(Location previous)
{
    if (!m_window)
        return;
    finishSlide();
    // At the top or bottom the tab lies flat, 72 wide and 20 high; otherwise it stands, 20 wide
    // and 72 high.
    const QSizeF tabSize = (m_location == Location::Top || m_location == Location::Bottom) ? QSizeF(72, 20)
                                                                                           : QSizeF(20, 72);
    // Without a layout the method returns before it touches the frame or the stored location.
    const auto layout = MetalPlacement::tabLayout(previous, m_location, panelFrame(), tabSize);
    if (!layout)
        return;
    setPanelFrame(layout->frame);
    storePreference(kLocation, MetalPlacement::toString(m_location));
    // Needed even though a resize also lays out the box: going from the left edge to the right can
    // leave the size unchanged, so no resize would come, yet the tab has to change sides.
    layoutBox();
}

// ---- sliding and autoclose

void MetalWindowController::toggleWindow()
{
    // A sheet is holding the panel. The countdown is dropped as well, so it cannot run out later
    // and shut the panel unexpectedly.
    if (m_panelOpen) {
        stopAutocloseTimer();
        return;
    }
    finishSlide();
    // A floating panel has no edge to slide into, so toggling it always ends in the open state.
    if (m_location == Location::Float) {
        m_open = true;
        m_slide->setShut(false);
        storePreference(kOpenStatus, QStringLiteral("YES"));
    } else if (MetalPlacement::isDocked(m_location)) {
        const bool opening = !m_open;
        const std::optional<QRectF> target = MetalPlacement::slideFrame(m_location, opening, panelFrame(), panelScreen());
        // Shut, the strip floats above other windows; open, the panel is an ordinary window.
        if (!opening)
            m_slide->setShut(true);
        if (target)
            setPanelFrame(*target, true);
        if (opening)
            m_slide->setShut(false);
        m_open = opening;
        storePreference(kOpenStatus, opening ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    stopAutocloseTimer();
}

void MetalWindowController::autoclose()
{
    // The test matters because toggleWindow works both ways: without it, a timeout on a shut panel
    // would open it.
    if (m_open)
        toggleWindow();
    stopAutocloseTimer();
}

void MetalWindowController::setAutocloseTimer()
{
    // Stopping first means that a repeated call starts the full interval again. A floating panel
    // never gets a countdown, since it cannot shut.
    stopAutocloseTimer();
    if (m_location != Location::Float)
        m_autocloseTimer->start(MetalPlacement::kAutocloseMilliseconds);
}

void MetalWindowController::stopAutocloseTimer()
{
    m_autocloseTimer->stop();
}

bool MetalWindowController::isAutocloseScheduled() const
{
    return m_autocloseTimer->isActive();
}

void MetalWindowController::notActive()
{
    setAutocloseTimer();
}

void MetalWindowController::windowDidBecomeKey()
{
    QWidget* panel = window();
    if (!panel)
        return;
    // The panel counts as lost only when it is off every screen, so one that shows on any of them
    // keeps its place. The check runs at activation, which also catches a monitor that was removed
    // while the panel was in the background.
    const QRectF frame = panelFrame();
    bool onAScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        MetalPlacement::Screen each{ScreenGeometry::screenFrame(screen), 0};
        if (!MetalPlacement::isOffScreen(frame, each))
            onAScreen = true;
    }
    if (!onAScreen)
        checkAndSetWindowLocation();
    setFileName();
    stopAutocloseTimer();
    // Ends the startup phase once; later activations skip this block.
    if (m_startupActivation) {
        m_startupActivation = false;
        m_startup = false;
        panel->update();
    }
}

// ---- moving and frame memory

void MetalWindowController::updateWindowLocation()
{
    finishSlide();
    const QRectF frame = panelFrame();
    // Noted for a shut panel too, before the return below.
    m_endMovePoint = frame.topLeft();
    // A shut strip dragged along its edge is not snapped, and neither its frame nor its location
    // is stored.
    if (!m_open)
        return;
    const MetalPlacement::Snap snapped = MetalPlacement::snap(frame, panelScreen(), m_location);
    // Only the origin moves to the edge. The size stays the same here, still with the old
    // location's strip; loadTabs below exchanges the strip if the location changed.
    if (MetalPlacement::isDocked(snapped.location))
        setPanelFrame(QRectF(snapped.origin, frame.size()));
    const Location old = m_location;
    // Set before loadTabs, which reads m_location as the new location and gets the old one as its
    // argument.
    m_location = snapped.location;
    storePreference(kLocation, MetalPlacement::toString(m_location));
    if (old != m_location) {
        loadTabs(old);
        loadResize();
        if (window())
            window()->update();
    }
    needToSave();
    // Comes after loadTabs so that the remembered frame includes the strip of the new location.
    // windowDidLoad relies on this when it restores a frame without adding a strip.
    rememberWindowLocation();
    stopAutocloseTimer();
}

void MetalWindowController::rememberWindowLocation()
{
    storePreference(kLocationDictionary, MetalPlacement::rememberedFrame(panelFrame()));
}

// Restores the remembered frame if it is still visible. Otherwise the panel is centred and made
// floating, and that new state is stored, so the next start does not repeat the search for a lost
// place.
void MetalWindowController::checkAndSetWindowLocation()
{
    QWidget* panel = window();
    if (!panel)
        return;
    const QVariantMap prefs = skinPreferences();
    // None yet: the window build centres a new panel.
    if (!prefs.contains(kLocationDictionary))
        return;
    const QList<MetalPlacement::Screen> screens = MetalScreens::all();
    const std::optional<QRectF> stored = MetalPlacement::storedFrame(prefs.value(kLocationDictionary).toMap());
    // An index of -1 means there is no usable stored frame or no screen for it. A valid index
    // alone is not enough, because the screen found may merely be the nearest one, so the next
    // line also tests that the frame is visible there.
    const int index = stored ? MetalPlacement::screenForFrame(*stored, screens) : -1;
    if (stored && index >= 0 && !MetalPlacement::isOffScreen(*stored, screens.at(index))) {
        setPanelFrame(*stored);
        return;
    }
    // Incomplete, or off every screen (a monitor unplugged): centred on the nearest screen.
    const MetalPlacement::Screen target = index >= 0 ? screens.at(index) : panelScreen();
    // A stored size survives even when its position is useless. Without one, the present size is
    // used, raised to kMinimumSize in each direction where it is smaller.
    const QSizeF size = stored ? stored->size()
                               : QSizeF(qMax(panelFrame().width(), MetalPlacement::kMinimumSize),
                                        qMax(panelFrame().height(), MetalPlacement::kMinimumSize));
    setPanelFrame(MetalPlacement::centred(size, target));
    rememberWindowLocation();
    // The centred frame has no strip: it floats.
    m_location = Location::Float;
    storePreference(kLocation, MetalPlacement::toString(m_location));
    loadResize();
    loadTabs(Location::Float);
    needToSave();
}

void MetalWindowController::windowResize()
{
    // Whatever sized it, a docked panel keeps to its edge.
    if (m_built && MetalPlacement::isDocked(m_location)) {
        if (const std::optional<QRectF> pinned = MetalPlacement::slideFrame(m_location, m_open, panelFrame(), panelScreen()))
            setPanelFrame(*pinned);
    }
    layoutBox();
    // The views were built for the old size. All are marked, but only the selected one is rebuilt
    // now; the others follow in switchViews.
    setAllToRedraw();
    rebuildSelectedView();
    needToSave();
    rememberWindowLocation();
    stopAutocloseTimer();
}

// ---- tab buttons

void MetalWindowController::loadButtonMatrix()
{
    if (m_column && tabView())
        m_column->load(tabView()->tabViewItems(), tabView()->selectedTabViewItem());
}

void MetalWindowController::setScrollButtons()
{
    if (m_column)
        m_column->setScrollButtons();
}

void MetalWindowController::scrollTop()
{
    if (m_column)
        m_column->scrollTop();
}

void MetalWindowController::scrollBottom()
{
    if (m_column)
        m_column->scrollBottom();
}

void MetalWindowController::switchViews(ButtonCell* cell)
{
    // A transparent cell stands for no tab to switch to, so a click on it is ignored.
    if (!cell || cell->isTransparent() || !tabView())
        return;
    TabViewItem* item = m_column->matrix()->tabItemOf(cell);
    if (!item)
        return;
    // An outdated view is rebuilt before the tab is selected, so the tab appears with a view that
    // fits the present content area.
    if (needToRedraw(item)) {
        if (ViewController* controller = viewControllerOf(item)) {
            item->setView(controller->getView(tabContentRect()));
            setToRedraw(item, false);
        }
    }
    m_column->highlight(cell);
    tabView()->selectTabViewItem(item);
}

void MetalWindowController::setDocument(DocumentBase* document)
{
    // Done before the base class replaces the document, while document() still returns the
    // previous one. Otherwise a save of the old document could go on changing this panel's title.
    if (DocumentBase* previous = this->document())
        disconnect(previous, &DocumentBase::fileNameChanged, this, &MetalWindowController::setFileName);
    KavelSkinController::setDocument(document);
    // The panel's own title follows a Save As at once, not at the next activation.
    if (document)
        connect(document, &DocumentBase::fileNameChanged, this, &MetalWindowController::setFileName,
                Qt::UniqueConnection);
    // Also runs when the document is null, which sets the title back to Untitled.
    setFileName();
}

// The title is the file name up to the first .kldock: for /home/docs/Work.kldock the name is
// Work.kldock, the suffix is found at 4, and the title becomes Work. No document, an unsaved one
// or a name without the suffix shows Untitled.
void MetalWindowController::setFileName()
{
    if (!m_titleTF)
        return;
    const QString path = document() ? document()->fileName() : QString();
    const QString name = QFileInfo(path).fileName();
    const qsizetype end = name.indexOf(QLatin1String(".kldock"));
    if (end < 0) {
        m_titleTF->setText(localized(QStringLiteral("Untitled")));
        return;
    }
    const QString title = name.left(end);
    if (title != m_titleTF->text())
        m_titleTF->setText(title);
}

// ---- sheets of the metal skins

std::unique_ptr<KavelItemPrefsController> MetalWindowController::makeItemPrefsController(QObject* viewController,
                                                                                        const KavelViewDataPtr& viewData)
{
    // The interface name is built from the skin's name, so variants share this controller class
    // but each has its own sheet: a skin named Foo uses FooItemPrefs here and FooViewPrefs for
    // tabs.
    return std::make_unique<NocturneItemPrefsController>(this, viewController, viewData,
                                                         m_variant.skinName + QStringLiteral("ItemPrefs"));
}

std::unique_ptr<KavelTabPrefsController> MetalWindowController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<NocturneTabPrefsController>(this, viewController,
                                                        m_variant.skinName + QStringLiteral("ViewPrefs"));
}

// Unlike the two sheets above, this one takes its interface name whole from the variant, so it
// need not follow the skin's name.
std::unique_ptr<KavelSkinPrefsController> MetalWindowController::makeSkinPrefsController()
{
    return std::make_unique<NocturnePrefsController>(this, m_variant.skinPrefsInterface);
}
