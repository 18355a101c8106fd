/*
 * Keeps a frameless window against one edge of a parent window and shares that edge with the
 * parent's other open drawers. Requests to open or close pass through setOpen, which picks the
 * edge, stamps the order of opening and shows or hides the window. place turns the parent's frame,
 * the depth and the room taken by earlier drawers into a geometry. Drawers find each other as
 * direct children of the parent, and one that changes calls placeSiblings to shift the rest.
 * eventFilter follows the parent window and catches a close made from outside.
 */
#include "Drawer.h"

#include "ScreenGeometry.h"

#include <QEvent>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int contentMargin = 4;
// Shared by the drawers of every window and only raised, so a larger m_openedAt means a later
// opening.
quint64 openings = 0;

bool isVertical(Drawer::Edge edge)
{
    return edge == Drawer::Edge::Left || edge == Drawer::Edge::Right;
}

} // namespace

Drawer::Drawer(QWidget* parentWindow, Edge preferredEdge, int depth)
    : QObject(parentWindow)
    , m_parentWindow(parentWindow)
    , m_preferredEdge(preferredEdge)
    , m_openEdge(preferredEdge)
    , m_contentSize(depth, depth)
    , m_window(new QFrame(parentWindow, Qt::Tool | Qt::FramelessWindowHint))
    , m_content(new QWidget(m_window))
{
    m_window->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    layout->addWidget(m_content);
    m_window->installEventFilter(this);
    parentWindow->installEventFilter(this);
}

Drawer::~Drawer()
{
    // The window is a child of the parent window, not of this object, so it is deleted here; the
    // guarded pointer is null if the parent destroyed it first.
    delete m_window;
}

QWidget* Drawer::drawerWindow() const
{
    return m_window;
}

void Drawer::setPreferredEdge(Edge edge)
{
    m_preferredEdge = edge;
    if (!m_open)
        m_openEdge = edge;
}

Drawer::Edge Drawer::edge() const
{
    if (m_open)
        return m_openEdge;
    if (!m_parentWindow)
        return m_preferredEdge;
    return choiceOfEdge();
}

Drawer::Edge Drawer::choiceOfEdge() const
{
    return fittingEdge(ScreenGeometry::outerFrame(m_parentWindow), m_preferredEdge, windowDepth(), screenArea(), takenDepths());
}

void Drawer::setContentSize(const QSize& size)
{
    m_contentSize = size.expandedTo(QSize(0, 0));
    if (m_open) {
        place();
        placeSiblings();
    }
}

void Drawer::setLeadingOffset(int offset)
{
    // An offset acts along the edge and leaves the depth alone, so the siblings need not move.
    m_leading = qMax(0, offset);
    if (m_open)
        place();
}

void Drawer::setTrailingOffset(int offset)
{
    m_trailing = qMax(0, offset);
    if (m_open)
        place();
}

Drawer::Edge Drawer::opposite(Edge edge)
{
    switch (edge) {
    case Edge::Left: return Edge::Right;
    case Edge::Right: return Edge::Left;
    case Edge::Top: return Edge::Bottom;
    case Edge::Bottom: return Edge::Top;
    }
    return edge;
}

QRect Drawer::placement(const QRect& parentFrame, Edge edge, int depth, int leading, int trailing, int outward)
{
    const int alongWidth = qMax(0, parentFrame.width() - leading - trailing);
    const int alongHeight = qMax(0, parentFrame.height() - leading - trailing);
    switch (edge) {
    case Edge::Left: return {parentFrame.left() - outward - depth, parentFrame.top() + leading, depth, alongHeight};
    // right() is the last column inside the frame, hence the 1: a frame at left 100 and 400 wide
    // has right() 499, and its drawer starts at 500 plus outward.
    case Edge::Right: return {parentFrame.right() + 1 + outward, parentFrame.top() + leading, depth, alongHeight};
    case Edge::Top: return {parentFrame.left() + leading, parentFrame.top() - outward - depth, alongWidth, depth};
    case Edge::Bottom: return {parentFrame.left() + leading, parentFrame.bottom() + 1 + outward, alongWidth, depth};
    }
    return {};
}

Drawer::Edge Drawer::fittingEdge(const QRect& parentFrame, Edge preferred, int depth, const QRect& screen,
                                 const EdgeDepths& taken)
{
    if (screen.isEmpty())
        return preferred;
    // How far the drawer would reach past the screen on that edge, beyond the drawers there.
    const auto overflow = [&](Edge edge) {
        const QRect frame = placement(parentFrame, edge, depth, 0, 0, taken[size_t(edge)]);
        const int before = isVertical(edge) ? screen.left() - frame.left() : screen.top() - frame.top();
        const int after = isVertical(edge) ? frame.right() - screen.right() : frame.bottom() - screen.bottom();
        return qMax(0, before) + qMax(0, after);
    };
    // Arrays compare element by element: fitting counts first, then the pixels off the screen,
    // then sharing. On a screen 1000 wide with the parent at 300 to 699, a drawer 250 deep and 250
    // already taken on the right would span 950 to 1199 there, rank {1, 200, 1}; the free left
    // gives {0, 0, 0} and wins. A tie keeps the preferred edge.
    const auto rank = [&](Edge edge) {
        const int off = overflow(edge);
        return std::array<int, 3>{off > 0 ? 1 : 0, off, taken[size_t(edge)] > 0 ? 1 : 0};
    };
    return rank(opposite(preferred)) < rank(preferred) ? opposite(preferred) : preferred;
}

void Drawer::open()
{
    m_edgeForced = false;
    setOpen(true);
}

void Drawer::openOnEdge(Edge edge)
{
    // An open drawer changes edge without closing: no signal is sent, and it keeps its old stamp,
    // which sets its place among the drawers on the new edge.
    if (m_open && m_openEdge != edge) {
        m_openEdge = edge;
        m_edgeForced = true;
        place();
        placeSiblings();
        return;
    }
    m_openEdge = edge;
    m_edgeForced = true;
    setOpen(true);
}

void Drawer::close()
{
    setOpen(false);
}

void Drawer::toggle()
{
    if (m_open)
        close();
    else
        open();
}

void Drawer::setOpen(bool open)
{
    if (open == m_open)
        return;
    // Chosen while m_open is still false, because windowDepth then measures across the preferred
    // edge rather than the edge of the last opening.
    if (open && !m_edgeForced && m_parentWindow)
        m_openEdge = choiceOfEdge();
    m_open = open;
    if (open) {
        // Stamped before showing, since place uses the stamp to count the drawers nearer the
        // window.
        m_openedAt = ++openings;
        showIfOpen();
    } else {
        m_window->hide();
        placeSiblings();
    }
    emit openChanged(open);
    noticeLater(open);
}

void Drawer::noticeLater(bool open)
{
    QMetaObject::invokeMethod(
        this,
        [this, open]() {
            // A queued call whose state no longer holds stays silent: after open and a quick
            // close, the one for opening finds m_open false.
            if (m_open != open)
                return;
            if (open)
                emit didOpen();
            else
                emit didClose();
        },
        Qt::QueuedConnection);
}

int Drawer::border() const
{
    return contentMargin + m_window->frameWidth();
}

int Drawer::windowDepth() const
{
    // A closed drawer is measured for its preferred edge; the opposite edge lies on the same axis,
    // so fittingEdge can use one depth for both. With a content width of 240 and a frame 1 wide,
    // the result is 240 + 2 * (4 + 1) = 250.
    const Edge across = m_open ? m_openEdge : m_preferredEdge;
    return (isVertical(across) ? m_contentSize.width() : m_contentSize.height()) + 2 * border();
}

QRect Drawer::screenArea() const
{
    const QScreen* screen = m_parentWindow ? m_parentWindow->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

QList<Drawer*> Drawer::openSiblings() const
{
    QList<Drawer*> open;
    if (!m_parentWindow)
        return open;
    for (Drawer* other : m_parentWindow->findChildren<Drawer*>(Qt::FindDirectChildrenOnly)) {
        if (other != this && other->m_open)
            open << other;
    }
    return open;
}

Drawer::EdgeDepths Drawer::takenDepths() const
{
    EdgeDepths taken{};
    for (const Drawer* other : openSiblings())
        taken[size_t(other->m_openEdge)] += other->windowDepth();
    return taken;
}

int Drawer::outwardOffset() const
{
    int outward = 0;
    for (const Drawer* other : openSiblings()) {
        // With two drawers on one edge, the first opened gets 0 and the second the whole depth of
        // the first.
        if (other->m_openEdge == m_openEdge && other->m_openedAt < m_openedAt)
            outward += other->windowDepth();
    }
    return outward;
}

void Drawer::place()
{
    if (m_parentWindow)
        m_window->setGeometry(placement(ScreenGeometry::outerFrame(m_parentWindow), m_openEdge, windowDepth(), m_leading,
                                        m_trailing, outwardOffset()));
}

// The drawers beyond this one on its edge move in or out when it opens, shuts or changes depth.
void Drawer::placeSiblings()
{
    for (Drawer* other : openSiblings()) {
        // Drawers waiting for a hidden parent are skipped; showIfOpen places them when it shows.
        if (other->m_window->isVisible())
            other->place();
    }
}

void Drawer::showIfOpen()
{
    // A drawer of a hidden window waits until the window shows.
    if (!m_open || !m_parentWindow || !m_parentWindow->isVisible())
        return;
    place();
    m_window->show();
    placeSiblings();
}

bool Drawer::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is looked at first: the guarded pointers are compared only for events a
    // whole widget receives, never for those sent while one is being destroyed.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (m_open && watched == m_parentWindow)
            place();
        break;
    case QEvent::Show:
        if (watched == m_parentWindow)
            showIfOpen();
        break;
    case QEvent::Hide:
        // m_open is left as it is, so an open drawer comes back with the parent's next Show.
        if (watched == m_parentWindow)
            m_window->hide();
        break;
    case QEvent::Close:
        // Closed by the window manager rather than by us: it is shut, not waiting for the window.
        if (watched == m_window && m_open) {
            // Cleared before placeSiblings, so that the others no longer count this drawer's
            // depth.
            m_open = false;
            placeSiblings();
            emit openChanged(false);
            noticeLater(false);
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
