#pragma once

#include <QtGlobal>
#include <Qt>

class QWidget;

// The old window server's stacking levels, from the lowest.
enum class WindowLevel { Normal, Floating, ModalPanel, Dock, Status, PopUpMenu, Shielding };

// Window levels and opacity for every product: the one place that turns a level into Qt window
// flags. A window keeps the flags it was created with (its type, a missing frame); a level only
// adds what it asks for on top of them and takes it away again when the level drops.
class WindowService
{
public:
    // The old server's numbers: the level keys products ask for by number, the level values
    // themselves, and the shielding level above all of them.
    enum LevelKey : int {
        NormalLevelKey = 4,
        FloatingLevelKey = 5,
        TornOffMenuLevelKey = 6,
        DockLevelKey = 7,
        MainMenuLevelKey = 8,
        StatusLevelKey = 9,
        ModalPanelLevelKey = 10,
        PopUpMenuLevelKey = 11,
    };
    static constexpr qint64 shieldingLevelNumber = 2147483628;

    // The level a key of the old server stands for; keys below the normal level give Normal, keys
    // above the pop-up level give PopUpMenu.
    static WindowLevel levelForKey(int key);
    // The level a numeric level (as skins set it) falls in: every number from a level's own value
    // up to the next level's belongs to it; numbers below normal are normal.
    static WindowLevel levelForNumber(qint64 number);
    // The old server's value of a level.
    static qint64 numberForLevel(WindowLevel level);

    // What a level adds to a window's own flags, and whether it makes the window a tool window.
    static Qt::WindowFlags flagsForLevel(WindowLevel level);
    static bool levelMakesToolWindow(WindowLevel level);

    // Puts a window on a level. A shown window stays shown where it was, in the same native
    // window: the level reaches the window manager as a state change.
    static void setLevel(QWidget* window, WindowLevel level);
    static void setLevelNumber(QWidget* window, qint64 number) { setLevel(window, levelForNumber(number)); }
    // The level last set through the service; Normal for a window it never saw.
    static WindowLevel level(const QWidget* window);

    // A window without the window manager's frame and title bar (a title-less panel), kept
    // through later level changes.
    static void setFrameless(QWidget* window, bool frameless);
    static bool isFrameless(const QWidget* window);

    // Opacity from 0 (invisible) to 1, clamped; the native window gets it unrounded.
    static void setOpacity(QWidget* window, qreal opacity);
    static qreal opacity(const QWidget* window);
};
