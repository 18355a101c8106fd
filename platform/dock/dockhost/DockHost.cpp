/*
 * Runs the strip: it holds one slot per dockling, starts the docklings in slot order, lays out
 * their tiles and reports the resulting rectangles to DockServer. Docklings start either all at
 * once in start, one per event loop turn after startAfterFirstPaint, or on demand in startThrough
 * when a tile is used early; all three go through startAt. A failed start removes its slot and
 * shifts the later ones, so code that has run a dockling or an event loop looks its index up again
 * with indexOf. m_inStart keeps the queued and on-demand starts from nesting inside a running one.
 */
#include "DockHost.h"

#include "DockServer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kMargin = 8;
constexpr const char* kQuitProperty = "dockHostQuit";

bool isHorizontal(int32_t orientation)
{
    return orientation == DockServer::Top || orientation == DockServer::Bottom;
}
} // namespace

// An orientation outside 1 to 4 falls back to Bottom, so 7 becomes 2.
DockHost::DockHost(int32_t orientation, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_orientation(orientation >= DockServer::Top && orientation <= DockServer::Right ? orientation
                                                                                        : int32_t(DockServer::Bottom)),
      m_placement(new ServerPlacement(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("dockhost"));
    connect(m_placement, &ServerPlacement::changed, this, &DockHost::publishGeometry);
}

DockHost::~DockHost()
{
    // Done here while the tiles still exist; the QWidget destructor would delete them only after
    // the slots are gone.
    shutdown();
}

QStringList DockHost::docklingsIn(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.dockling")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        paths.append(dir.filePath(name));
    return paths;
}

bool DockHost::addDockling(const QString& bundlePath, QString* error)
{
    std::unique_ptr<LoadedDockling> dockling = LoadedDockling::load(bundlePath, error);
    if (!dockling)
        return false;
    addSlot(std::move(dockling));
    return true;
}

bool DockHost::addBundle(const QString& bundlePath, QString* error)
{
    std::unique_ptr<LoadedDockling> dockling = LoadedDockling::open(bundlePath, error);
    if (!dockling)
        return false;
    addSlot(std::move(dockling));
    return true;
}

// The slot begins as not started even if its library is already loaded, since DocklingInit has yet
// to run.
void DockHost::addSlot(std::unique_ptr<LoadedDockling> dockling)
{
    const int32_t window = DockServer::instance().createTile();
    auto* tile = new TileView(window, this);
    connect(tile, &TileView::menuRequested, this, &DockHost::showMenu);
    // startThrough may remove slots before this one, so the index is taken only afterwards.
    connect(tile, &TileView::toggleRequested, this, [this](TileView* t) {
        if (startThrough(t))
            toggle(indexOf(t));
    });
    tile->show();
    m_docklings.push_back(Slot{std::move(dockling), tile, false});
    place();
}

// The index must be valid. On failure the slot is gone and the same index names the next dockling.
bool DockHost::startAt(int index, QString* error)
{
    LoadedDockling& dockling = *m_docklings[size_t(index)].dockling;
    if (!dockling.loadLibrary(error)) {
        removeAt(index);
        return false;
    }
    const int32_t status = dockling.init(m_docklings[size_t(index)].tile->window());
    if (status == 0) {
        m_docklings[size_t(index)].started = true;
        return true;
    }
    // The message needs the bundle's path, so it is built before removeAt destroys the dockling.
    if (error)
        *error = QStringLiteral("%1: DocklingInit returned %2").arg(dockling.bundle().bundlePath()).arg(status);
    removeAt(index);
    return false;
}

int DockHost::start(QStringList* errors)
{
    // Placed first so that each init can already read its tile's bounds.
    place();
    const bool nested = m_inStart;
    m_inStart = true;
    // i moves on only past a started dockling. If the second of three fails, the third slides to
    // index 1 and is tried there, and the result is 2.
    for (int i = 0; i < count();) {
        if (m_docklings[size_t(i)].started) {
            ++i;
            continue;
        }
        QString error;
        if (startAt(i, &error))
            ++i;
        else if (errors)
            errors->append(error);
    }
    // Restored rather than cleared: this call may come from an event loop inside another start,
    // which is then still running.
    m_inStart = nested;
    place();
    return count();
}

void DockHost::startAfterFirstPaint()
{
    m_startArmed = true;
    place();
    // A strip that has already painted may not paint again by itself.
    if (m_painted)
        queueStart();
    // A strip the window system never shows still gets its docklings.
    QTimer::singleShot(1000, this, &DockHost::queueStart);
}

int DockHost::firstPending() const
{
    for (int i = 0; i < count(); ++i)
        if (!m_docklings[size_t(i)].started)
            return i;
    return -1;
}

void DockHost::queueStart()
{
    // Paint events, the timer and the previous step all call this; the flag keeps at most one step
    // in the queue.
    if (!m_startArmed || m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(this, &DockHost::startNextPending, Qt::QueuedConnection);
}

// One dockling per turn of the event loop, so the strip and the tiles drawn so far stay live.
void DockHost::startNextPending()
{
    m_startQueued = false;
    // A start already running (its dockling's init spun an event loop) queues the next step itself.
    if (!m_startArmed || m_inStart)
        return;
    const int next = firstPending();
    if (next < 0) {
        // Disarmed before the signal, so later paints do not report the end again.
        m_startArmed = false;
        emit started(count());
        return;
    }
    announceLoading();
    m_inStart = true;
    QString error;
    const bool running = startAt(next, &error);
    m_inStart = false;
    if (!running) {
        // The strip closes the gap before listeners hear of the failure.
        place();
        emit docklingFailed(error);
    }
    queueStart();
}

void DockHost::announceLoading()
{
    if (m_loadingAnnounced)
        return;
    m_loadingAnnounced = true;
    emit docklingsLoading();
}

bool DockHost::startThrough(const TileView* tile)
{
    // No second start is nested inside a running one, so true here means only that the tile
    // exists. Its dockling may not run yet; LoadedDockling then gives an empty menu and ignores a
    // toggle.
    if (m_inStart)
        return indexOf(tile) >= 0;
    if (m_startArmed)
        announceLoading();
    m_inStart = true;
    QStringList failures;
    for (;;) {
        // Both indexes are looked up each turn. With A, B and C pending and C clicked, A starts, B
        // fails and is removed, and C moves from 2 to 1 and starts there. If C fails too, target
        // becomes -1 and the loop ends.
        const int target = indexOf(tile);
        const int next = firstPending();
        if (target < 0 || next < 0 || next > target)
            break;
        QString error;
        if (!startAt(next, &error))
            failures.append(error);
    }
    m_inStart = false;
    if (!failures.isEmpty())
        place();
    // Listeners are told last, when the slots are settled and another start is possible.
    for (const QString& failure : failures)
        emit docklingFailed(failure);
    return indexOf(tile) >= 0;
}

void DockHost::shutdown()
{
    // A step still in the event queue then returns without starting anything.
    m_startArmed = false;
    for (Slot& slot : m_docklings)
        slot.dockling->terminate();
    // The second terminate, inside unload, does nothing for docklings already stopped above.
    // Removing from the back shifts no other slot.
    while (!m_docklings.empty())
        removeAt(count() - 1);
}

LoadedDockling* DockHost::docklingAt(int index) const
{
    return index >= 0 && index < count() ? m_docklings[size_t(index)].dockling.get() : nullptr;
}

TileView* DockHost::tileAt(int index) const
{
    return index >= 0 && index < count() ? m_docklings[size_t(index)].tile : nullptr;
}

// An index out of range, such as -1 from indexOf, gives a menu with Quit alone.
std::unique_ptr<QMenu> DockHost::menuFor(int index)
{
    auto menu = std::make_unique<QMenu>();
    if (LoadedDockling* dockling = docklingAt(index)) {
        const QList<DockMenuEntry> entries = dockling->menu();
        DockMenuDescription::populate(menu.get(), entries);
        if (!entries.isEmpty())
            menu->addSeparator();
    }
    QAction* quit = menu->addAction(tr("Quit Dock Host"));
    // Marked by its own property rather than a command number, so no command of a dockling can be
    // mistaken for it.
    quit->setProperty(kQuitProperty, true);
    return menu;
}

void DockHost::choose(int index, QAction* action)
{
    // Null when the menu was closed without a choice.
    if (!action)
        return;
    if (action->property(kQuitProperty).toBool()) {
        emit quitRequested();
        return;
    }
    const std::optional<int32_t> command = DockMenuDescription::commandOf(action);
    LoadedDockling* dockling = docklingAt(index);
    if (command && dockling)
        dockling->doMenuCommand(*command);
}

void DockHost::toggle(int index)
{
    if (LoadedDockling* dockling = docklingAt(index))
        dockling->toggle();
}

void DockHost::showMenu(TileView* tile, const QPoint& globalPos)
{
    if (!startThrough(tile))
        return;
    const int index = indexOf(tile);
    // Kept for the check after the menu closes: a new tile could be allocated at the old address,
    // but it would have another number.
    const int32_t window = tile->window();
    std::unique_ptr<QMenu> menu = menuFor(index);
    QAction* chosen = menu->exec(globalPos);
    // The menu ran an event loop of its own: the dockling may be gone by now.
    const int now = indexOf(tile);
    if (now >= 0 && m_docklings[size_t(now)].tile->window() == window)
        choose(now, chosen);
}

int DockHost::indexOf(const TileView* tile) const
{
    for (int i = 0; i < count(); ++i)
        if (m_docklings[size_t(i)].tile == tile)
            return i;
    return -1;
}

// The slot leaves the list first, so whatever runs during the unload no longer finds this
// dockling. The server's tile goes after the unload, because DocklingTerminate may still use its
// surface.
void DockHost::removeAt(int index)
{
    Slot slot = std::move(m_docklings[size_t(index)]);
    m_docklings.erase(m_docklings.begin() + index);
    slot.dockling->unload();
    DockServer::instance().destroyTile(slot.tile->window());
    delete slot.tile;
}

void DockHost::layoutTiles()
{
    const bool horizontal = isHorizontal(m_orientation);
    for (int i = 0; i < count(); ++i) {
        // Tiles start at 8, 144, 280 and so on.
        const int offset = kMargin + i * (DockServer::kTileSize + kMargin);
        m_docklings[size_t(i)].tile->move(horizontal ? QPoint(offset, kMargin) : QPoint(kMargin, offset));
    }
}

void DockHost::place()
{
    layoutTiles();
    // Three tiles give 8 + 3 * 136 = 416. An empty strip keeps room for one tile, 144.
    const int along = kMargin + std::max(1, count()) * (DockServer::kTileSize + kMargin);
    const int across = DockServer::kTileSize + 2 * kMargin;
    const bool horizontal = isHorizontal(m_orientation);
    const QSize size = horizontal ? QSize(along, across) : QSize(across, along);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QPoint origin;
    switch (m_orientation) {
    case DockServer::Top:
        origin = QPoint(area.center().x() - size.width() / 2, area.top());
        break;
    case DockServer::Left:
        origin = QPoint(area.left(), area.center().y() - size.height() / 2);
        break;
    case DockServer::Right:
        // QRect::right() is the last pixel inside, hence the + 1: on a screen 1024 wide a 144 wide
        // strip starts at 880. The same holds for bottom() below.
        origin = QPoint(area.right() + 1 - size.width(), area.center().y() - size.height() / 2);
        break;
    default:
        origin = QPoint(area.center().x() - size.width() / 2, area.bottom() + 1 - size.height());
        break;
    }
    setFixedSize(size);
    move(origin);
    // Called directly because a hidden widget gets its move and resize events only when shown.
    publishGeometry();
}

// What the docklings learn through the private calls: the strip's and the tiles' global rectangles.
// Once the strip is on screen they come from the server, since a window manager may have put it
// elsewhere than asked without Qt's position following.
void DockHost::publishGeometry()
{
    DockServer& server = DockServer::instance();
    QRect strip(pos(), size());
    QPoint origin = pos();
    if (isVisible()) {
        if (const std::optional<ServerPlacement::Placement> placed = m_placement->query()) {
            strip = placed->frame;
            origin = placed->clientOrigin;
        }
    }
    server.setPlacement(m_orientation, 2, QRectF(strip));
    // Tiles are placed from the client origin, not the frame, as their positions are relative to
    // the client area. With origin (100, 600), the second tile of a horizontal strip lands at
    // (244, 608).
    for (const Slot& slot : m_docklings)
        server.setTileBounds(slot.tile->window(), QRectF(QRect(origin + slot.tile->pos(), slot.tile->size())));
}

void DockHost::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    publishGeometry();
}

void DockHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    publishGeometry();
}

void DockHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset puts the one pixel outline on pixel centres and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, QColor(40, 44, 52, 210));
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawPath(shape);
    m_painted = true;
    // Queued: the docklings load once this picture has reached the screen.
    queueStart();
}
