/*
 * Runs a narrow column of tab buttons with a drawer that slides out of it. toggleDrawer opens,
 * closes or switches the drawer; at a screen edge a switch stores the new tab with
 * setOpenClosedItem and closes, and drawerDidClose reopens through openClosedItem. Sheets store
 * the tab in the same fields, but there sheetDidEnd does the reopening. The column's place is kept
 * as the "location" preference, which applyLocation turns into the drawer's edge. m_startup and
 * m_moving keep the controller's own placing of the window from being treated as a move by the
 * user.
 */
#include "KLDrawerWindowController.h"

#include "KLDrawerPrefsControllers.h"
#include "KavelAddTabSheet.h"
#include "KLDrawerViews.h"
#include "KavelInfoButtonView.h"
#include "KavelSkinWindow.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "TabView.h"
#include "ViewController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DrawerGeometry;
using Location = Column::Location;

namespace {

// What the window manager's border adds to the column's width.
double borderWidth(const QRectF& frame)
{
    // A frame 89 wide gives 4; one of 85 or less gives 0, never a negative width.
    return std::max(0.0, frame.width() - KLDrawerWindowController::kWidth);
}

const QString kLocation = QStringLiteral("location");
const QString kStayOpen = QStringLiteral("stayOpen");
const QString kBackground = QStringLiteral("background");
constexpr int kControlsHeight = 30;

QSizeF screenSize()
{
    return ScreenGeometry::mainScreenFrame().size();
}

} // namespace

KLDrawerWindowController::KLDrawerWindowController() : KLDrawerSkinController(kSkinName)
{
}

KLDrawerWindowController::~KLDrawerWindowController() = default;

void KLDrawerWindowController::loadWindow()
{
    auto* column = new KavelSkinWindow;
    column->setObjectName(kSkinName);
    column->offerNoMaximise();
    column->resize(kWidth, 300);
    setWindow(column);

    // The column behind everything keeps a tab button let go on it.
    m_backgroundBox = new BackgroundBox(column);
    m_backgroundBox->setObjectName(QStringLiteral("BackgroundBox"));
    m_backgroundView = new QScrollArea(m_backgroundBox);
    m_backgroundView->setObjectName(QStringLiteral("BackgroundView"));
    m_backgroundView->setFrameShape(QFrame::NoFrame);
    m_backgroundView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the buttons, which scroll themselves into sight: a stop on the view shows nothing.
    m_backgroundView->setFocusPolicy(Qt::NoFocus);
    auto* document = new QWidget;
    auto* matrix = new KLDrawerMatrix(this, document);
    matrix->setObjectName(QStringLiteral("TabButtons"));
    matrix->setSkinWindow(column);
    matrix->setAcceptDrops(true);
    // The cells are 75 wide and the matrix starts at x = 5, which leaves 5 points free on each
    // side of the 85-point column.
    matrix->setCellSize(QSizeF(kWidth - 10, 30));
    matrix->setIntercellSpacing(QSizeF(0, 5));
    matrix->move(5, 5);
    m_backgroundView->setWidget(document);
    // The document follows the width of the view, while fitWindowToButtons sets its minimum
    // height; the view scrolls when the buttons need more than is visible.
    m_backgroundView->setWidgetResizable(true);
    setButtonMatrix(matrix);

    auto* controls = new QWidget(m_backgroundBox);
    controls->setObjectName(QStringLiteral("DisplayBox"));
    QToolButton* menus = makeMenuButton(controls);
    auto* add = new QToolButton(controls);
    add->setObjectName(QStringLiteral("AddTabButton"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(localized(QStringLiteral("Add a tab")));
    connect(add, &QToolButton::clicked, this, [this]() {
        closeDrawer();
        openAddTabWindow();
    });
    m_infoButtonView = makeInfoButtonView(controls, QStringLiteral("info"));
    auto* controlsLayout = new QHBoxLayout(controls);
    // Three controls in a column 85 points wide: the small ones keep to their symbol.
    controlsLayout->setContentsMargins(2, 2, 2, 2);
    controlsLayout->setSpacing(2);
    menus->setFixedWidth(20);
    add->setFixedWidth(20);
    controlsLayout->addWidget(menus);
    controlsLayout->addWidget(add);
    controlsLayout->addWidget(m_infoButtonView);
    auto* boxLayout = new QVBoxLayout(m_backgroundBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    boxLayout->addWidget(m_backgroundView, 1);
    boxLayout->addWidget(controls);
    controls->setFixedHeight(kControlsHeight);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backgroundBox);

    makeDrawer(column, Drawer::Edge::Right);

    // The order in the first callback matters: the new tab must exist before loadButtonMatrix
    // reloads the buttons, and fitWindowToButtons sizes the window by the number of filled cells.
    const KavelAddTabSheet sheet = KavelAddTabSheet::create(
        column,
        [this]() {
            addNewTab();
            loadButtonMatrix();
            fitWindowToButtons();
        },
        [this]() { cancelAddTabWindow(); });
    setAddTabWindow(sheet.sheet, sheet.labelField);

    connect(column, &KavelSkinWindow::resized, this, [this]() { windowResize(); });
    // Moves during loading or under m_moving are skipped. Without the test, the setFrameOrigin
    // call in updateWindowLocation could lead back into updateWindowLocation, and merely loading
    // the dock would mark it for saving.
    connect(column, &KavelSkinWindow::moved, this, [this]() {
        if (m_startup || m_moving)
            return;
        updateWindowLocation();
        needToSave();
        setAllToRedraw();
    });
}

QWidget* KLDrawerWindowController::matrixBackgroundView() const
{
    return m_backgroundView ? m_backgroundView->widget() : nullptr;
}

Location KLDrawerWindowController::getLocation() const
{
    // Parsed from the preference at each call, so there is no second copy of the location to keep
    // in step.
    return Column::locationFromString(preference(kLocation).toString());
}

void KLDrawerWindowController::applyLocation(Location location)
{
    if (!drawer())
        return;
    const bool right = location == Location::Right || location == Location::FloatRight;
    drawer()->setPreferredEdge(right ? Drawer::Edge::Right : Drawer::Edge::Left);
}

// Places the empty column first, then builds the tabs, selects one, loads the buttons and fits the
// height to them. m_startup stays set throughout, so windowResize does not close the drawer or ask
// for a save because of these steps.
void KLDrawerWindowController::windowDidLoad()
{
    m_startup = true;
    noteLoadDate();
    m_currentScreenSize = screenSize();
    QWidget* column = window();
    tabView()->setAllowsTruncatedLabels(true);
    tabView()->setAcceptDrops(true);
    tabView()->setFont(m_windowData->getTabViewLabelFont().value_or(tabView()->font()));
    applyTooltip();
    applyFrameName();
    column->setWindowTitle(QString());

    const std::optional<QVariantMap> prefs = m_windowData->getSkinPrefsData(kSkinName);
    const QRectF frame = ScreenGeometry::frame(column);
    m_moving = true;
    if (prefs) {
        const Location location = Column::locationFromString(prefs->value(kLocation).toString());
        // On a screen 1920 wide, a frame of 85 goes to x = 1835 so that its right side meets the
        // edge. Left uses x = 0, and a floating column keeps the position it has; the height on
        // screen is unchanged in each case.
        if (location == Location::Right)
            ScreenGeometry::setFrameOrigin(column, {m_currentScreenSize.width() - frame.width(), frame.y()});
        else if (location == Location::Left)
            ScreenGeometry::setFrameOrigin(column, {0, frame.y()});
        applyLocation(location);
        m_autoclose = prefs->value(kStayOpen).toString() != QLatin1String("YES");
        setButtonMatrixBackground(backgroundFromPreference(prefs->value(kBackground)));
    } else {
        ScreenGeometry::setFrameOrigin(column, {m_currentScreenSize.width() - frame.width(), frame.y()});
        applyLocation(Location::Right);
        // A dock without values for this skin gets a full set at once, matching the place, closing
        // and colour applied here, and is marked for saving so that the next load takes the other
        // branch.
        m_windowData->addSkinPrefsData(kSkinName, {{kLocation, QStringLiteral("Right")},
                                                   {kStayOpen, QStringLiteral("NO")},
                                                   {kBackground, QColor(Qt::white)}});
        m_autoclose = true;
        setButtonMatrixBackground(QColor(Qt::white));
        needToSave();
    }
    m_moving = false;
    column->resize(kWidth, column->height());
    setWindowLevel(WindowLevel::Floating);

    buildTabs();
    setAllToRedraw();
    // The stored index needs the tabs that buildTabs has just made.
    selectTabAtStoredIndex(m_windowData->getCurrentView());
    loadButtonMatrix();
    fitWindowToButtons();
    saveIfEdited();
    m_startup = false;
}

QSize KLDrawerWindowController::getWindowSize() const
{
    return Column::windowSize(opaqueCellCount()).toSize();
}

// Grows the column when the buttons need more height but never shrinks it: with a minimum of 340,
// a column 300 high becomes 340, while one 400 high stays as it is.
void KLDrawerWindowController::fitWindowToButtons()
{
    QWidget* column = window();
    const QSize minimum = getWindowSize();
    column->setMinimumSize(kWidth, minimum.height());
    if (column->height() < minimum.height()) {
        // The top-left corner stays where it is.
        const QPoint topLeft = column->pos();
        column->resize(kWidth, minimum.height());
        column->move(topLeft);
    }
    // The extra 10 points are the 5 above the matrix, where loadWindow placed it, and 5 below.
    if (ButtonMatrix* matrix = buttonMatrix())
        matrix->parentWidget()->setMinimumHeight(matrix->height() + 10);
}

// With the drawer open, the button of the tab on show closes it and another button switches tabs;
// with it closed, the button selects its tab and opens it. A cell without a tab does nothing.
void KLDrawerWindowController::toggleDrawer(ButtonCell* cell)
{
    TabViewItem* item = tabItemOf(cell);
    if (!item || !drawer())
        return;
    const bool floating = Column::isFloating(getLocation());
    if (drawer()->isOpen()) {
        // Both the tab view and the selected button must agree on the tab; if they differ, the
        // click counts as a switch and brings them together.
        if (tabView()->selectedTabViewItem() == item && selectedButtonItem() == item) {
            closeDrawer();
            return;
        }
        if (!viewControllerOf(item))
            return;
        setSelectedButton(cell);
        if (floating) {
            tabView()->selectTabViewItem(item);
            applyDrawerSize(item);
            rebuildViewForDrawer(item);
        } else {
            // At a screen edge the drawer closes first and opens again on the new tab.
            setOpenClosedItem(item, true);
            closeDrawer();
        }
        return;
    }
    tabView()->selectTabViewItem(item);
    if (!viewControllerOf(item))
        return;
    // The button is selected before openDrawer, which sizes the drawer for the tab of the selected
    // button.
    setSelectedButton(cell);
    applyDrawerSize(item);
    rebuildViewIfMarked(item);
    openDrawer();
}

// The height follows the drawer's content while it is open and the column's window while it is
// closed. A null tab counts as one with no items.
DrawerFit KLDrawerWindowController::getDrawerSize(const KavelViewDataPtr& tab) const
{
    const QRectF frame = ScreenGeometry::frame(window());
    const int items = tab ? int(tab->getItemData().size()) : 0;
    const double height = drawer() && drawer()->isOpen() ? drawer()->contentView()->height() : window()->height();
    return Column::drawerSize(buttonSizeFor(tab), windowSpacing(), items, getLocation(), screenSize().width(),
                              frame.x(), height);
}

void KLDrawerWindowController::applyDrawerSize(TabViewItem* item)
{
    const DrawerFit fit = getDrawerSize(dataOf(item));
    drawer()->setContentSize(fit.size.toSize());
}

void KLDrawerWindowController::openDrawer()
{
    if (!drawer())
        return;
    const Location location = getLocation();
    if (TabViewItem* item = selectedButtonItem())
        applyDrawerSize(item);
    // A floating column names the edge at each opening; a docked one relies on the preferred edge
    // that applyLocation set earlier.
    if (Column::isFloating(location))
        drawer()->openOnEdge(location == Location::FloatRight ? Drawer::Edge::Right : Drawer::Edge::Left);
    else
        drawer()->open();
}

void KLDrawerWindowController::drawerDidOpen()
{
    TabViewItem* item = selectedButtonItem();
    if (!item)
        return;
    // Sized once more because getDrawerSize now reads the height of the open drawer, where
    // openDrawer had used the height of the column.
    if (Column::isFloating(getLocation()))
        applyDrawerSize(item);
    rebuildViewForDrawer(item);
}

void KLDrawerWindowController::drawerDidClose()
{
    // Delivered from the event loop: reopening here is no re-entrant open inside close().
    if (m_openAfterDrawerClose)
        openClosedItem();
    else
        unhighlightAll();
}

// Holds one request at a time, a later call replacing the earlier one; a null item clears the need
// to open.
void KLDrawerWindowController::setOpenClosedItem(TabViewItem* item, bool afterClose)
{
    m_tabItemToOpen = item;
    m_openAfterDrawerClose = afterClose;
    m_needToOpenDrawer = item != nullptr;
}

void KLDrawerWindowController::openClosedItem()
{
    if (!m_needToOpenDrawer)
        return;
    // The QPointer turns null if the tab is destroyed in the meantime, and then nothing is opened.
    TabViewItem* item = m_tabItemToOpen;
    if (item && viewControllerOf(item)) {
        tabView()->selectTabViewItem(item);
        setSelectedButton(cellOfItem(item));
        applyDrawerSize(item);
        rebuildViewIfMarked(item);
        if (!drawer()->isOpen())
            openDrawer();
    }
    // Cleared even when the tab could not be shown, so that a later close or sheet end does not
    // act on an old request.
    m_tabItemToOpen = nullptr;
    m_needToOpenDrawer = false;
    m_openAfterDrawerClose = false;
}

void KLDrawerWindowController::updateWindowLocation()
{
    // A move seen while the screen has another size than remembered is not taken as a choice of
    // place, so the stored location survives until resetWindowLocation has placed the column and
    // remembered the new size.
    if (screenSize() != m_currentScreenSize)
        return;
    QWidget* column = window();
    const QRectF frame = ScreenGeometry::frame(column);
    const Column::Snap snap = Column::afterMove(frame.x(), m_currentScreenSize.width(), getLocation());
    // If the snap gives x = 1835 on a screen 1920 wide and the frame measures 89, the border of 4
    // is taken off: x becomes 1831, and 1831 + 89 ends at 1920. At the left edge the value is used
    // as it is.
    if (snap.x) {
        // A window manager's border widens the frame: the column still ends at the screen's edge.
        const double x = snap.location == Location::Right ? *snap.x - borderWidth(frame) : *snap.x;
        if (x != frame.x()) {
            m_moving = true;
            ScreenGeometry::setFrameOrigin(column, {x, frame.y()});
            m_moving = false;
        }
    }
    applyLocation(snap.location);
    // Stored last, because afterMove above needs the location from before the move.
    setPreference(kLocation, Column::toString(snap.location));
}

void KLDrawerWindowController::resetWindowLocation()
{
    const Location location = getLocation();
    // Remembered before the column is placed, so updateWindowLocation accepts the moves that
    // follow on the new screen.
    m_currentScreenSize = screenSize();
    if (const std::optional<double> x = Column::afterScreenChange(location, m_currentScreenSize.width())) {
        QWidget* column = window();
        const QRectF frame = ScreenGeometry::frame(column);
        m_moving = true;
        ScreenGeometry::setFrameOrigin(column, {location == Location::Right ? *x - borderWidth(frame) : *x, frame.y()});
        m_moving = false;
    } else {
        // A floating column is kept on the smaller screen as any dock is.
        m_moving = true;
        KLDrawerSkinController::resetWindowLocation();
        m_moving = false;
    }
    applyLocation(location);
    setAllToRedraw();
}

void KLDrawerWindowController::windowResize()
{
    if (m_startup)
        return;
    // The drawer was sized from the old column height, so it closes and is measured afresh at the
    // next opening.
    closeDrawer();
    window()->setMinimumSize(kWidth, getWindowSize().height());
    setAllToRedraw();
    needToSave();
}

void KLDrawerWindowController::resignMain()
{
    if (m_autoclose)
        closeDrawer();
}

void KLDrawerWindowController::updateTabOrder(const KavelViewDataPtr& tabData, qint32 index)
{
    KLDrawerSkinController::updateTabOrder(tabData, index);
    // Only a floating drawer may still be open here, since KLDrawerMatrix closes a docked one
    // before a drop changes the order. The tab is looked up by label because the caller may pass a
    // copy of its data, as the drop does.
    if (Column::isFloating(getLocation()))
        if (TabViewItem* item = tabData ? getTabViewItem(tabData->getLabel()) : nullptr) {
            if (drawer()->isOpen())
                applyDrawerSize(item);
            rebuildViewIfMarked(item);
        }
    loadButtonMatrix();
}

// The argument is not used: the values come from the skin's preferences, so callers must store
// them with setPreference before calling this.
void KLDrawerWindowController::updateSkinData(const KavelSkinDataPtr&)
{
    const QVariantMap prefs = skinPrefs();
    m_autoclose = prefs.value(kStayOpen).toString() != QLatin1String("YES");
    setButtonMatrixBackground(backgroundFromPreference(prefs.value(kBackground)));
    applyLocation(getLocation());
    setAllToRedraw();
}

void KLDrawerWindowController::sheetWillOpen(bool closingDrawer)
{
    // The tab has to be stored before closeDrawer, while the drawer still reports that it is open.
    // Passing false keeps drawerDidClose from opening the drawer again underneath the sheet.
    if (TabViewItem* item = selectedButtonItem(); item && drawer()->isOpen())
        setOpenClosedItem(item, false);
    if (closingDrawer)
        closeDrawer();
    setWindowLevel(WindowLevel::Normal);
}

void KLDrawerWindowController::sheetDidEnd(int)
{
    // Undoes the normal level that sheetWillOpen set, whatever the sheet's return code.
    setWindowLevel(WindowLevel::Floating);
    // From the event loop: the sheet's OK finishes its changes before the drawer opens again.
    QPointer<KLDrawerWindowController> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self)
            self->openClosedItem();
    });
}

std::unique_ptr<KavelItemPrefsController>
KLDrawerWindowController::makeItemPrefsController(QObject* viewController, const KavelViewDataPtr& viewData)
{
    return std::make_unique<KLDrawerItemPrefsController>(this, viewController, viewData);
}

std::unique_ptr<KavelTabPrefsController> KLDrawerWindowController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<KLDrawerTabPrefsController>(this, viewController);
}

std::unique_ptr<KavelSkinPrefsController> KLDrawerWindowController::makeSkinPrefsController()
{
    return std::make_unique<KLDrawerSkinPrefsController>(this);
}
