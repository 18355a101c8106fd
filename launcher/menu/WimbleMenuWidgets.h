#pragma once

#include "WimbleMenu.h"

#include <QImage>
#include <QList>

#include <chrono>
#include <functional>

class QAction;
class QMenu;

// The launcher menu as Qt menus: both launchers show the same entries this way.
namespace WimbleMenuWidgets {

using Perform = std::function<void(const WimbleMenuEntry& entry)>;

// Now, or (for a menu people open) each submenu a slice at a time while the program is idle, and
// what is left of it when it first opens: a group may hold thousands of items, and a menu takes
// longer to fill than to show.
enum class Fill { Now, WhenOpened };

// Appends the entries to the menu; choosing an item calls perform with its entry. Disabled entries
// (headers, the version line) have no action.
void populate(QMenu* menu, const QList<WimbleMenuEntry>& entries, const Perform& perform, Fill fill);
// How long one slice of the idle fill may run (at least one entry goes in each); tests shorten it
// to open a group partway through its fill. Returns the length it had.
std::chrono::nanoseconds setIdleSlice(std::chrono::nanoseconds length);
// Calls fill once, just before the menu first shows.
void fillWhenOpened(QMenu* menu, std::function<void()> fill);
// The entry an action of a populated menu stands for; nullptr for others.
const WimbleMenuEntry* entryOf(const QAction* action);

// The launcher's built-in picture, drawn at the size.
QImage defaultImage(int size);

} // namespace WimbleMenuWidgets
