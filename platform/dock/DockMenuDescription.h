#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class QAction;
class QMenu;
typedef void* plist_t;

// One entry of a dockling's menu description. The description is an array of dictionaries:
//   item       {"name", "enabled", "command", optional "mark"}   mark 2 = check, 3 = mixed
//   separator  {"separator": true}
//   submenu    {"name", "sub": array[, "enabled", "mark", "menu"]}
// A number that is not a finite value in the 32-bit range counts as missing. Submenus deeper than 16
// and entries past the first 2000 of a description are left out.
struct DockMenuEntry
{
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    QString name;
    bool enabled = true;
    std::optional<int32_t> command; // items only; an item without one cannot be chosen
    int32_t mark = 0;
    QList<DockMenuEntry> sub;

    bool operator==(const DockMenuEntry& other) const;
};

namespace DockMenuDescription {

constexpr int32_t kMarkOn = 2;
constexpr int32_t kMarkMixed = 3;

// Entries that fit none of the three kinds are left out, and unknown keys are ignored, so a
// damaged description gives a shorter menu, never a failure.
QList<DockMenuEntry> fromVariant(const QVariant& description);
// The node stays its owner's.
QList<DockMenuEntry> fromPlist(plist_t description);

// Appends the entries to the menu. An item's action carries its command (commandOf); mark 2 shows
// as a check, mark 3 as a dash. A submenu is filled when it first opens (aboutToShow).
void populate(QMenu* menu, const QList<DockMenuEntry>& entries);
std::optional<int32_t> commandOf(const QAction* action);
int32_t markOf(const QAction* action);

} // namespace DockMenuDescription
