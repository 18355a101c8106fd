/*
 * Collects menu entries as dictionaries in one property-list array that has a single owner at a
 * time. The builder owns the array from construction until GetMenu or another builder's AddSubMenu
 * takes it. After that mMenu is null, and the methods that add or remove entries return at once.
 */
#include "CDocklingMenu.h"

#include <plist/plist.h>

namespace {

plist_t int32Node(int32_t value)
{
    // libplist keeps signed integers as their two's-complement bits.
    return plist_new_uint(uint64_t(int64_t(value)));
}

} // namespace

CDocklingMenu::CDocklingMenu() : mMenu(plist_new_array()) {}

CDocklingMenu::~CDocklingMenu()
{
    if (mMenu)
        plist_free(mMenu);
}

void CDocklingMenu::AddItem(const QString& inName, int32_t inCommand, bool inEnabled, int32_t inCheck)
{
    if (!mMenu)
        return;
    plist_t item = plist_new_dict();
    plist_t command = int32Node(inCommand);
    plist_t check = int32Node(inCheck);
    // A node handed to the dictionary or the array is set to null here, so the frees below release
    // only what was not handed over. With inCheck 0, for example, that is just the unused mark
    // node.
    if (item && command && check) {
        plist_dict_set_item(item, "name", plist_new_string(inName.toUtf8().constData()));
        plist_dict_set_item(item, "enabled", plist_new_bool(inEnabled ? 1 : 0));
        plist_dict_set_item(item, "command", command);
        command = nullptr;
        if (inCheck != 0) {
            plist_dict_set_item(item, "mark", check);
            check = nullptr;
        }
        plist_array_append_item(mMenu, item);
        item = nullptr;
    }
    if (item)
        plist_free(item);
    if (command)
        plist_free(command);
    if (check)
        plist_free(check);
}

void CDocklingMenu::AddSeparator()
{
    if (!mMenu)
        return;
    plist_t separator = plist_new_dict();
    plist_dict_set_item(separator, "separator", plist_new_bool(1));
    plist_array_append_item(mMenu, separator);
}

void CDocklingMenu::AddSubMenu(const QString& inName, CDocklingMenu& inSubMenu)
{
    if (!mMenu || !inSubMenu.mMenu || &inSubMenu == this)
        return;
    plist_t holder = plist_new_dict();
    plist_dict_set_item(holder, "name", plist_new_string(inName.toUtf8().constData()));
    plist_dict_set_item(holder, "sub", inSubMenu.mMenu);
    // The dictionary owns the array now. Keeping the pointer would let the other builder's
    // destructor free it a second time.
    inSubMenu.mMenu = nullptr;
    plist_array_append_item(mMenu, holder);
}

void CDocklingMenu::RemoveAllItems()
{
    if (!mMenu)
        return;
    // Takes entries off the end until none is left, so no remaining entry has to shift.
    while (plist_array_get_size(mMenu) > 0)
        plist_array_remove_item(mMenu, plist_array_get_size(mMenu) - 1);
}

plist_t CDocklingMenu::GetMenu()
{
    plist_t menu = mMenu;
    mMenu = nullptr;
    return menu;
}
