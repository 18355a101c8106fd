#include "WindowPlaces.h"

#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace WindowPlaces {

namespace {

void centre(QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QRect over;
    if (parent && parent->isVisible())
        over = parent->geometry();
    else if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isEmpty())
        return;
    QRect place = window->geometry();
    place.moveCenter(over.center());
    window->setGeometry(place);
}

// Saves a place a moment after the last move or resize, so a drag writes the defaults once.
class Keeper : public QObject
{
public:
    Keeper(QWidget* window, const QString& name) : QObject(window), m_window(window), m_name(name)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(500);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_window && m_window->isVisible())
                save(m_window, m_name);
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                // A window with no place of its own opens over its parent, or in the middle of
                // the screen, rather than wherever it happened to be made.
                if (!restore(m_window, m_name) && !m_window->testAttribute(Qt::WA_Moved))
                    centre(m_window);
            }
            keepOnScreen(m_window);
            // Once more when the window manager has framed it and its real frame is known.
            QTimer::singleShot(300, this, [this] {
                if (m_window && m_window->isVisible())
                    keepOnScreen(m_window);
            });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                m_timer.start();
            break;
        case QEvent::Hide:
            m_timer.stop();
            save(m_window, m_name);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QString m_name;
    QTimer m_timer;
    bool m_shown = false;
};

} // namespace

void attach(QWidget* window, const QString& name)
{
    new Keeper(window, name);
}

void save(const QWidget* window, const QString& name)
{
    // A window never shown has no place of its own yet; it opens over its parent next time too.
    if (!window->windowHandle())
        return;
    WindowFrame::save(window, name);
}

bool restore(QWidget* window, const QString& name)
{
    if (!WindowFrame::restore(window, name))
        return false;
    keepOnScreen(window);
    return true;
}

void keepOnScreen(QWidget* window)
{
    const QRect place = window->geometry();
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window manager's frame must fit as well as the content. Until the window manager has
    // framed the window a title bar and borders are assumed.
    const QRect frame = window->frameGeometry();
    QMargins decoration(place.left() - frame.left(), place.top() - frame.top(), frame.right() - place.right(),
                        frame.bottom() - place.bottom());
    if (decoration.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)
        && QGuiApplication::platformName() != QLatin1String("offscreen"))
        decoration = QMargins(4, 30, 4, 4);
    const QRect area = screen->availableGeometry().marginsRemoved(decoration);
    if (area.isEmpty())
        return;
    QRect fitted = place;
    fitted.setSize(place.size().boundedTo(area.size()).expandedTo(window->minimumSize()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), std::max(area.left(), area.right() - fitted.width() + 1)));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), std::max(area.top(), area.bottom() - fitted.height() + 1)));
    if (fitted != place)
        window->setGeometry(fitted);
}

} // namespace WindowPlaces
