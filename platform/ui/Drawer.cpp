#include "Drawer.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

Drawer::Drawer(QWidget* parentWindow, Edge edge, int width)
    : QObject(parentWindow)
    , m_parentWindow(parentWindow)
    , m_edge(edge)
    , m_width(width)
    , m_window(new QFrame(parentWindow, Qt::Tool | Qt::FramelessWindowHint))
    , m_content(new QWidget(m_window))
{
    m_window->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(4, 4, 4, 4);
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

void Drawer::setWidth(int width)
{
    m_width = width;
    if (m_open)
        place();
}

QRect Drawer::placement(const QRect& parentFrame, Edge edge, int width)
{
    const int x = edge == Edge::Right ? parentFrame.right() + 1 : parentFrame.left() - width;
    return {x, parentFrame.top(), width, parentFrame.height()};
}

void Drawer::open()
{
    setOpen(true);
}

void Drawer::close()
{
    setOpen(false);
}

void Drawer::toggle()
{
    setOpen(!m_open);
}

void Drawer::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (open)
        showIfOpen();
    else
        m_window->hide();
    emit openChanged(open);
}

void Drawer::place()
{
    if (m_parentWindow)
        m_window->setGeometry(placement(m_parentWindow->frameGeometry(), m_edge, m_width));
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
    if (watched == m_parentWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_open)
                place();
            break;
        case QEvent::Show: showIfOpen(); break;
        case QEvent::Hide: m_window->hide(); break;
        default: break;
        }
    } else if (watched == m_window && event->type() == QEvent::Close) {
        // Closed by the window manager rather than by us: it is shut, not waiting for the window.
        if (m_open) {
            m_open = false;
            emit openChanged(false);
        }
    }
    return QObject::eventFilter(watched, event);
}
