#include "Drawer.h"

#include <QEvent>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int contentMargin = 4;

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
    return fittingEdge(m_parentWindow->frameGeometry(), m_preferredEdge, windowDepth(), screenArea());
}

void Drawer::setContentSize(const QSize& size)
{
    m_contentSize = size.expandedTo(QSize(0, 0));
    if (m_open)
        place();
}

void Drawer::setLeadingOffset(int offset)
{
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

QRect Drawer::placement(const QRect& parentFrame, Edge edge, int depth, int leading, int trailing)
{
    const int alongWidth = qMax(0, parentFrame.width() - leading - trailing);
    const int alongHeight = qMax(0, parentFrame.height() - leading - trailing);
    switch (edge) {
    case Edge::Left: return {parentFrame.left() - depth, parentFrame.top() + leading, depth, alongHeight};
    case Edge::Right: return {parentFrame.right() + 1, parentFrame.top() + leading, depth, alongHeight};
    case Edge::Top: return {parentFrame.left() + leading, parentFrame.top() - depth, alongWidth, depth};
    case Edge::Bottom: return {parentFrame.left() + leading, parentFrame.bottom() + 1, alongWidth, depth};
    }
    return {};
}

Drawer::Edge Drawer::fittingEdge(const QRect& parentFrame, Edge preferred, int depth, const QRect& screen)
{
    if (screen.isEmpty())
        return preferred;
    const auto fits = [&](Edge edge) {
        const QRect frame = placement(parentFrame, edge, depth);
        return isVertical(edge) ? frame.left() >= screen.left() && frame.right() <= screen.right()
                                : frame.top() >= screen.top() && frame.bottom() <= screen.bottom();
    };
    return fits(preferred) || !fits(opposite(preferred)) ? preferred : opposite(preferred);
}

void Drawer::open()
{
    m_edgeForced = false;
    setOpen(true);
}

void Drawer::openOnEdge(Edge edge)
{
    if (m_open && m_openEdge != edge) {
        m_openEdge = edge;
        m_edgeForced = true;
        place();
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
    if (open && !m_edgeForced && m_parentWindow)
        m_openEdge = fittingEdge(m_parentWindow->frameGeometry(), m_preferredEdge, windowDepth(), screenArea());
    m_open = open;
    if (open)
        showIfOpen();
    else
        m_window->hide();
    emit openChanged(open);
    noticeLater(open);
}

void Drawer::noticeLater(bool open)
{
    QMetaObject::invokeMethod(
        this,
        [this, open]() {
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
    const Edge across = m_open ? m_openEdge : m_preferredEdge;
    return (isVertical(across) ? m_contentSize.width() : m_contentSize.height()) + 2 * border();
}

QRect Drawer::screenArea() const
{
    const QScreen* screen = m_parentWindow ? m_parentWindow->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

void Drawer::place()
{
    if (m_parentWindow)
        m_window->setGeometry(
            placement(m_parentWindow->frameGeometry(), m_openEdge, windowDepth(), m_leading, m_trailing));
}

void Drawer::showIfOpen()
{
    // A drawer of a hidden window waits until the window shows.
    if (!m_open || !m_parentWindow || !m_parentWindow->isVisible())
        return;
    place();
    m_window->show();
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
        if (watched == m_parentWindow)
            m_window->hide();
        break;
    case QEvent::Close:
        // Closed by the window manager rather than by us: it is shut, not waiting for the window.
        if (watched == m_window && m_open) {
            m_open = false;
            emit openChanged(false);
            noticeLater(false);
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
