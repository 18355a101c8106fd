/*
 * Builds menus with CDocklingMenu and checks the property list that comes out. A builder gathers
 * entries into an array, and GetMenu passes that array to the caller, who must free it; adding a
 * builder as a submenu moves its array into the holder. The helper taken() turns an array into Qt
 * values and frees it, so checks can compare maps and keys.
 */
#include "CDocklingMenu.h"
#include "DockMenuDescription.h"
#include "PropertyList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

// Takes the builder's array and reads it back; the array is freed.
QVariantList taken(CDocklingMenu& menu)
{
    plist_t array = menu.GetMenu();
    // A builder with nothing to hand over gives null, which reads as an empty list.
    if (!array)
        return {};
    const QVariantList list = PropertyList::fromPlist(array).value_or(QVariant()).toList();
    plist_free(array);
    return list;
}

// QVariantMap sorts its keys, so the result can be compared with a list in alphabetical order.
QStringList keysOf(const QVariant& entry)
{
    return entry.toMap().keys();
}

TEST(CDocklingMenu, ItemsCarryNameEnabledCommandAndAMarkOnlyWhenSet)
{
    struct Case
    {
        int32_t command;
        bool enabled;
        int32_t check;
        QVariantMap expected;
    };
    // A check of 0 leaves the mark key out altogether, while 2 and 3 are written as they are; a
    // negative command keeps its sign.
    const Case cases[] = {
        {4, true, 0, {{"name", "Item"}, {"enabled", true}, {"command", 4LL}}},
        {5, false, 2, {{"name", "Item"}, {"enabled", false}, {"command", 5LL}, {"mark", 2LL}}},
        {6, true, 3, {{"name", "Item"}, {"enabled", true}, {"command", 6LL}, {"mark", 3LL}}},
        {-2, true, 0, {{"name", "Item"}, {"enabled", true}, {"command", -2LL}}},
    };
    for (const Case& c : cases) {
        CDocklingMenu menu;
        menu.AddItem("Item", c.command, c.enabled, c.check);
        const QVariantList list = taken(menu);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].toMap(), c.expected) << "command " << c.command;
    }
}

TEST(CDocklingMenu, SeparatorHasExactlyOneKey)
{
    CDocklingMenu menu;
    menu.AddSeparator();
    const QVariantList list = taken(menu);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(keysOf(list[0]), QStringList{"separator"});
    EXPECT_EQ(list[0].toMap().value("separator"), QVariant(true));
}

TEST(CDocklingMenu, SubMenuTakesTheOtherBuildersArray)
{
    CDocklingMenu sub;
    sub.AddItem("Inner", 9, true, 0);
    CDocklingMenu menu;
    menu.AddItem("Outer", 1, true, 2);
    menu.AddSubMenu("More", sub);

    EXPECT_EQ(sub.GetMenu(), nullptr) << "the holder owns the array now";
    // This entry must not turn up in the array already handed to menu, whose submenu keeps its one
    // item.
    sub.AddItem("Lost", 10, true, 0);
    const QVariantList list = taken(menu);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(keysOf(list[1]), QStringList({"name", "sub"}));
    EXPECT_EQ(list[1].toMap().value("sub").toList().size(), 1);

    // What the host makes of it.
    plist_t node = PropertyList::toPlist(list);
    const QList<DockMenuEntry> entries = DockMenuDescription::fromPlist(node);
    // The entries are read after the node is freed, so they must hold their own copies.
    plist_free(node);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].mark, 2);
    EXPECT_EQ(entries[1].kind, DockMenuEntry::Kind::Submenu);
    EXPECT_EQ(entries[1].sub.at(0).command, 9);
}

TEST(CDocklingMenu, GetMenuHandsTheArrayOverOnce)
{
    CDocklingMenu menu;
    menu.AddItem("A", 1, true, 0);
    menu.AddItem("B", 2, true, 0);
    // A and B are dropped here, so the array later holds C alone and its size is 1.
    menu.RemoveAllItems();
    menu.AddItem("C", 3, true, 0);
    plist_t array = menu.GetMenu();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(plist_array_get_size(array), 1u);
    EXPECT_EQ(menu.GetMenu(), nullptr);
    menu.AddItem("D", 4, true, 0);
    EXPECT_EQ(plist_array_get_size(array), 1u) << "the handed-over array is the caller's alone";
    plist_free(array);
}

} // namespace
