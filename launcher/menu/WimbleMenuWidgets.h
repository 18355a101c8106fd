#pragma once

#include "WimbleMenu.h"

#include <QImage>
#include <QList>

#include <functional>

class QAction;
class QMenu;

// The launcher menu as Qt menus: both launchers show the same entries this way.
namespace WimbleMenuWidgets {

using Perform = std::function<void(const WimbleMenuEntry& entry)>;

// Appends the entries to the menu; choosing an item calls perform with its entry. Disabled entries
// (headers, the version line) have no action.
void populate(QMenu* menu, const QList<WimbleMenuEntry>& entries, const Perform& perform);
// The entry an action of a populated menu stands for; nullptr for others.
const WimbleMenuEntry* entryOf(const QAction* action);

// The launcher's built-in picture, drawn at the size.
QImage defaultImage(int size);

} // namespace WimbleMenuWidgets
