/*
 * Checks how a dockling's menu description becomes a host menu. Most descriptions are built as
 * variant lists, turned into a property list and read back as DockMenuEntry values, which the
 * parameterized cases compare with hand-built ones. Another test passes such entries to populate
 * and inspects the QMenu, emitting aboutToShow itself because a submenu gets its actions only
 * then. The last test feeds variants straight to the parser to pin its limits on number range,
 * nesting and length.
 */
#include "DockMenuDescription.h"
#include "PropertyList.h"
#include "QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <limits>
#include <plist/plist.h>

namespace {

QVariantMap item(const QString& name, qint64 command, bool enabled = true)
{
    return {{"name", name}, {"command", command}, {"enabled", enabled}};
}

// The description as a dockling hands it over, read the way the host reads it.
QList<DockMenuEntry> throughPlist(const QVariantList& description)
{
    // toPlist hands over a tree that is freed here; the entries must hold their own data, since
    // they are used after it is gone.
    plist_t node = PropertyList::toPlist(description);
    const QList<DockMenuEntry> entries = DockMenuDescription::fromPlist(node);
    plist_free(node);
    return entries;
}

DockMenuEntry itemEntry(const QString& name, int32_t command, bool enabled = true, int32_t mark = 0)
{
    DockMenuEntry e;
    e.name = name;
    e.command = command;
    e.enabled = enabled;
    e.mark = mark;
    return e;
}

DockMenuEntry separatorEntry()
{
    DockMenuEntry e;
    e.kind = DockMenuEntry::Kind::Separator;
    return e;
}

struct ParseCase
{
    const char* what;
    QVariantList description;
    QList<DockMenuEntry> expected;
};

class DockMenuParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DockMenuParse, ReadsWhatTheDocklingDescribed)
{
    EXPECT_EQ(throughPlist(GetParam().description), GetParam().expected) << GetParam().what;
}

// A submenu described without enabled or mark is expected to be enabled with mark 0, hence the
// defaults.
DockMenuEntry submenu(const QString& name, QList<DockMenuEntry> sub, bool enabled = true, int32_t mark = 0)
{
    DockMenuEntry e;
    e.kind = DockMenuEntry::Kind::Submenu;
    e.name = name;
    e.sub = sub;
    e.enabled = enabled;
    e.mark = mark;
    return e;
}

// Mark 2 is on and 3 is mixed. An entry with a sub list is a submenu even when that list is empty.
// In the last case a bare string, a map without a name and a map whose name is the number 5 are
// skipped, so of four entries only Kept remains.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DockMenuParse,
    ::testing::Values(
        ParseCase{"item without mark", {item("Play", 4)}, {itemEntry("Play", 4)}},
        ParseCase{"marks on and mixed",
                  {QVariantMap{{"name", "A"}, {"command", 1}, {"enabled", true}, {"mark", 2}},
                   QVariantMap{{"name", "B"}, {"command", 2}, {"enabled", true}, {"mark", 3}}},
                  {itemEntry("A", 1, true, 2), itemEntry("B", 2, true, 3)}},
        ParseCase{"disabled item and negative command", {item("Off", -7, false)}, {itemEntry("Off", -7, false)}},
        ParseCase{"separator", {QVariantMap{{"separator", true}}}, {separatorEntry()}},
        ParseCase{"carbon submenu holder",
                  {QVariantMap{{"name", "More"}, {"sub", QVariantList{item("Inner", 9)}}}},
                  {submenu("More", {itemEntry("Inner", 9)})}},
        ParseCase{"cocoa submenu holder keeps enabled and mark, ignores its number",
                  {QVariantMap{{"name", "More"}, {"enabled", false}, {"mark", 2}, {"menu", 3}, {"sub", QVariantList{}}}},
                  {submenu("More", {}, false, 2)}},
        ParseCase{"unknown keys ignored", {QVariantMap{{"name", "X"}, {"command", 1}, {"enabled", true}, {"colour", "red"}}},
                  {itemEntry("X", 1)}},
        ParseCase{"entries of no kind are left out",
                  {QVariant("text"), QVariantMap{{"command", 1}}, QVariantMap{{"name", 5}, {"command", 1}}, item("Kept", 2)},
                  {itemEntry("Kept", 2)}}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here, so "item without mark"
        // becomes item_without_mark. The resulting names must stay distinct. The cast keeps
        // negative char values from isalnum, for which they are undefined.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(DockMenuDescription, NoDescriptionIsAnEmptyMenu)
{
    // A null node means no description, and a map at the top level is not the list the parser
    // expects; both give no entries.
    EXPECT_TRUE(DockMenuDescription::fromPlist(nullptr).isEmpty());
    EXPECT_TRUE(DockMenuDescription::fromVariant(QVariantMap{{"name", "x"}}).isEmpty());
}

TEST(DockMenuDescription, MenuShowsMarksSeparatorsSubmenusAndDisabledItems)
{
    // The fifth entry is enabled but has no command, to show that the missing command alone
    // disables it.
    const QList<DockMenuEntry> entries = throughPlist({
        QVariantMap{{"name", "Checked"}, {"command", 1}, {"enabled", true}, {"mark", 2}},
        QVariantMap{{"name", "Mixed"}, {"command", 2}, {"enabled", true}, {"mark", 3}},
        QVariantMap{{"separator", true}},
        item("Off", 3, false),
        QVariantMap{{"name", "Rock & Roll"}, {"enabled", true}},
        QVariantMap{{"name", "More"}, {"sub", QVariantList{item("Inner", 42)}}},
    });
    QMenu menu;
    DockMenuDescription::populate(&menu, entries);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 6);

    EXPECT_TRUE(actions[0]->isCheckable());
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ(DockMenuDescription::commandOf(actions[0]), 1);

    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_FALSE(actions[1]->icon().isNull()) << "mixed mark shows as a dash";
    EXPECT_EQ(DockMenuDescription::markOf(actions[1]), 3);

    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_FALSE(actions[3]->isEnabled());

    // Qt reads a single & in action text as a mnemonic mark, so it has to be doubled for the title
    // to appear unchanged.
    EXPECT_EQ(actions[4]->text(), "Rock && Roll") << "no keyboard mnemonic from the title";
    EXPECT_FALSE(actions[4]->isEnabled()) << "an item without a command cannot be chosen";
    EXPECT_FALSE(DockMenuDescription::commandOf(actions[4]).has_value());

    QMenu* sub = actions[5]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(actions[5]->text(), "More");
    EXPECT_TRUE(sub->actions().isEmpty()) << "a submenu is filled when it opens";
    emit sub->aboutToShow();
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(DockMenuDescription::commandOf(sub->actions()[0]), 42);
    emit sub->aboutToShow();
    EXPECT_EQ(sub->actions().size(), 1) << "filled once";
}

// Numbers that are no 32-bit integer count as missing; a description nested or sized past what a
// person can use is cut short instead of being followed.
TEST(DockMenuDescription, HostileNumbersAndSizesAreBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2147483648.0 is one more than the largest 32-bit integer, so it tests the exact upper edge.
    // Converting NaN, infinity or 1e30 to an integer is undefined in C++, so the range has to be
    // checked first.
    for (const QVariant& number : {QVariant(nan), QVariant(1e30), QVariant(-1e30), QVariant(std::numeric_limits<double>::infinity()),
                                   QVariant(2147483648.0)}) {
        const QList<DockMenuEntry> entries = DockMenuDescription::fromVariant(
            QVariantList{QVariantMap{{"name", "Item"}, {"command", number}, {"mark", number}, {"enabled", number}}});
        ASSERT_EQ(entries.size(), 1);
        EXPECT_FALSE(entries[0].command.has_value());
        EXPECT_EQ(entries[0].mark, 0);
        EXPECT_TRUE(entries[0].enabled);
    }
    const QList<DockMenuEntry> exact = DockMenuDescription::fromVariant(
        QVariantList{QVariantMap{{"name", "Item"}, {"command", -2147483648.0}}});
    // The lowest 32-bit integer is still in range. It is written as a subtraction because
    // 2147483648 does not fit a 32-bit int before the minus is applied.
    EXPECT_EQ(exact[0].command, -2147483647 - 1);

    // The leaf list is wrapped 100 times, giving 101 levels.
    QVariant deep = QVariantList{QVariantMap{{"name", "leaf"}, {"command", 1}}};
    for (int i = 0; i < 100; ++i)
        deep = QVariantList{QVariantMap{{"name", "sub"}, {"sub", deep}}};
    // Following the first entry down until a level is empty counts the levels the parser kept.
    int depth = 0;
    for (QList<DockMenuEntry> level = DockMenuDescription::fromVariant(deep); !level.isEmpty(); level = level[0].sub)
        ++depth;
    EXPECT_LE(depth, 16);

    QVariantList wide;
    for (int i = 0; i < 100000; ++i)
        wide.append(QVariantMap{{"name", "x"}, {"command", i}});
    // Of the 100000 entries at most 2000 may survive.
    EXPECT_LE(DockMenuDescription::fromVariant(wide).size(), 2000);
}

} // namespace
