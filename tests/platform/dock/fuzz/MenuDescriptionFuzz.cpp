// Any bytes as a dockling's menu description: read as a property list, handed over as a C tree,
// and made into a menu.
#include "DockMenuDescription.h"
#include "FuzzSupport.h"
#include "PropertyList.h"

#include <QMenu>

#include <plist/plist.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

// Opens every submenu, as a person could, so each is filled.
static void walk(QMenu* menu)
{
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        DockMenuDescription::commandOf(action);
        DockMenuDescription::markOf(action);
        if (action->menu())
            walk(action->menu());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QVariant> value = PropertyList::fromData(FuzzSupport::bytes(data, size));
    if (!value)
        return 0;
    plist_t node = PropertyList::toPlist(*value);
    const QList<DockMenuEntry> entries = node ? DockMenuDescription::fromPlist(node) : DockMenuDescription::fromVariant(*value);
    if (node)
        plist_free(node);
    QMenu menu;
    DockMenuDescription::populate(&menu, entries);
    walk(&menu);
    return 0;
}
