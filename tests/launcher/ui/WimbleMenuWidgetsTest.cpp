/*
 * Checks that a menu group filled later, while idle or on opening, cannot be told from one filled
 * at once. largeMenu makes the entries; openAndWalk pops the built menu up, drives it with the
 * keyboard and returns what it met as a Seen. The first test takes a reference Seen from
 * plainMenu, which uses QMenu directly, and holds the Seen of each way of filling through
 * WimbleMenuWidgets::populate against it. The other two tests delete a group, or entries of one,
 * and look at what remains. The menus are really shown, so the platform must expose windows and
 * deliver keys.
 */
#include "WimbleMenuWidgets.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRect>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

WimbleMenuEntry item(const QString& title, bool enabled = true)
{
    WimbleMenuEntry entry;
    entry.title = title;
    entry.enabled = enabled;
    entry.action = WimbleMenuEntry::Action::OpenItem;
    // The path is made from the title, so a walk can tell by the path alone which entry was
    // chosen: "Program 4" gives "/opt/Program 4".
    entry.paths = {QStringLiteral("/opt/") + title.trimmed()};
    return entry;
}

WimbleMenuEntry group(const QString& title, QList<WimbleMenuEntry> sub)
{
    WimbleMenuEntry entry;
    entry.kind = WimbleMenuEntry::Kind::Submenu;
    entry.title = title;
    entry.sub = std::move(sub);
    return entry;
}

// A menu with one large group holding a separator, a disabled entry and a group of its own.
QList<WimbleMenuEntry> largeMenu(int items)
{
    QList<WimbleMenuEntry> members;
    for (int i = 0; i < items; ++i)
        members.append(item(QStringLiteral("Program %1").arg(i)));
    // The three insertions go in ascending order, so 5, 7 and 9 are also the final places. Program
    // 5 lands at 6 and Program 6 at 8; from place 10 on, place n holds Program n - 3. The group
    // ends up with items + 3 entries.
    members.insert(5, WimbleMenuEntry{WimbleMenuEntry::Kind::Separator, {}, true, {}, {}, {}});
    members.insert(7, item(QStringLiteral("(not here)"), false));
    members.insert(9, group(QStringLiteral("Inner"), {item(QStringLiteral("Deep 1")), item(QStringLiteral("Deep 2"))}));
    // The large group must stay last: the tests find it with actions().last().
    return {item(QStringLiteral("   Configure...")), group(QStringLiteral("   Large"), members)};
}

// What a person sees of a menu: every entry's title, state and submenu, submenus opened.
QStringList shown(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        out.append(action->isSeparator() ? QStringLiteral("---")
                                         : (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text());
        if (action->menu()) {
            // A group that fills when opened may still be empty here. The signal makes it fill
            // before its entries are read, without showing it.
            emit action->menu()->aboutToShow();
            for (const QString& inner : shown(action->menu()))
                out.append(QLatin1Char('|') + inner);
        }
    }
    return out;
}

// What a person meets in the large group of a menu as the tray launcher shows it: the top menu
// pops up, the keyboard walks down to the group and opens it; then the group's picture and
// layout, and the entries the keyboard reaches (walking down 0, 4 and 6 times from where it opens).
struct Seen
{
    QStringList titles;
    QImage picture;
    // The group's own rectangle first, then those of five sample entries.
    QList<QRect> geometry;
    // One list per walk, holding every path performed in it, so an entry that fired twice would
    // show as two paths.
    QList<QStringList> chosen;
};

// The menu made with QMenu's own calls, each entry appended in turn.
void plainMenu(QMenu* menu, const QList<WimbleMenuEntry>& entries, const WimbleMenuWidgets::Perform& perform)
{
    for (const WimbleMenuEntry& entry : entries) {
        if (entry.kind == WimbleMenuEntry::Kind::Separator) {
            menu->addSeparator();
        } else if (entry.kind == WimbleMenuEntry::Kind::Submenu) {
            QMenu* sub = menu->addMenu(entry.title);
            sub->menuAction()->setEnabled(entry.enabled);
            plainMenu(sub, entry.sub, perform);
        } else {
            QAction* action = menu->addAction(entry.title);
            action->setEnabled(entry.enabled);
            QObject::connect(action, &QAction::triggered, action, [entry, perform] { perform(entry); });
        }
    }
}

using Build = std::function<void(QMenu* top, const WimbleMenuWidgets::Perform& perform)>;

Build populated(const QList<WimbleMenuEntry>& entries, WimbleMenuWidgets::Fill fill)
{
    return [entries, fill](QMenu* top, const WimbleMenuWidgets::Perform& perform) {
        WimbleMenuWidgets::populate(top, entries, perform, fill);
    };
}

// How much of the group the idle fill has added when the group opens.
enum class IdleFill { None, Part, Whole };

Seen openAndWalk(const QList<WimbleMenuEntry>& entries, const Build& build, IdleFill idleFill)
{
    Seen seen;
    QStringList chosen;
    QMenu top;
    // The callback refers to the local list, which is declared before the menu and so outlives it.
    build(&top, [&chosen](const WimbleMenuEntry& entry) { chosen.append(entry.paths.value(0)); });
    QMenu* large = top.actions().last()->menu();
    const qsizetype whole = entries.last().sub.size();
    if (idleFill == IdleFill::Whole) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return large->actions().size() == whole; }, 10000))
            << "the group fills itself while nothing happens";
    } else if (idleFill == IdleFill::Part) {
        // One entry a slice, and one pass of the event loop at a time: qWaitFor's passes would run
        // the fill's back-to-back slices to the end.
        const auto slice = WimbleMenuWidgets::setIdleSlice(std::chrono::nanoseconds(0));
        // The fill runs only while the event loop turns, so the loop stops at the first pass that
        // leaves an entry in the group.
        QDeadlineTimer deadline(10000);
        while (large->isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The slice length is shared by all menus; setIdleSlice returned the old one, and putting
        // it back keeps later fills at their usual pace.
        WimbleMenuWidgets::setIdleSlice(slice);
        EXPECT_FALSE(large->isEmpty());
        EXPECT_LT(large->actions().size(), whole) << "opened after the first slices of the idle fill";
    }
    for (const int downs : {0, 4, 6}) {
        top.popup(QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Nothing is active in a menu just popped up: the first Down reaches Configure..., the
        // second the large group, and Right then opens it with its first entry active.
        QTest::keyClick(&top, Qt::Key_Down);
        QTest::keyClick(&top, Qt::Key_Down);
        EXPECT_EQ(top.activeAction(), top.actions().last());
        QTest::keyClick(&top, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(large));
        // Taken in the first round only, before any Down inside the group, so the same entry is
        // highlighted in every picture compared.
        if (seen.picture.isNull()) {
            seen.picture = large->grab().toImage();
            seen.geometry.append(large->geometry());
            // The first entry, the separator, the inner group, one from the middle and the last of
            // the 3003 entries; a wrong height anywhere above would shift the later ones.
            for (const int i : {0, 5, 9, 1500, 3002})
                seen.geometry.append(large->actionGeometry(large->actions().value(i)));
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(large, Qt::Key_Down);
        chosen.clear();
        QTest::keyClick(large, Qt::Key_Return);
        seen.chosen.append(chosen);
        large->hide();
        top.hide();
    }
    // This comes after the walks because shown() fills the group by itself, which would hide how
    // it was filled when the keyboard opened it.
    seen.titles = shown(&top);
    return seen;
}

} // namespace

TEST(WimbleMenuWidgetsTest, AGroupFilledLaterShowsAndWorksAsOneFilledAtOnce)
{
    const QList<WimbleMenuEntry> entries = largeMenu(3000);
    const Seen plain = openAndWalk(entries, [&entries](QMenu* top, const WimbleMenuWidgets::Perform& perform) {
        plainMenu(top, entries, perform);
    }, IdleFill::None);
    // Four Downs from Program 0 reach Program 4. Six go on over the separator to Program 5 and
    // over the disabled entry to Program 6.
    EXPECT_EQ(plain.chosen, (QList<QStringList>{{"/opt/Program 0"}, {"/opt/Program 4"}, {"/opt/Program 6"}}))
        << "the keyboard passes over the separator and the disabled entry";
    EXPECT_TRUE(plain.titles.contains(QStringLiteral("||Deep 2")));
    const struct
    {
        const char* name;
        WimbleMenuWidgets::Fill fill;
        IdleFill idle;
    } ways[] = {{"filled at once", WimbleMenuWidgets::Fill::Now, IdleFill::None},
                {"opened before any idle fill", WimbleMenuWidgets::Fill::WhenOpened, IdleFill::None},
                {"opened during the idle fill", WimbleMenuWidgets::Fill::WhenOpened, IdleFill::Part},
                {"opened after the idle fill", WimbleMenuWidgets::Fill::WhenOpened, IdleFill::Whole}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const Seen ours = openAndWalk(entries, populated(entries, way.fill), way.idle);
        EXPECT_EQ(ours.geometry, plain.geometry);
        EXPECT_EQ(ours.picture, plain.picture) << "the same picture";
        EXPECT_EQ(ours.chosen, plain.chosen);
        EXPECT_EQ(ours.titles, plain.titles);
    }
}

TEST(WimbleMenuWidgetsTest, AMenuGoneBeforeItsIdleFillIsLeftAlone)
{
    auto top = std::make_unique<QMenu>();
    WimbleMenuWidgets::populate(top.get(), largeMenu(2000), [](const WimbleMenuEntry&) {},
                                WimbleMenuWidgets::Fill::WhenOpened);
    QMenu* large = top->actions().last()->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !large->isEmpty(); }, 10000));
    // Deleting a QMenu deletes its menuAction too, so the entry that opened it also leaves the top
    // menu.
    delete large;
    // Lets the event loop run, so that any fill step still queued for the deleted group would come
    // up now.
    QTest::qWait(400);
    EXPECT_EQ(top->actions().size(), 1) << "only Configure... is left";
    top.reset();
    QTest::qWait(50);
}

TEST(WimbleMenuWidgetsTest, AnEntryDeletedFromAFilledGroupLeavesIt)
{
    for (const auto fill : {WimbleMenuWidgets::Fill::Now, WimbleMenuWidgets::Fill::WhenOpened}) {
        SCOPED_TRACE(fill == WimbleMenuWidgets::Fill::Now ? "filled at once" : "filled when opened");
        QMenu top;
        WimbleMenuWidgets::populate(&top, largeMenu(50), [](const WimbleMenuEntry&) {}, fill);
        QMenu* large = top.actions().last()->menu();
        // Makes both kinds of group complete before counting: 50 programs, the separator, the
        // disabled entry and the inner group are 53.
        emit large->aboutToShow();
        ASSERT_EQ(large->actions().size(), 53);
        QAction* gone = large->actions().at(20);
        // The group is the only object holding the action, so deleting the action has one place to
        // be taken out of.
        EXPECT_EQ(gone->associatedObjects(), QList<QObject*>{large});
        delete gone;
        delete large->actions().at(9)->menu(); // the inner group, and the entry that opens it
        EXPECT_EQ(large->actions().size(), 51);
        // Only the pointer's value is compared; the deleted action is not touched.
        EXPECT_FALSE(large->actions().contains(gone));
        large->popup(QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(large));
        EXPECT_FALSE(large->grab().isNull());
        large->hide();
    }
}
