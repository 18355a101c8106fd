/*
 * Finds where the X server has placed a top-level window by climbing the window tree to the
 * outermost frame, and gives frame and client origin in Qt's units. query() makes blocking round
 * trips on Qt's own connection and remembers the client and frame ids; nativeEventFilter()
 * compares incoming events with those ids and leaves the news to announce(). The frame is unknown
 * until query() has found it, so its events count only from then on, and a new frame after a
 * reparent is picked up by the next query().
 */
#include "ServerPlacement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T> Reply<T> own(T* reply)
{
    // xcb hands out replies from malloc, so they go back through free. A null reply is kept as
    // null and the deleter is not run for it.
    return Reply<T>(reply, &std::free);
}

// Frames nest only a level or two; a deeper chain means something odd, not a frame.
constexpr int kMaxDepth = 16;

} // namespace

ServerPlacement::ServerPlacement(QWidget* window) : QObject(window), m_window(window)
{
    // Leaving early keeps m_connection null, which makes query() answer nothing and the destructor
    // skip the filter.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ServerPlacement::~ServerPlacement()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<ServerPlacement::Placement> ServerPlacement::query()
{
    // internalWinId() only reads the id, where winId() would create the native window as a side
    // effect of asking.
    if (!m_connection || !m_window->testAttribute(Qt::WA_WState_Created) || !m_window->internalWinId())
        return std::nullopt;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    // Read afresh at each query, since Qt can give the widget a new native window with another id.
    m_client = uint32_t(m_window->internalWinId());

    // The outermost window below the root is the frame (or the window itself, unmanaged).
    xcb_window_t top = m_client;
    xcb_window_t root = XCB_NONE;
    // For a client inside one frame, the first pass moves top to the frame and the second finds
    // the root as its parent and stops.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    if (top != m_client && top != m_frame) {
        m_frame = top;
        watchFrame();
    }

    const auto geometry = own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr));
    const auto origin = own(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, m_client, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    // X leaves the border out of width and height but places x and y at its outer corner: 800 wide
    // with a border of 2 covers 804.
    const int border = geometry->border_width;
    const QRect native(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
    // The server counts device pixels; the rest of the host counts Qt's.
    const qreal ratio = m_window->devicePixelRatioF() > 0 ? m_window->devicePixelRatioF() : 1.0;
    const auto logical = [ratio](int v) { return qRound(v / ratio); };
    Placement placement;
    placement.frame = QRect(logical(native.x()), logical(native.y()), logical(native.width()), logical(native.height()));
    placement.clientOrigin = QPoint(logical(origin->dst_x), logical(origin->dst_y));
    return placement;
}

// Structure events of the frame come to this client too, beside the window manager's own.
void ServerPlacement::watchFrame()
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Checked: a frame the window manager has just destroyed is no error worth a log line.
    const xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(connection, m_frame, XCB_CW_EVENT_MASK, &mask);
    // Waits for the server's verdict and takes a possible error off the connection, so it does not
    // turn up in Qt's event handling. The result is null on success, which free accepts.
    std::free(xcb_request_check(connection, cookie));
}

bool ServerPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Before the first query() no id is stored, so the widget's current one stands in.
    const uint32_t client = m_client ? m_client : uint32_t(m_window->internalWinId());
    if (!client)
        return false;
    // The high bit marks events sent by another client; masking it lets a window manager's
    // synthetic configure count like a real one.
    switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == client || (m_frame && configure->window == m_frame))
            announce();
        break;
    }
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == client)
            announce();
        break;
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->window == client || (m_frame && map->window == m_frame))
            announce();
        break;
    }
    default:
        break;
    }
    return false;
}

// Queued, so listeners run after the filter has returned and may call the blocking query(). The
// flag falls before the signal goes out, so an event caused by a listener can queue another round.
void ServerPlacement::announce()
{
    if (m_announcing)
        return;
    m_announcing = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcing = false;
            emit changed();
        },
        Qt::QueuedConnection);
}
