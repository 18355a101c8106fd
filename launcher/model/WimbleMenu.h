#pragma once

#include "DesktopSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ItemCollection;
class WimbleGroup;

// One entry of the launcher menu, as both launchers show it: a widget-free tree that the
// dockling and the tray launcher turn into their menus, and whose action each performs alike.
struct WimbleMenuEntry
{
    enum class Kind { Item, Separator, Submenu };
    enum class Action { None, Quit, Configure, RunAsAdministrator, Find, SettingsPanel, OpenItem, OpenWorkset };

    Kind kind = Kind::Item;
    QString title;
    bool enabled = true;
    Action action = Action::None;
    // OpenItem: the item's path; SettingsPanel and Find: the entry or program; OpenWorkset: every
    // member's path.
    QStringList paths;
    QList<WimbleMenuEntry> sub;

    friend bool operator==(const WimbleMenuEntry&, const WimbleMenuEntry&) = default;
};

// What the menu offers besides the items.
struct WimbleMenuSources
{
    bool quitEntry = false; // the tray launcher's "   Quit Wimble - The Menu"
    bool showsPreferences = true;
    QList<DesktopSettings::Panel> panels;
    QString settingsApplication; // empty: no "System Preferences..." entry
    QString searchTool;          // empty: no "   Find..." entry

    // The desktop's panels, settings application and search tool, now.
    static WimbleMenuSources fromDesktop(bool quitEntry);
};

namespace WimbleMenu {

inline const QString kVersionTitle = QStringLiteral("Wimble v0.6");
inline const QString kMenuTitle = QStringLiteral("Wimble - The Menu");
inline const QString kQuitTitle = QStringLiteral("   Quit Wimble - The Menu");
// Deeper group submenus than this show only "(LastLevel)".
constexpr int kLastLevel = 3;

// The whole menu: the fixed entries, then the Applications, Documents, Groups and Worksets
// sections of the collection (each left out when it has no item).
QList<WimbleMenuEntry> build(ItemCollection& collection, const WimbleMenuSources& sources);
// The submenu of a group's members.
QList<WimbleMenuEntry> groupMenu(WimbleGroup& group, bool frontSpace, int level);

// The dockling menu description of the entries, numbered from 1 in depth-first pre-order as the
// dockling glue numbers a menu.
QVariantList toDescription(const QList<WimbleMenuEntry>& entries);

} // namespace WimbleMenu
