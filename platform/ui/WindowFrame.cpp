/*
 * Keeps a window's geometry in the defaults as four integers and checks all of them before
 * touching the window.
 */
#include "WindowFrame.h"

#include "UserDefaults.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

namespace WindowFrame {

namespace {

QString key(const QString& name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

} // namespace

void save(const QWidget* window, const QString& name)
{
    // This rectangle excludes the window manager's frame, matching setGeometry() in restore.
    const QRect frame = window->geometry();
    UserDefaults::standard().setObject(
        key(name), QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

bool isKept(const QString& name)
{
    // Any stored value counts, so restore can still return false.
    return UserDefaults::standard().objectForKey(key(name)).isValid();
}

bool restore(QWidget* window, const QString& name)
{
    const QStringList parts = UserDefaults::standard().stringForKey(key(name)).split(QLatin1Char(' '));
    // An empty string splits into one part and is refused here.
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    // Negative x and y pass, since a screen may lie left of or above the primary one.
    if (values[2] <= 0 || values[3] <= 0)
        return false;
    window->setGeometry(values[0], values[1], values[2], values[3]);
    return true;
}

} // namespace WindowFrame
