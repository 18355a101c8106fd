#include "WindowService.h"

#include <QRect>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr qint64 minimumNumber = std::numeric_limits<qint32>::min() + 1;

// The old server's value for each level key, indexed by key.
constexpr std::array<qint64, 21> keyNumbers = {
    std::numeric_limits<qint32>::min(),       // base
    minimumNumber,                            // minimum
    minimumNumber + 20,                       // desktop
    -20,                                      // backstop menu
    0,                                        // normal
    3,                                        // floating
    3,                                        // torn-off menu
    20,                                       // dock
    24,                                       // main menu
    25,                                       // status
    8,                                        // modal panel
    101,                                      // pop-up menu
    500,                                      // dragging
    1000,                                     // screen saver
    WindowService::shieldingLevelNumber,      // maximum
    102,                                      // overlay
    200,                                      // help
    19,                                       // utility
    minimumNumber + 40,                       // desktop icon
    WindowService::shieldingLevelNumber,      // cursor
    1500,                                     // assistive technology
};

// The level's value and the flags it adds; ascending by value.
struct LevelEntry {
    WindowLevel level;
    qint64 number;
    Qt::WindowFlags flags;
    bool tool;
};

const std::array<LevelEntry, 7>& levelTable()
{
    static const std::array<LevelEntry, 7> table = {{
        {WindowLevel::Normal, 0, {}, false},
        {WindowLevel::Floating, 3, Qt::WindowStaysOnTopHint, false},
        {WindowLevel::ModalPanel, 8, Qt::WindowStaysOnTopHint, false},
        {WindowLevel::Dock, 20, Qt::WindowStaysOnTopHint, true},
        {WindowLevel::Status, 25, Qt::WindowStaysOnTopHint, true},
        {WindowLevel::PopUpMenu, 101, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint, true},
        // Above everything, panels and the desktop's own bars included: only the window manager
        // stands in the way, so it is bypassed.
        {WindowLevel::Shielding, WindowService::shieldingLevelNumber,
         Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, true},
    }};
    return table;
}

const LevelEntry& entryFor(WindowLevel level)
{
    return levelTable()[std::size_t(level)];
}

// The flags a window had before the service first changed them; levels are applied on top.
const char* const ownFlagsProperty = "_suite_ownWindowFlags";
const char* const levelProperty = "_suite_windowLevel";

constexpr Qt::WindowFlags levelFlagMask =
    Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;

// Gives a window new flags. A window that has its native window keeps it: the new flags reach the
// window manager as state changes of the same window (stacking, type, decorations), so it neither
// flickers nor loses the focus as a destroyed and remade one would. Only a window not made yet
// takes Qt's own flag change, which then costs nothing.
void applyFlags(QWidget* window, Qt::WindowFlags flags)
{
    if (flags == window->windowFlags())
        return;
    QWindow* handle = window->windowHandle();
    if (!handle || !window->testAttribute(Qt::WA_WState_Created) || !handle->handle()) {
        window->setWindowFlags(flags);
        return;
    }
    // Whether the window manager is bypassed is read when the window is mapped.
    const bool remap = window->isVisible()
                       && ((window->windowFlags() ^ flags) & Qt::X11BypassWindowManagerHint);
    // The window's own place: the frame Qt reads while a window manager is taking a window up
    // or letting it go is not yet the real one.
    const QRect geometry = window->geometry();
    if (remap)
        window->hide();
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    if (remap) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace

WindowLevel WindowService::levelForKey(int key)
{
    if (key < 0 || std::size_t(key) >= keyNumbers.size())
        return WindowLevel::Normal;
    return levelForNumber(keyNumbers[std::size_t(key)]);
}

WindowLevel WindowService::levelForNumber(qint64 number)
{
    WindowLevel found = WindowLevel::Normal;
    for (const LevelEntry& entry : levelTable())
        if (number >= entry.number)
            found = entry.level;
    return found;
}

qint64 WindowService::numberForLevel(WindowLevel level)
{
    return entryFor(level).number;
}

Qt::WindowFlags WindowService::flagsForLevel(WindowLevel level)
{
    return entryFor(level).flags;
}

bool WindowService::levelMakesToolWindow(WindowLevel level)
{
    return entryFor(level).tool;
}

void WindowService::setLevel(QWidget* window, WindowLevel level)
{
    if (!window)
        return;
    window = window->window();
    QVariant own = window->property(ownFlagsProperty);
    if (!own.isValid()) {
        own = QVariant::fromValue(int(window->windowFlags()));
        window->setProperty(ownFlagsProperty, own);
    }
    window->setProperty(levelProperty, int(level));

    const Qt::WindowFlags ownFlags = Qt::WindowFlags::fromInt(own.toInt());
    Qt::WindowFlags flags = ownFlags | flagsForLevel(level);
    if (levelMakesToolWindow(level) && (ownFlags & Qt::WindowType_Mask) == Qt::Window)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
    // Only what levels control may differ; anything else set since creation stays.
    flags = (window->windowFlags() & ~(levelFlagMask | Qt::WindowType_Mask)) | flags;
    applyFlags(window, flags);
}

WindowLevel WindowService::level(const QWidget* window)
{
    if (!window)
        return WindowLevel::Normal;
    const QVariant stored = window->window()->property(levelProperty);
    return stored.isValid() ? WindowLevel(stored.toInt()) : WindowLevel::Normal;
}

void WindowService::setFrameless(QWidget* window, bool frameless)
{
    if (!window)
        return;
    window = window->window();
    QVariant own = window->property(ownFlagsProperty);
    Qt::WindowFlags ownFlags = own.isValid() ? Qt::WindowFlags::fromInt(own.toInt()) : window->windowFlags();
    ownFlags.setFlag(Qt::FramelessWindowHint, frameless);
    window->setProperty(ownFlagsProperty, QVariant::fromValue(int(ownFlags)));
    // The level in force keeps its own frameless flag (pop-up and shielding levels).
    const bool levelFrameless = flagsForLevel(level(window)).testFlag(Qt::FramelessWindowHint);
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, frameless || levelFrameless);
    applyFlags(window, flags);
}

bool WindowService::isFrameless(const QWidget* window)
{
    return window && window->window()->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void WindowService::setOpacity(QWidget* window, qreal opacity)
{
    if (!window)
        return;
    window = window->window();
    opacity = std::clamp(opacity, qreal(0), qreal(1));
    window->setWindowOpacity(opacity);
    // The widget keeps its opacity in 8 bits; the native window takes it whole.
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setOpacity(opacity);
}

qreal WindowService::opacity(const QWidget* window)
{
    if (!window)
        return 1;
    const QWidget* top = window->window();
    if (const QWindow* handle = top->windowHandle())
        return handle->opacity();
    return top->windowOpacity();
}
