/*
 * Runs a bar at the left or right screen edge that holds a scrolling row of tab buttons and a
 * drawer. loadWindow builds the widgets; windowDidLoad then restores the state from the skin
 * preferences and makes the tabs, with m_startup holding off the resize and move handlers
 * meanwhile. Strip does the sums for placing, sliding, scrolling and dragging, and this code
 * applies the results to the window and its boxes. The handle turns a click into openClose and a
 * drag into handleDragged. The members for edge, direction and open state mirror the preferences,
 * and updateSkinData reads them back.
 */
#include "KLMiniDockWindowController.h"

#include "DragPasteboard.h"

#include "KLMiniDockMatrix.h"
#include "KavelAddTabSheet.h"
#include "KLMiniDockPrefsControllers.h"
#include "KavelInfoButtonView.h"
#include "KavelSkinWindow.h"
#include "NotificationCenter.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "TabView.h"
#include "ViewController.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <QPainter>
#include <QToolButton>

using namespace DrawerGeometry;

namespace {

// The settings sheets write several of these with the same literal strings, so a key renamed only
// here would no longer find their values.
const QString kLocation = QStringLiteral("location");
const QString kDirection = QStringLiteral("drawerDirection");
const QString kOpenStatus = QStringLiteral("openStatus");
const QString kStayOpen = QStringLiteral("stayOpen");
const QString kWindowWidth = QStringLiteral("windowWidth");
const QString kBackground = QStringLiteral("background");

// A cell and its gap make one scroll step: 80 + 2 = 82.
constexpr int kCellWidth = 80;
constexpr int kCellHeight = 20;
constexpr int kCellGap = 2;

// Always the main screen's width, whichever screen the strip is on.
double screenWidth()
{
    return ScreenGeometry::mainScreenFrame().width();
}

double screenHeight()
{
    return ScreenGeometry::mainScreenFrame().height();
}

// A box's place in a window 30 points high, from its bottom-left origin.
QRect boxRect(const QPointF& origin, int width, int height)
{
    // Widgets count y downwards from the top, so the origin is flipped: a box 22 high at y 2 in a
    // window of 30 gets the top 30 - 2 - 22 = 6.
    return QRect(int(origin.x()), int(Strip::kHeight - origin.y() - height), width, height);
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

KLMiniDockWindowController::KLMiniDockWindowController() : KLDrawerSkinController(kSkinName)
{
    // One run per start: the strip slides shut once and the timer does not repeat.
    m_autocloseTimer.setSingleShot(true);
    connect(&m_autocloseTimer, &QTimer::timeout, this, &KLMiniDockWindowController::autoclose);
}

KLMiniDockWindowController::~KLMiniDockWindowController()
{
    // Without this the notification centre could still call a controller that is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KLMiniDockWindowController::loadWindow()
{
    auto* strip = new KavelSkinWindow;
    strip->setObjectName(kSkinName);
    // No title bar: the strip is a bar at the screen's edge.
    strip->setWindowFlag(Qt::FramelessWindowHint, true);
    strip->resize(int(Strip::kDefaultWidth), int(Strip::kHeight));
    setWindow(strip);

    m_backgroundView = new QWidget(strip);
    m_backgroundView->setObjectName(QStringLiteral("BackgroundView"));
    m_closeBox = new QWidget(strip);
    auto* close = toolButton(m_closeBox, QStringLiteral("×"), localized(QStringLiteral("Close")));
    close->setGeometry(0, 0, 12, 22);
    connect(close, &QToolButton::clicked, this, [this]() {
        if (window())
            window()->close(); // the document asks about unsaved changes
    });
    m_controlBox = new QWidget(strip);
    m_menuButton = makeMenuButton(m_controlBox);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setGeometry(0, 0, 20, 22);
    auto* add = toolButton(m_controlBox, QStringLiteral("+"), localized(QStringLiteral("Add a tab")));
    add->setObjectName(QStringLiteral("AddTabButton"));
    add->setGeometry(20, 0, 20, 22);
    connect(add, &QToolButton::clicked, this, [this]() {
        // The drawer goes first, then the panel is marked open so that openClose cannot slide the
        // strip away under the sheet.
        closeDrawer();
        setPanelOpen(true);
        openAddTabWindow();
    });
    m_infoButtonView = makeInfoButtonView(m_controlBox, QStringLiteral("i"));
    qobject_cast<QToolButton*>(m_infoButtonView->infoButton())->setAutoRaise(true);
    m_infoButtonView->setGeometry(40, 0, 20, 22);

    m_buttonBox = new QWidget(strip);
    m_scrollLt = toolButton(m_buttonBox, QStringLiteral("‹"), QString());
    connect(m_scrollLt, &QToolButton::clicked, this, &KLMiniDockWindowController::scrollLt);
    m_matrixBox = new QWidget(m_buttonBox);
    m_matrixBox->setObjectName(QStringLiteral("MatrixBox"));
    // The row is a child of the matrix box, which clips it. Scrolling moves the whole row inside
    // the box, so the row's x is 0 at its start and negative once scrolled.
    auto* matrix = new KLMiniDockMatrix(this, m_matrixBox);
    matrix->setObjectName(QStringLiteral("TabButtons"));
    matrix->setSkinWindow(strip);
    matrix->setCellSize(QSizeF(kCellWidth, kCellHeight));
    matrix->setIntercellSpacing(QSizeF(kCellGap, 0));
    m_scrollRt = toolButton(m_buttonBox, QStringLiteral("›"), QString());
    connect(m_scrollRt, &QToolButton::clicked, this, &KLMiniDockWindowController::scrollRt);
    setButtonMatrix(matrix);
    // Moving the focus along the row brings a button into view when it lies outside the box.
    connect(matrix, &ButtonMatrix::focusMoved, this, &KLMiniDockWindowController::showButton);
    m_handle = new MiniDockHandle(strip, this);

    makeDrawer(strip, Drawer::Edge::Bottom);

    const KavelAddTabSheet sheet = KavelAddTabSheet::create(
        strip,
        [this]() {
            addNewTab();
            loadButtonMatrix();
            // A sheet that is still visible has not finished, so the panel stays held open for it.
            if (!addTabWindow()->isVisible())
                setPanelOpen(false);
        },
        [this]() {
            cancelAddTabWindow();
            setPanelOpen(false);
        });
    setAddTabWindow(sheet.sheet, sheet.labelField);

    // Sizes set while the window is being restored arrive here too; windowResize ignores them
    // while m_startup is set.
    connect(strip, &KavelSkinWindow::resized, this, [this]() { windowResize(); });
    connect(strip, &KavelSkinWindow::moved, this, [this]() {
        // A strip that moves leaves its drawer behind.
        if (!m_startup)
            closeDrawer();
    });
    connect(strip, &KavelSkinWindow::becameKey, this, [this]() {
        // A strip that is not showing yet is put at its edge, halfway up the screen.
        if (window() && !window()->isVisible())
            checkAndSetWindowLocation();
        // The user is back in the dock, so a pending slide is called off.
        cancelAutocloseTimer();
    });
}

void KLMiniDockWindowController::windowDidLoad()
{
    // Stays set until the last line, so that the sizing and placing below neither store a width
    // nor close the drawer through the window's signals.
    m_startup = true;
    noteLoadDate();
    QWidget* strip = window();
    if (document())
        strip->setWindowTitle(document()->displayName());
    tabView()->setAllowsTruncatedLabels(true);
    tabView()->setAcceptDrops(true);
    tabView()->setFont(m_windowData->getTabViewLabelFont().value_or(tabView()->font()));
    applyTooltip();
    QPalette palette = strip->palette();
    if (m_windowData->getWindowColor().isValid())
        palette.setColor(QPalette::Window, m_windowData->getWindowColor());
    strip->setPalette(palette);
    applyFrameName();

    // No preferences for this skin means a new dock: the other branch places it with defaults and
    // stores them.
    const std::optional<QVariantMap> prefs = m_windowData->getSkinPrefsData(kSkinName);
    QRectF frame = ScreenGeometry::frame(strip);
    if (prefs) {
        const QVariant stored = prefs->value(kWindowWidth);
        // A missing width is passed on as nullopt and not as 0, which leaves the choice to
        // Strip::width.
        const double width = Strip::width(stored.isValid() ? std::optional<double>(stored.toDouble()) : std::nullopt);
        strip->resize(int(width), int(Strip::kHeight));
        m_locationPreference = prefs->value(kLocation).toString() == QLatin1String("Left") ? QStringLiteral("Left")
                                                                                          : QStringLiteral("Right");
        m_openUp = prefs->value(kDirection).toString() != QLatin1String("Down");
        m_autoclose = prefs->value(kStayOpen).toString() != QLatin1String("YES");
        // openClose flips m_open, so the strip must first count as open and stand at its open
        // place; the call below then slides it shut.
        m_open = true;
        placeAtEdge();
        setButtonMatrixBackground(backgroundFromPreference(prefs->value(kBackground)));
        // Any status but "Open" shuts the strip, a missing one included.
        if (prefs->value(kOpenStatus).toString() != QLatin1String("Open"))
            openClose(); // slides the strip shut
    } else {
        strip->resize(strip->width(), int(Strip::kHeight));
        frame = ScreenGeometry::frame(strip);
        m_locationPreference = QStringLiteral("Right");
        m_openUp = false;
        m_autoclose = true;
        m_open = true;
        // These must agree with the members set above: "NO" to staying open goes with m_autoclose
        // being true.
        m_windowData->addSkinPrefsData(kSkinName, {{kLocation, QStringLiteral("Right")},
                                                   {kDirection, QStringLiteral("Down")},
                                                   {kOpenStatus, QStringLiteral("Open")},
                                                   {kStayOpen, QStringLiteral("NO")},
                                                   {kWindowWidth, double(strip->width())},
                                                   {kBackground, QColor(Qt::white)}});
        placeAtEdge();
        setButtonMatrixBackground(QColor(Qt::white));
        needToSave();
    }
    // Needs m_openUp, so it follows both branches.
    applyEdge();
    setWindowLevel(WindowLevel::Floating);

    QList<KavelViewDataPtr>& tabs = tabObjects();
    // A dock without tabs starts with four empty ones, ordered 0 to 3, that take the dock's own
    // button size and spacing.
    if (tabs.isEmpty()) {
        int order = 0;
        for (const QString& label : {QStringLiteral("Apps"), QStringLiteral("Docs"), QStringLiteral("Project 1"),
                                     QStringLiteral("Project 2")}) {
            KavelViewDataPtr tab = KavelViewData::create();
            tab->setLabel(label);
            tab->setType(QStringLiteral("Flinger"));
            tab->setNotes(QString());
            tab->setColorPath(QString());
            tab->setOrder(order++);
            tab->setItemData({});
            tab->setButtonSizeName(m_windowData->getButtonSizeName());
            tab->setSpacing(m_windowData->getSpacing());
            createTab(tab, true);
        }
    } else {
        buildTabs();
    }
    setAllToRedraw();
    selectTabAtStoredIndex(m_windowData->getCurrentView());
    loadButtonMatrix();
    closeDrawer();
    saveIfEdited();
    // From here on a resize stores the width and a move closes the drawer.
    m_startup = false;
}

// Puts the strip at its open place without touching m_open, so callers set that to true
// themselves. Only x changes: a strip 500 wide on a screen of 1440 goes to 0 or 940. The boxes are
// laid out for the same side.
void KLMiniDockWindowController::placeAtEdge()
{
    QWidget* strip = window();
    const QRectF frame = ScreenGeometry::frame(strip);
    if (m_locationPreference == QLatin1String("Left")) {
        ScreenGeometry::setFrameOrigin(strip, {0, frame.y()});
        loadLeft();
    } else {
        ScreenGeometry::setFrameOrigin(strip, {screenWidth() - frame.width(), frame.y()});
        loadRight();
    }
}

// Sets only where the drawer would open next; it neither opens nor closes it.
void KLMiniDockWindowController::applyEdge()
{
    if (drawer())
        drawer()->setPreferredEdge(m_openUp ? Drawer::Edge::Top : Drawer::Edge::Bottom);
}

void KLMiniDockWindowController::layoutStrip(bool left)
{
    QWidget* strip = window();
    const int W = strip->width();
    const Strip::Boxes boxes = Strip::layout(left, W);
    // Reaches 5 beyond the strip on every side, so its own border stays out of sight, and is
    // lowered so that it does not cover the boxes.
    m_backgroundView->setGeometry(-5, -5, W + 10, int(Strip::kHeight) + 10);
    m_backgroundView->lower();
    m_closeBox->setGeometry(boxRect(boxes.closeBox, 12, 22));
    m_controlBox->setGeometry(boxRect(boxes.controlBox, 60, 22));
    m_buttonBox->setGeometry(boxRect(boxes.buttonBox, int(boxes.buttonBoxWidth), kCellHeight));
    const int matrixWidth = int(boxes.matrixBoxWidth);
    m_scrollLt->setGeometry(0, 0, 26, kCellHeight);
    // The row's box sits between two arrows 26 wide with gaps of 2. At a width of 246 it covers 28
    // to 274, and the right arrow starts at 276.
    m_matrixBox->setGeometry(28, 0, matrixWidth, kCellHeight);
    m_scrollRt->setGeometry(30 + matrixWidth, 0, 26, kCellHeight);
    m_handle->setGeometry(boxRect(boxes.openBox, int(Strip::kHandle), 28));
    // The row's box may have a new width, so whether each arrow can still scroll is worked out
    // again.
    setScrollButtons();
}

void KLMiniDockWindowController::loadLeft()
{
    layoutStrip(true);
}

void KLMiniDockWindowController::loadRight()
{
    layoutStrip(false);
}

// Enables each arrow only while there is something to scroll to on its side. It is called after
// every change to the row's place or the box's width, and does nothing until both exist.
void KLMiniDockWindowController::setScrollButtons()
{
    ButtonMatrix* matrix = buttonMatrix();
    if (!matrix || !m_matrixBox)
        return;
    const double pitch = matrix->cellSize().width() + matrix->intercellSpacing().width();
    m_scrollLt->setEnabled(Strip::canScrollLeft(matrix->x()));
    m_scrollRt->setEnabled(Strip::canScrollRight(matrix->x(), matrix->width(), m_matrixBox->width(), pitch));
}

void KLMiniDockWindowController::buttonMatrixDidLoad()
{
    // A row grown or shrunk since the strip was laid out: the arrows follow what it holds now,
    // and a row that fits again starts at its first button.
    ButtonMatrix* matrix = buttonMatrix();
    // Acts only on a scrolled row that leaves a gap at the right. A row of 164 at -82 in a box of
    // 246 fits, so it goes back to 0; a row of 328 at -164 goes to 246 - 328 = -82, where its last
    // button meets the box's end.
    if (matrix && m_matrixBox && matrix->x() < 0 && matrix->x() + matrix->width() < m_matrixBox->width())
        matrix->move(std::min(0, m_matrixBox->width() - matrix->width()), matrix->y());
    setScrollButtons();
}

void KLMiniDockWindowController::showButton(ButtonCell* cell)
{
    ButtonMatrix* matrix = buttonMatrix();
    int row = -1;
    int column = -1;
    if (!matrix || !m_matrixBox || !matrix->getRowColumn(cell, &row, &column))
        return;
    // The cell's frame is relative to the row, so the row's x is added below to get its place in
    // the box. QRect::right is the last pixel inside, which is why a button counts as cut off as
    // soon as that reaches the box's width.
    const QRect frame = matrix->cellFrame(row, column);
    // A step at a time, as the arrows scroll; each step moves the row or ends the walk.
    for (int steps = matrix->numberOfColumns(); steps > 0; --steps) {
        const int before = matrix->x();
        if (matrix->x() + frame.left() < 0)
            scrollLt();
        else if (matrix->x() + frame.right() >= m_matrixBox->width())
            scrollRt();
        // No movement means that the button is in view or that the row has reached its end.
        if (matrix->x() == before)
            break;
    }
}

// Strip works out the new x, and the arrows are updated afterwards. Needs the matrix that
// loadWindow sets.
void KLMiniDockWindowController::scrollLt()
{
    ButtonMatrix* matrix = buttonMatrix();
    const double pitch = matrix->cellSize().width() + matrix->intercellSpacing().width();
    matrix->move(int(Strip::scrolledLeft(matrix->x(), pitch)), matrix->y());
    setScrollButtons();
}

void KLMiniDockWindowController::scrollRt()
{
    ButtonMatrix* matrix = buttonMatrix();
    const double pitch = matrix->cellSize().width() + matrix->intercellSpacing().width();
    matrix->move(int(Strip::scrolledRight(matrix->x(), matrix->width(), m_matrixBox->width(), pitch)), matrix->y());
    setScrollButtons();
}

// The least size that holds the present buttons; both the window's own minimum and the handle's
// drag use it.
QSize KLMiniDockWindowController::getWindowSize() const
{
    return Strip::minimumSize(opaqueCellCount()).toSize();
}

void KLMiniDockWindowController::openClose()
{
    // While a sheet holds the panel open the strip does not slide, but the dock is still marked
    // for saving and the timer is stopped.
    if (!panelOpen()) {
        QWidget* strip = window();
        const QRectF frame = ScreenGeometry::frame(strip);
        const bool right = m_locationPreference == QLatin1String("Right");
        // The drawer hangs on the strip, so it closes before the strip slides away.
        if (m_open)
            closeDrawer();
        // Gives both the new x and the new state, so place and m_open cannot disagree; the height
        // on the screen stays the same.
        const Strip::Slide slide = Strip::openClose(right, m_open, screenWidth(), frame.width());
        ScreenGeometry::setFrameOrigin(strip, {slide.x, frame.y()});
        m_open = slide.open;
        setPreference(kOpenStatus, m_open ? QStringLiteral("Open") : QStringLiteral("Closed"));
    }
    needToSave();
    cancelAutocloseTimer();
}

void KLMiniDockWindowController::toggleDrawer(ButtonCell* cell)
{
    TabViewItem* item = tabItemOf(cell);
    if (!item || !drawer())
        return;
    // A second click on the same tab closes the drawer. The tab must be the selected view and the
    // selected button, because either can differ from the other.
    if (drawer()->isOpen() && tabView()->selectedTabViewItem() == item && selectedButtonItem() == item) {
        closeDrawer();
        return;
    }
    // A tab without a view controller is selected, but it has nothing to show in the drawer.
    if (!viewControllerOf(item)) {
        tabView()->selectTabViewItem(item);
        return;
    }
    tabView()->selectTabViewItem(item);
    setSelectedButton(cell);
    // A closed drawer gets its size in openDrawer and its view in drawerDidOpen. One that is
    // already open sends no such call for a change of tab, so both are done here.
    if (!drawer()->isOpen()) {
        openDrawer();
    } else {
        applyDrawerSize(item);
        rebuildViewForDrawer(item);
    }
}

// The room depends on the strip's place and on the direction, so the size has to be worked out
// again after either changes. No tab counts as no items.
DrawerFit KLMiniDockWindowController::getDrawerSize(const KavelViewDataPtr& tab)
{
    const QRectF frame = ScreenGeometry::frame(window());
    const int items = tab ? int(tab->getItemData().size()) : 0;
    return Strip::drawerSize(buttonSizeFor(tab), windowSpacing(), items, frame.width(), frame.y(), frame.height(),
                             screenHeight(), m_openUp);
}

void KLMiniDockWindowController::applyDrawerSize(TabViewItem* item)
{
    const DrawerFit fit = getDrawerSize(dataOf(item));
    // Both ends get the same offset, which keeps the drawer centred on the strip.
    drawer()->setLeadingOffset(int(fit.offset));
    drawer()->setTrailingOffset(int(fit.offset));
    drawer()->setContentSize(fit.size.toSize());
}

void KLMiniDockWindowController::openDrawer()
{
    if (!drawer())
        return;
    // Sized before it opens, so that it does not come out with the last tab's size.
    if (TabViewItem* item = selectedButtonItem())
        applyDrawerSize(item);
    drawer()->openOnEdge(m_openUp ? Drawer::Edge::Top : Drawer::Edge::Bottom);
}

void KLMiniDockWindowController::drawerDidOpen()
{
    TabViewItem* item = selectedButtonItem();
    if (!item || !viewControllerOf(item))
        return;
    // The size is set again before the view is rebuilt, so that the items are laid out for the
    // room the drawer really has.
    applyDrawerSize(item);
    rebuildViewForDrawer(item);
    drawer()->drawerWindow()->raise();
}

void KLMiniDockWindowController::windowResize()
{
    if (m_startup)
        return;
    // The width is stored on each resize, and windowDidLoad restores it next time.
    setPreference(kWindowWidth, double(window()->width()));
    closeDrawer();
    window()->setMinimumSize(getWindowSize());
    // Only the boxes are laid out again; the strip keeps its x, since moving it here would disturb
    // a resize in progress.
    if (m_locationPreference == QLatin1String("Left"))
        loadLeft();
    else
        loadRight();
    setAllToRedraw();
    needToSave();
}

// The point is in screen coordinates counted from the bottom left, and it is where the first
// handleDragged measures from.
void KLMiniDockWindowController::handlePressed(const QPointF& pointer)
{
    m_startPoint = pointer;
}

void KLMiniDockWindowController::handleDragged(const QPointF& pointer)
{
    QWidget* strip = window();
    const QRectF frame = ScreenGeometry::frame(strip);
    // The least width is the one the tabs need, also before the first resize has set it.
    const double minimum = std::max(strip->minimumWidth(), getWindowSize().width());
    const Strip::ResizeDrag drag = Strip::resizeDrag(frame, m_startPoint, pointer, screenWidth(), screenHeight(), minimum);
    // The start moves along with the drag, so the next event measures only the distance since this
    // one.
    m_startPoint = drag.start;
    using Action = Strip::ResizeDrag::Action;
    // One gesture either resizes the strip or moves it, as Strip decides. Any other action leaves
    // the window where it is.
    if (drag.action == Action::Grow || drag.action == Action::Shrink) {
        ScreenGeometry::setFrame(strip, drag.frame);
        closeDrawer();
        // A wider strip has room for more buttons, so a scrolled row comes back a step.
        if (drag.action == Action::Grow)
            scrollLt();
        if (drag.left)
            loadLeft();
        else
            loadRight();
    } else if (drag.action == Action::Move) {
        // topLeft() is simply the frame's (x, y) pair, which is the origin that setFrameOrigin
        // takes.
        ScreenGeometry::setFrameOrigin(strip, drag.frame.topLeft());
    }
    setAllToRedraw();
    needToSave();
}

// Starting a running timer begins its wait again, so repeated calls put the slide off.
void KLMiniDockWindowController::setAutocloseTimer()
{
    m_autocloseTimer.start(kAutocloseMs);
}

void KLMiniDockWindowController::notActive()
{
    cancelAutocloseTimer();
    // A strip set to stay open stays open.
    if (!m_autoclose)
        return;
    // The drawer closes at once, while the strip follows only when the timer runs out.
    closeDrawer();
    setAutocloseTimer();
}

void KLMiniDockWindowController::autoclose()
{
    // openClose flips the state, so without this check a strip already shut would slide open.
    if (m_open)
        openClose();
    cancelAutocloseTimer();
}

void KLMiniDockWindowController::addTabData(const KavelViewDataPtr& tabData)
{
    // A label names just one tab, since tabs are looked up by it, so a second tab with the same
    // label is refused with an alert.
    if (tabData && getTabViewItem(tabData->getLabel())) {
        // Holds the panel open under the alert; sheetDidEnd releases it.
        setPanelOpen(true);
        // The alert can outlive the controller, so its callback checks a guarded pointer.
        QPointer<KLMiniDockWindowController> self(this);
        Sheet::beginAlertSheet(localized(QStringLiteral("Warning")), QStringLiteral("OK"), QString(), QString(), window(),
                               [self](int returnCode) {
                                   if (self)
                                       self->sheetDidEnd(returnCode);
                               },
                               localized(QStringLiteral("That tab label is already in use.")));
        return;
    }
    KLDrawerSkinController::addTabData(tabData);
}

void KLMiniDockWindowController::updateTabOrder(const KavelViewDataPtr& tabData, qint32 index)
{
    KLDrawerSkinController::updateTabOrder(tabData, index);
    if (TabViewItem* item = tabData ? getTabViewItem(tabData->getLabel()) : nullptr) {
        if (drawer() && drawer()->isOpen())
            applyDrawerSize(item);
        rebuildViewIfMarked(item);
    }
    // The buttons are made again even when no tab was found. KLMiniDockMatrix counts on this:
    // after a drop it looks up the button now under the pointer.
    loadButtonMatrix();
}

// The argument is not used; all values come from the stored preferences, so these must be written
// before the call.
void KLMiniDockWindowController::updateSkinData(const KavelSkinDataPtr&)
{
    const QVariantMap prefs = skinPrefs();
    m_locationPreference = prefs.value(kLocation).toString() == QLatin1String("Left") ? QStringLiteral("Left")
                                                                                     : QStringLiteral("Right");
    m_autoclose = prefs.value(kStayOpen).toString() != QLatin1String("YES");
    setButtonMatrixBackground(backgroundFromPreference(prefs.value(kBackground)));
    m_openUp = prefs.value(kDirection).toString() != QLatin1String("Down") && prefs.contains(kDirection);
    applyEdge();
    m_open = prefs.value(kOpenStatus, QStringLiteral("Open")).toString() == QLatin1String("Open");
    // The stored state is set aside because placeAtEdge puts the strip at its open place. With
    // "Closed" stored, m_open becomes true, the strip is placed, and openClose flips it back to
    // shut. A missing status counts as open.
    const bool wasOpen = m_open;
    m_open = true;
    placeAtEdge();
    if (!wasOpen)
        openClose();
    setAllToRedraw();
}

void KLMiniDockWindowController::resetWindowLocation()
{
    m_locationPreference = preference(kLocation).toString() == QLatin1String("Left") ? QStringLiteral("Left")
                                                                                     : QStringLiteral("Right");
    m_open = true;
    placeAtEdge();
    // Only an explicit "Closed" shuts the strip here; a missing status leaves it open.
    if (preference(kOpenStatus).toString() == QLatin1String("Closed"))
        openClose();
    setAllToRedraw();
}

// Centres the strip vertically, so one 30 high on a screen of 900 gets y 435, and puts it wholly
// on the screen at its edge, whatever m_open says.
void KLMiniDockWindowController::checkAndSetWindowLocation()
{
    QWidget* strip = window();
    const QRectF screen = ScreenGeometry::mainScreenFrame();
    const QRectF frame = ScreenGeometry::frame(strip);
    const double y = (screen.height() - frame.height()) / 2;
    const double x = m_locationPreference == QLatin1String("Left") ? 0 : screen.width() - frame.width();
    ScreenGeometry::setFrameOrigin(strip, {x, y});
}

// Pairs with sheetDidEnd: this lowers the window level and holds the panel open, and that puts
// both back.
void KLMiniDockWindowController::sheetWillOpen(bool closingDrawer)
{
    if (closingDrawer)
        closeDrawer();
    // A slide that was already due would otherwise come up while the sheet is showing.
    cancelAutocloseTimer();
    setWindowLevel(WindowLevel::Normal);
    setPanelOpen(true);
}

std::unique_ptr<KavelItemPrefsController>
KLMiniDockWindowController::makeItemPrefsController(QObject* viewController, const KavelViewDataPtr& viewData)
{
    return std::make_unique<KLMiniDockItemPrefsController>(this, viewController, viewData);
}

std::unique_ptr<KavelTabPrefsController> KLMiniDockWindowController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<KLMiniDockTabPrefsController>(this, viewController);
}

std::unique_ptr<KavelSkinPrefsController> KLMiniDockWindowController::makeSkinPrefsController()
{
    return std::make_unique<KLMiniDockSkinPrefsController>(this);
}

// Does not look at the answer, so it serves every sheet and alert that needs only the level and
// the panel restored.
void KLMiniDockWindowController::sheetDidEnd(int)
{
    setWindowLevel(WindowLevel::Floating);
    if (window())
        window()->raise();
    setPanelOpen(false);
}

// ---- MiniDockHandle ----

MiniDockHandle::MiniDockHandle(QWidget* parent, KLMiniDockWindowController* controller)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("OpenCloseHandle"));
    setAcceptDrops(true);
    setCursor(Qt::SizeHorCursor);
    setToolTip(KavelSkinController::localized(QStringLiteral("Click to slide the dock in or out; drag to resize it")));
}

void MiniDockHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 90, 130));
    painter.drawRoundedRect(r, 5, 5);
    painter.setPen(QPen(QColor(220, 230, 245), 1.5));
    // Three grip lines, 4 apart, around the middle of the handle.
    for (int i = -1; i <= 1; ++i) {
        const qreal x = r.center().x() + i * 4;
        painter.drawLine(QPointF(x, r.top() + 5), QPointF(x, r.bottom() - 5));
    }
}

void MiniDockHandle::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_dragged = false;
    // Qt counts y from the top and the strip's sums from the bottom, so it is flipped: 870 on a
    // screen of 900 becomes 30. mouseMoveEvent must convert in the same way, or the first drag
    // step would jump.
    if (m_controller)
        m_controller->handlePressed(QPointF(event->globalPosition().x(),
                                            ScreenGeometry::mainScreenFrame().height() - event->globalPosition().y()));
}

void MiniDockHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_controller)
        return;
    // Any move makes the press a drag, so letting go no longer slides the strip.
    m_dragged = true;
    m_controller->handleDragged(QPointF(event->globalPosition().x(),
                                        ScreenGeometry::mainScreenFrame().height() - event->globalPosition().y()));
}

void MiniDockHandle::mouseReleaseEvent(QMouseEvent*)
{
    // A press and release without a move between them is a click.
    if (m_pressed && !m_dragged && m_controller)
        m_controller->openClose();
    m_pressed = false;
    m_dragged = false;
}

void MiniDockHandle::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_controller)
        return;
    // An open strip has its buttons in reach, so the drag is answered here and nothing slides.
    if (m_controller->isOpen()) {
        DragPasteboard::answerDrop(event, DragPasteboard::OperationCopy);
        return;
    }
    // A drag arriving over a shut strip opens it and goes on to the buttons.
    m_controller->openClose();
    // Must follow openClose, which stops the timer. The strip then shuts again by itself after the
    // wait.
    m_controller->setAutocloseTimer();
    // The handle turns the drag down, so it is not the place where the item lands.
    event->ignore();
}
