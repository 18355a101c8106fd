/*
 * Keeps a dock window and a small companion window together as one pair, with quote balloons that
 * open from the companion. initWithData fills in missing preferences, loadWindow then creates the
 * extra windows, and windowDidLoad places them, so that order has to hold. Afterwards the dock's
 * show, resize and hide events place or hide the companion, while dragging the companion carries
 * the dock. Both directions use the same offsets in bottom-left screen coordinates. m_following
 * marks moves made by the code itself, so that one window's move does not set off another move of
 * its partner.
 */
#include "QuillonWindowController.h"

#include "BoundedFile.h"
#include "Bundle.h"
#include "KLButtonManager.h"
#include "KavelSkinPrefs.h"
#include "KavelTabView.h"
#include "NotificationCenter.h"
#include "QuillonDefault.h"
#include "QuillonPrefsController.h"
#include "QuillonWindows.h"
#include "QuoteManager.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// These keys name values stored with the dock, so changing a text would orphan the choices already
// saved under it.
const QString kLocation = QStringLiteral("location");
const QString kFloatX = QStringLiteral("floatX");
const QString kDefaultQuotes = QStringLiteral("defaultQuotes");

// The skin's own "Synco.aiff"; a null sound when the bundle lacks it.
ArchivedSound syncoSound()
{
    const std::shared_ptr<Bundle> own = Bundle::bundleWithPath(KavelSkinController::skinBundlePath());
    const QString path = own ? own->pathForResource(QStringLiteral("Synco"), QStringLiteral("aiff")) : QString();
    // The read is limited to 4 MiB. Without the bundle or the resource the path is empty, and a
    // read that yields nothing gives the null sound.
    const std::optional<QByteArray> bytes = BoundedFile::read(path, 4 * 1024 * 1024);
    if (!bytes)
        return {};
    return ArchivedSound(QStringLiteral("Synco.aiff"), *bytes);
}

std::optional<QFont> verdanaBold()
{
    // QFont silently substitutes another family when the requested one is missing, so the family
    // is tested first. An empty result tells the caller to leave the present font alone.
    if (!QFontDatabase::hasFamily(QStringLiteral("Verdana")))
        return std::nullopt;
    QFont font(QStringLiteral("Verdana"), 10);
    font.setBold(true);
    return font;
}

std::optional<QFont> technoFont()
{
    if (!QFontDatabase::hasFamily(QStringLiteral("Techno")))
        return std::nullopt;
    return QFont(QStringLiteral("Techno"), 10);
}

} // namespace

QuillonWindowController::QuillonWindowController() : KavelWindowController(kSkinName)
{
}

QuillonWindowController::~QuillonWindowController()
{
    // The observer's lambda holds a bare this, so it has to go before the object does. The window
    // pointers are QPointers and read null once their window is gone, which makes the deletes
    // below harmless in that case.
    NotificationCenter::defaultCenter().removeObserver(this);
    delete m_quoteRtWindow;
    delete m_quoteLtWindow;
    delete m_quillonWindow;
}

QObject* QuillonWindowController::initWithData(const KavelSkinDataPtr& windowData)
{
    // Loaded first because the button template is built with it; dressNewTab later gives the same
    // sound to new tabs.
    m_defaultSound = syncoSound();
    auto buttonTemplate = std::make_shared<QuillonDefault>(m_defaultSound);
    KavelWindowController::initWithData(windowData);
    getButtonManager()->addButtonTemplate(buttonTemplate);
    // Both happen at every creation; a dock coming from another skin changes here.
    if (m_windowData->getButtonSizeName() != QuillonDefault::kName) {
        // Changes made here only raise a flag. windowDidLoad turns it into a single needToSave
        // once the base class has finished loading.
        m_windowData->setButtonSizeName(QuillonDefault::kName);
        m_changedAtCreation = true;
    }
    // The comparison matters: without it every creation on a system with this font would mark the
    // dock as changed.
    if (const std::optional<QFont> font = verdanaBold(); font && m_windowData->getTabViewLabelFont() != font) {
        m_windowData->setTabViewLabelFont(font);
        m_changedAtCreation = true;
    }
    // Having no stored preferences is what counts as a first run; windowDidLoad then centres the
    // dock instead of keeping its position.
    if (!m_windowData->getSkinPrefsData(kSkinName)) {
        m_windowData->addSkinPrefsData(kSkinName, {{kLocation, QStringLiteral("Right")},
                                                   {kFloatX, QStringLiteral("Float")},
                                                   {kDefaultQuotes, QStringLiteral("YES")}});
        m_firstRun = true;
        m_changedAtCreation = true;
    }
    NotificationCenter::defaultCenter().addObserver(this, KavelNotifications::NewWindowOpened, nullptr,
                                                    [this](const Notification& n) { processNewWindows(n); });
    return this;
}

void QuillonWindowController::loadWindow()
{
    KavelWindowController::loadWindow();
    QWidget* dockWindow = window();
    // No title bar: the companion window moves the dock. Nor the title bar's hints of the
    // standard dock: openbox would frame the window by them.
    dockWindow->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dockWindow->setObjectName(kSkinName);

    m_quillonWindow = new QuillonWindow(this);
    m_quoteRtWindow = new QuoteWindow(true);
    m_quoteLtWindow = new QuoteWindow(false);
    // Only a starting value; showQuote picks the balloon again from the dock's side at each click.
    m_currentBalloon = m_quoteRtWindow;
    connect(m_quillonWindow, &QuillonWindow::moved, this, &QuillonWindowController::companionDidMove);
    // Made before the store knows the setting: its first load takes the quotes file.
    m_quotes = std::make_unique<QuoteManager>();
    // The store receives a callback instead of a value, so whenever it asks, it gets the
    // preference as it stands then.
    m_quotes->setDefaultsSetting([this]() { return useDefaultQuotes(); });

    // A null focus window means that none of the application's windows has the focus. The level is
    // left alone then, as fadeOut deals with the application losing its active state.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus)
            applyCompanionLevel();
    });
    // Every state other than active fades the companion, so hidden and suspended are treated like
    // inactive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            fadeIn();
        else
            fadeOut();
    });
}

void QuillonWindowController::windowDidLoad()
{
    QWidget* dockWindow = window();
    // Centres the dock by subtracting half its size: with a free area of 1920 by 1080 at the
    // origin and a dock of 400 by 300, (959, 539) minus (199, 149) puts its corner at (760, 390).
    if (m_firstRun) {
        if (QScreen* screen = dockWindow->screen() ? dockWindow->screen() : QGuiApplication::primaryScreen())
            dockWindow->move(screen->availableGeometry().center() - dockWindow->rect().center());
        m_firstRun = false;
    }
    // A dock without tabs gets one before the base class's windowDidLoad runs. It is dressed here
    // directly, because didCreateTab leaves tabs alone during startup.
    if (tabObjects().isEmpty()) {
        NotificationCenter::defaultCenter().postNotification(KavelNotifications::NewWindowOpened, dockWindow);
        KavelViewDataPtr apps = KavelViewData::create();
        apps->setLabel(QStringLiteral("Apps"));
        apps->setType(QStringLiteral("Flinger"));
        apps->setNotes(QString());
        apps->setColorPath(QString());
        apps->setOrder(0);
        apps->setItemData({});
        apps->setButtonSizeName(m_windowData->getButtonSizeName());
        dressNewTab(apps);
        tabObjects().append(apps);
    }
    KavelWindowController::windowDidLoad();
    if (m_changedAtCreation) {
        m_changedAtCreation = false;
        needToSave();
    }
    // The companion must stand at its side of the dock before keepWithinScreen runs, since that
    // works from the frames of both windows.
    applyCompanionLevel();
    if (getOpenRight())
        setWindowRight();
    else
        setWindowLeft();
    keepWithinScreen();
    // If the dock is not visible yet, its later Show event brings up the companion.
    if (dockWindow->isVisible())
        m_quillonWindow->show();
}

bool QuillonWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The base class sees each event first and its answer is returned unchanged; the code below
    // reacts to events but does not consume them.
    const bool result = KavelWindowController::eventFilter(watched, event);
    // Events can arrive before loadWindow has made the companion, hence the second test.
    if (watched == window() && m_quillonWindow) {
        switch (event->type()) {
        case QEvent::Show:
            if (getOpenRight())
                setWindowRight();
            else
                setWindowLeft();
            // m_following is deliberately unset here: if the companion is brought back to the
            // centre, its moved signal takes the dock along.
            checkAndSetWindowLocation();
            keepWithinScreen();
            m_quillonWindow->show();
            m_quillonWindow->raise();
            break;
        case QEvent::Resize:
            // The companion stays beside a dock whose width changed.
            if (m_quillonWindow->isVisible() && !m_following) {
                // Without the flag, placing the companion would make companionDidMove move the
                // dock in turn. The flag also makes this case skip the resize that
                // keepWithinScreen performs itself. It is cleared before keepWithinScreen, which
                // returns at once while it is set.
                m_following = true;
                if (getOpenRight())
                    setWindowRight();
                else
                    setWindowLeft();
                m_following = false;
                keepWithinScreen();
            }
            break;
        case QEvent::Hide:
            // Minimising also hides the dock, but then the companion stays, and toggleDockHidden
            // can restore the dock. Hiding it outright takes the companion and both balloons
            // along.
            if (!window()->isMinimized()) {
                m_quillonWindow->hide();
                m_quoteRtWindow->orderOut();
                m_quoteLtWindow->orderOut();
            }
            break;
        default: break;
        }
    }
    return result;
}

void QuillonWindowController::dressNewTab(const KavelViewDataPtr& data) const
{
    if (const std::optional<QFont> font = technoFont())
        data->setDefaultFont(font);
    data->setDefaultSound(m_defaultSound);
}

void QuillonWindowController::didCreateTab(TabViewItem* item)
{
    // Tabs made by the user (the "+" sheet, a tab dropped from another dock) get the skin's
    // font and sound; the dock's own tabs keep theirs.
    if (!isStartup())
        if (const KavelViewDataPtr data = dataOf(item))
            dressNewTab(data);
    KavelWindowController::didCreateTab(item);
}

QString QuillonWindowController::preference(const QString& key) const
{
    // Missing window data, missing skin data and a missing key all read as an empty string.
    return m_windowData ? m_windowData->getSkinPrefsData(kSkinName).value_or(QVariantMap()).value(key).toString()
                        : QString();
}

void QuillonWindowController::setPreference(const QString& key, const QString& value)
{
    // Storing the same value again returns early, so it does not mark the dock as edited.
    if (!m_windowData || preference(key) == value)
        return;
    KavelSkinPrefs::setValue(*m_windowData, kSkinName, key, value);
    needToSave();
}

bool QuillonWindowController::getOpenRight() const
{
    return preference(kLocation) == QLatin1String("Right");
}

bool QuillonWindowController::getFloatX() const
{
    return preference(kFloatX) == QLatin1String("Float");
}

bool QuillonWindowController::useDefaultQuotes() const
{
    // Only an exact "NO" turns the default quotes off, so a missing value means on. The two
    // getters above work the other way: a missing value means left and not floating.
    return preference(kDefaultQuotes) != QLatin1String("NO");
}

void QuillonWindowController::setWindowRight()
{
    const QRectF dock = ScreenGeometry::frame(window());
    // For a dock at (1000, 300) that is 400 high, the companion goes to x = 1000 - 243 = 757 and y
    // = 300 + 400 - 250 = 450. The height counts because the offset is measured from the dock's
    // top edge.
    ScreenGeometry::setFrameOrigin(m_quillonWindow,
                                   {dock.x() - kRightOffsetX, dock.y() + dock.height() - kTopOffsetY});
}

// The fixed offset holds until the dock's width plus the gap exceeds 317. As the result depends on
// the width, the companion must be placed again after every width change, and companionDidMove has
// to use the same function to reverse it.
double QuillonWindowController::leftOffsetX(double dockWidth)
{
    // The offset suits a narrow dock; a wider one would have the companion over its last tabs and
    // its scroll bar, so the companion keeps beside the dock's frame, as it does on the right.
    return std::max(kLeftOffsetX, dockWidth + (kRightOffsetX - QuillonWindow::kSide));
}

void QuillonWindowController::setWindowLeft()
{
    const QRectF dock = ScreenGeometry::frame(window());
    ScreenGeometry::setFrameOrigin(m_quillonWindow, {dock.x() + leftOffsetX(dock.width()),
                                                     dock.y() + dock.height() - kTopOffsetY});
}

void QuillonWindowController::companionDidMove()
{
    if (m_following || !m_quillonWindow || !window())
        return;
    m_following = true;
    const QRectF companion = ScreenGeometry::frame(m_quillonWindow);
    const QRectF dock = ScreenGeometry::frame(window());
    // Reverses setWindowRight or setWindowLeft; change them together, or the pair drifts apart
    // when dragged. With the dock on the right, a companion at (757, 450) gives left = 1000 and
    // top = 700, and a dock 400 high gets its origin at (1000, 300) again.
    const double left = getOpenRight() ? companion.x() + kRightOffsetX : companion.x() - leftOffsetX(dock.width());
    const double top = companion.y() + kTopOffsetY;
    ScreenGeometry::setFrameOrigin(window(), {left, top - dock.height()});
    m_following = false;
    // Dragged against a screen edge, the pair stops there: the dock never leaves the screen.
    keepWithinScreen();
    // A balloon takes its position from the companion only when it opens, so one left up would
    // hang at the old spot.
    m_currentBalloon = getOpenRight() ? m_quoteRtWindow : m_quoteLtWindow;
    if (m_currentBalloon && m_currentBalloon->isBalloonVisible())
        m_currentBalloon->orderOut();
}

void QuillonWindowController::checkAndSetWindowLocation()
{
    if (!m_quillonWindow)
        return;
    const QRectF screen = ScreenGeometry::mainScreenFrame();
    const QRectF c = ScreenGeometry::frame(m_quillonWindow);
    if (c.x() < -100 || c.x() > screen.width() - (c.width() + 100) || c.y() < -100 ||
        c.y() > screen.height() - (c.height() + 100)) {
        // Centres the companion on the main screen: at a screen width of 1920 and a companion
        // width of 200, x becomes 860.
        ScreenGeometry::setFrameOrigin(m_quillonWindow, {(screen.width() - c.width()) / 2,
                                                         (screen.height() - c.height()) / 2});
    }
}

void QuillonWindowController::keepWithinScreen()
{
    QWidget* dock = window();
    // While m_following is set the pair is only half moved, and its frames would give a wrong
    // correction.
    if (m_following || !m_quillonWindow || !dock)
        return;
    const QScreen* screen = dock->screen() ? dock->screen() : QGuiApplication::primaryScreen();
    const QRectF area = ScreenGeometry::screenVisibleFrame(screen);
    if (area.isEmpty())
        return;
    // A pair larger than the area: the dock gives up what is missing (its view shows fewer
    // columns or scrolls), so that its tabs and its scroll bar stay on the screen.
    const QRectF pairBefore = ScreenGeometry::frame(dock).united(ScreenGeometry::frame(m_quillonWindow));
    // Rounded up so that a fraction of a pixel still counts: a pair 1000 wide in an area of 900.5
    // gives 100. A negative result means there is room to spare, and the max below turns it into
    // no change.
    const int wider = int(std::ceil(pairBefore.width() - area.width()));
    const int taller = int(std::ceil(pairBefore.height() - area.height()));
    if (wider > 0 || taller > 0) {
        // The minimum size wins over the fit. A dock 600 wide with a minimum of 520 that should
        // lose 100 stops at 520, and the shift further down deals with what still sticks out.
        const QSize smaller(std::max(dock->minimumWidth(), dock->width() - std::max(wider, 0)),
                            std::max(dock->minimumHeight(), dock->height() - std::max(taller, 0)));
        if (smaller != dock->size()) {
            // The Resize case in eventFilter skips this change because of the flag, so the
            // companion is placed here by hand.
            m_following = true;
            dock->resize(smaller);
            if (getOpenRight())
                setWindowRight();
            else
                setWindowLeft();
            m_following = false;
        }
    }
    // Read again, because the resize above may have changed both frames.
    const QRectF dockFrame = ScreenGeometry::frame(dock);
    const QRectF companionFrame = ScreenGeometry::frame(m_quillonWindow);
    const QRectF pair = dockFrame.united(companionFrame);
    // Bottom-left form: y is the pair's bottom. Where the pair is still larger than the area, its
    // left and top edges, where the title and tabs are, win.
    double dx = 0;
    // The right edge is corrected first and the left edge second, so the left one wins. In an area
    // from 0 to 1920, a pair at 1800 that is 300 wide gets dx = 1920 - 2100 = -180.
    if (pair.x() + pair.width() > area.x() + area.width())
        dx = area.x() + area.width() - (pair.x() + pair.width());
    if (pair.x() + dx < area.x())
        dx = area.x() - pair.x();
    double dy = 0;
    // The bottom is corrected first, then the top overrules it. With an area from 40 to 1080 and a
    // pair at y = 10 that is 1100 high, dy is first 30; the top would then be at 1140, so dy
    // becomes 1080 - 1110 = -30.
    if (pair.y() < area.y())
        dy = area.y() - pair.y();
    if (pair.y() + pair.height() + dy > area.y() + area.height())
        dy = area.y() + area.height() - (pair.y() + pair.height());
    if (dx == 0 && dy == 0)
        return;
    // Both move by the same amount; the companion's move must not carry the dock a second time.
    m_following = true;
    // In bottom-left form topLeft() simply returns x and y, which is the lower left corner that
    // setFrameOrigin expects.
    ScreenGeometry::setFrameOrigin(dock, dockFrame.topLeft() + QPointF(dx, dy));
    ScreenGeometry::setFrameOrigin(m_quillonWindow, companionFrame.topLeft() + QPointF(dx, dy));
    m_following = false;
}

void QuillonWindowController::resetWindowLocation()
{
    // The pair never stands against an edge on purpose: it is simply brought inside.
    keepWithinScreen();
    noteScreenArea();
}

void QuillonWindowController::showQuote()
{
    if (!m_quillonWindow)
        return;
    // The side may have changed since the last quote, so the other side's balloon is closed before
    // this one opens.
    const bool right = getOpenRight();
    QuoteWindow* balloon = right ? m_quoteRtWindow : m_quoteLtWindow;
    if (m_currentBalloon && m_currentBalloon != balloon)
        m_currentBalloon->orderOut();
    if (!balloon->isBalloonVisible()) {
        // A balloon already up keeps its place.
        const QRectF c = ScreenGeometry::frame(m_quillonWindow);
        // The balloon opens over the dock's side of the companion: from a companion at (757, 450)
        // it goes to (1002, 630) on the right or (547, 630) on the left.
        ScreenGeometry::setFrameOrigin(balloon, right ? QPointF(c.x() + 245, c.y() + 180) : QPointF(c.x() - 210, c.y() + 180));
    }
    m_currentBalloon = balloon;
    balloon->showQuote(m_quotes->getQuote());
}

void QuillonWindowController::applyCompanionLevel()
{
    if (!m_quillonWindow)
        return;
    // While another of KavelDock's windows has the focus (a sheet, an alert, the skin chooser, a
    // panel), the companion is an ordinary window and cannot cover it.
    const QWindow* focus = QGuiApplication::focusWindow();
    // No focus window at all falls through to the skin's own level, so fadeIn can raise the
    // companion before any window has gained the focus.
    if (focus && !isOwnWindow(focus)) {
        WindowService::setLevel(m_quillonWindow, WindowLevel::Normal);
        return;
    }
    WindowService::setLevel(m_quillonWindow, getFloatX() ? WindowLevel::Floating : WindowLevel::ModalPanel);
}

bool QuillonWindowController::isOwnWindow(const QWindow* window) const
{
    // Each of these may be null, and windowHandle() is null until a widget has a native window;
    // neither can match the focus window, which the caller has checked.
    const QWidget* owned[] = {this->window(), m_quillonWindow.data(), m_quoteRtWindow.data(), m_quoteLtWindow.data()};
    for (const QWidget* own : owned)
        if (own && own->windowHandle() == window)
            return true;
    return false;
}

void QuillonWindowController::fadeOut()
{
    if (!m_quillonWindow)
        return;
    // A floating companion stays on top of other applications, so it turns translucent. Otherwise
    // it drops to the normal level and is raised once among the ordinary windows.
    if (getFloatX()) {
        WindowService::setOpacity(m_quillonWindow, kInactiveOpacity);
    } else {
        WindowService::setLevel(m_quillonWindow, WindowLevel::Normal);
        m_quillonWindow->raise();
    }
    if (m_currentBalloon)
        m_currentBalloon->orderOut();
}

void QuillonWindowController::fadeIn()
{
    if (!m_quillonWindow)
        return;
    // Restores level and opacity whichever way fadeOut went, so a floating preference changed in
    // between does no harm.
    applyCompanionLevel();
    WindowService::setOpacity(m_quillonWindow, 1.0);
    if (m_currentBalloon)
        m_currentBalloon->setBalloonOpacity(kBalloonOpacity);
}

void QuillonWindowController::bringDockToFront()
{
    if (QWidget* dockWindow = window()) {
        dockWindow->raise();
        dockWindow->activateWindow();
    }
}

void QuillonWindowController::toggleDockHidden()
{
    QWidget* dockWindow = window();
    if (!dockWindow)
        return;
    if (dockWindow->isMinimized())
        dockWindow->showNormal();
    else
        dockWindow->showMinimized();
}

void QuillonWindowController::closeDock()
{
    // Brought forward first, so that a question about unsaved changes comes up with its dock in
    // view.
    bringDockToFront();
    // Closing by hand: the document asks about unsaved changes first.
    if (QWidget* dockWindow = window())
        dockWindow->close();
}

void QuillonWindowController::openSkinPrefs()
{
    if (m_skinPrefs && m_skinPrefs->isVisible())
        return;
    // A sheet that is no longer visible is discarded and built anew, so no unsaved input from the
    // last time carries over. Deleting a null pointer is harmless on the first call.
    delete m_skinPrefs;
    m_skinPrefs = new QuillonPrefsController(this);
    m_skinPrefs->open();
}
