/*
 * Drives a shown tab view with mouse, keys, resizes and direct calls, then checks the selection,
 * the geometry and the signals that result. Most tests share a fixture whose view starts empty and
 * is filled by a helper; the label and scrolling test builds a fresh view for each tab count.
 * Narrowed widths are compared with a slow, simple calculation written out in the test.
 * Coordinates come from the view's own tabRect and contentRect, so the checks follow the font in
 * use, and tests that look for deletion flush Qt's deferred deletes first.
 */
#include "TabView.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QToolButton>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class TabViewTest : public ::testing::Test
{
protected:
    // The view must be shown before items are added, because isVisible on a child widget is true
    // only while its ancestors are visible too.
    TabViewTest()
    {
        tabs.resize(400, 300);
        tabs.show();
    }

    // Gives each item its own identifier object and an empty view. The raw pointer stays usable
    // for the test only as long as the item is not removed from the view.
    TabViewItem* add(const QString& label)
    {
        auto* item = new TabViewItem(new QObject);
        item->setLabel(label);
        item->setView(new QWidget);
        tabs.addTabViewItem(item);
        return item;
    }

    QStringList labels() const
    {
        QStringList list;
        for (TabViewItem* item : tabs.tabViewItems())
            list << item->label();
        return list;
    }

    TabView tabs;
};

TEST_F(TabViewTest, TheFirstItemIsSelectedAndOnlyTheSelectedViewShowsInTheContentArea)
{
    TabViewItem* apps = add("Apps");
    TabViewItem* docs = add("Docs");
    EXPECT_EQ(tabs.selectedTabViewItem(), apps);
    EXPECT_TRUE(apps->view()->isVisible());
    EXPECT_FALSE(docs->view()->isVisible());
    EXPECT_EQ(apps->view()->geometry(), tabs.contentRect());

    QSignalSpy selected(&tabs, &TabView::didSelectTabViewItem);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
    EXPECT_EQ(tabs.selectedTabViewItem(), docs);
    EXPECT_TRUE(docs->view()->isVisible());
    EXPECT_FALSE(apps->view()->isVisible());
    // Selecting the item that is already selected emits nothing, so the count below stays at the
    // one from the click.
    tabs.selectTabViewItem(docs);
    EXPECT_EQ(selected.count(), 1);

    tabs.resize(500, 350);
    EXPECT_EQ(docs->view()->geometry(), tabs.contentRect());
}

TEST_F(TabViewTest, TabsAreFoundByPointAndNotBetweenOrBelowThem)
{
    add("Apps");
    add("Documents");
    add("+");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs.tabViewItemAtPoint(tabs.tabRect(i).center()), tabs.tabViewItemAtIndex(i));
    EXPECT_EQ(tabs.tabViewItemAtPoint(tabs.contentRect().center()), nullptr);
    EXPECT_EQ(tabs.tabViewItemAtPoint({1, 1}), nullptr);
    // QRect's right() is the last point inside the rectangle, so adding one and meeting the next
    // left() means that the tabs touch without gap or overlap.
    EXPECT_EQ(tabs.tabRect(0).right() + 1, tabs.tabRect(1).left());
}

TEST_F(TabViewTest, WithoutTabsTheViewFillsTheWidgetAndClicksSelectNothing)
{
    TabViewItem* apps = add("Apps");
    TabViewItem* docs = add("Docs");
    tabs.setDrawsTabs(false);
    EXPECT_EQ(tabs.contentRect(), tabs.rect());
    EXPECT_EQ(apps->view()->geometry(), tabs.rect());
    // At the width of 400 this clicks at (220, 5), near the top edge, which must now belong to the
    // view and not to a tab.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(tabs.width() / 2 + 20, 5));
    EXPECT_EQ(tabs.selectedTabViewItem(), apps);
    // The owner selects; the new view takes the whole widget too.
    tabs.selectTabViewItem(docs);
    EXPECT_EQ(docs->view()->geometry(), tabs.rect());
    tabs.setDrawsTabs(true);
    EXPECT_EQ(docs->view()->geometry(), tabs.contentRect());
    EXPECT_LT(docs->view()->geometry().height(), tabs.height());
}

TEST_F(TabViewTest, RemovingAnItemDeletesItsViewAndIdentifierAndSelectsANeighbour)
{
    add("Apps");
    TabViewItem* docs = add("Docs");
    add("Web");
    tabs.selectTabViewItem(docs);
    // Guarded pointers turn null when their objects are destroyed, which lets the test observe the
    // deletion without touching freed memory.
    QPointer<QObject> identifier = docs->identifier();
    QPointer<QWidget> view = docs->view();

    tabs.removeTabViewItem(docs);
    EXPECT_EQ(labels(), QStringList({"Apps", "Web"}));
    // With Apps, Docs and Web, removing the selected Docs passes the selection to the right-hand
    // neighbour, not back to Apps.
    EXPECT_EQ(tabs.selectedTabViewItem()->label(), "Web");
    // Deferred deletes wait for control to return to an event loop, which does not happen inside
    // the test body, so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(identifier.isNull());
    EXPECT_TRUE(view.isNull());
}

TEST_F(TabViewTest, ATakenItemCanBeInsertedElsewhereWithItsViewAndIdentifier)
{
    add("Apps");
    add("Docs");
    TabViewItem* web = add("Web");
    QObject* identifier = web->identifier();
    // Taking hands the item back without destroying it or what it carries; removing would delete
    // its view and identifier. The index 0 counts in the list that is left after the take.
    tabs.insertTabViewItem(tabs.takeTabViewItem(web), 0);
    EXPECT_EQ(labels(), QStringList({"Web", "Apps", "Docs"}));
    EXPECT_EQ(tabs.indexOfTabViewItemWithIdentifier(identifier), 0);
    tabs.selectTabViewItemAtIndex(0);
    EXPECT_TRUE(web->view()->isVisible());
    EXPECT_EQ(web->view()->parentWidget(), &tabs);
}

TEST_F(TabViewTest, ANewViewReplacesTheOldOneInPlace)
{
    TabViewItem* apps = add("Apps");
    // Apps is the selected item, so the replacement has to be made visible and sized at once,
    // without a new selection.
    QPointer<QWidget> old = apps->view();
    auto* fresh = new QWidget;
    apps->setView(fresh);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(fresh->geometry(), tabs.contentRect());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(TabViewTest, TruncatedLabelsKeepEveryTabInsideTheView)
{
    tabs.resize(300, 200);
    for (const QString& label : {"Applications and more", "Documents of the week", "Bookmarks everywhere", "+", "info"})
        add(label);
    tabs.setAllowsTruncatedLabels(true);
    EXPECT_GE(tabs.tabRect(0).left(), 0);
    EXPECT_LE(tabs.tabRect(4).right(), tabs.width());
    EXPECT_EQ(tabs.tabViewItemAtPoint(tabs.tabRect(4).center())->label(), "info");
}

// A tab narrowed below its label shows the whole label in its tooltip; a whole one shows the
// view's own tooltip.
TEST_F(TabViewTest, ANarrowedTabShowsItsWholeLabelInTheTooltip)
{
    tabs.resize(260, 200);
    for (const QString& label : {"Applications and more", "Documents of the week", "Bookmarks everywhere", "+"})
        add(label);
    tabs.setAllowsTruncatedLabels(true);
    tabs.setToolTip("How to use the dock");
    const struct
    {
        int index;
        QString tip;
    } cases[] = {{0, "Applications and more"}, {2, "Bookmarks everywhere"}, {3, "How to use the dock"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const QPoint at = tabs.tabRect(c.index).center();
        // The event is sent directly to the view, so the test depends neither on a hovering
        // pointer nor on the tooltip delay.
        QHelpEvent help(QEvent::ToolTip, at, tabs.mapToGlobal(at));
        QApplication::sendEvent(&tabs, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.tip);
        QToolTip::hideText();
        // A tip can linger for a moment after hideText. Without this wait the next case could find
        // the previous tip still visible.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }
}

// Narrowing tabs to fit takes a point at a time from the widest tab that may still give one (the
// first of equals first); no tab goes below the start of its label and an ellipsis. The widths
// come out as that rule gives them, for a few tabs and for hundreds, fitting or scrolling.
TEST_F(TabViewTest, NarrowedTabsTakeThePointsFromTheWidestFirst)
{
    tabs.setAllowsTruncatedLabels(true);
    // Works out the expected widths for the given room by taking one point per pass. It is slow
    // but easy to check against the rule, and it reads the items afresh, so it must run after the
    // tabs were added.
    const auto reference = [this](int available) {
        QList<int> widths;
        QList<int> floors;
        int total = 0;
        for (TabViewItem* item : tabs.tabViewItems()) {
            const QString label = item->label();
            // The natural width is the text plus 24, but at least 36: a text of 50 gives 74, and
            // one of 5 gives 36.
            const int w = qMax(36, tabs.fontMetrics().horizontalAdvance(label) + 24);
            const qreal start = QFontMetricsF(tabs.font()).horizontalAdvance(label.left(3) + QChar(0x2026));
            widths << w;
            // Labels of up to three characters never shrink. Longer ones may go down to three
            // characters and an ellipsis, rounded up, plus 1 and 24, though not below 36 and not
            // above their natural width. A start of 30.2 gives 31 + 1 + 24 = 56.
            floors << (label.size() <= 3 ? w : qMin(w, qMax(36, int(std::ceil(start)) + 1 + 24)));
            total += w;
        }
        int excess = total - available;
        // With widths 100, 90 and 40 and an excess of 12, the first gives ten points to reach 90,
        // then one more as the first of equals, then the second gives one: 89, 89, 40, if their
        // floors allow it.
        while (excess > 0) {
            int widest = -1;
            // The strict comparison between widths keeps the earlier tab when two are equal; a
            // greater-or-equal would take from the last one instead.
            for (int i = 0; i < widths.size(); ++i)
                if (widths.at(i) > floors.at(i) && (widest < 0 || widths.at(i) > widths.at(widest)))
                    widest = i;
            // Every tab stands at its floor, so the remaining excess cannot be removed and the
            // widths add up to more than the room.
            if (widest < 0)
                break;
            --widths[widest];
            --excess;
        }
        return widths;
    };
    const QStringList labels = {"Apps", "A much longer tab label", "Web", "Documents of the year", "Mail", "x"};
    // Tabs pile up over the rounds, giving 6, 12 and 18. The number added in later rounds also
    // changes the floors: "Web" is too short to shrink, but "Web1" has four characters and may.
    for (int round = 0; round < 3; ++round) {
        for (const QString& label : labels)
            add(label + (round ? QString::number(round) : QString()));
        for (int width : {900, 400, 260, 120}) {
            SCOPED_TRACE(std::to_string(tabs.numberOfTabViewItems()) + " tabs in " + std::to_string(width));
            tabs.resize(width, 300);
            // The tabs have the view's width less 4 to share, so 260 leaves 256.
            const QList<int> expected = reference(width - 2 * 2);
            QList<int> shown;
            for (int i = 0; i < tabs.numberOfTabViewItems(); ++i)
                shown << tabs.tabRect(i).width();
            EXPECT_EQ(shown, expected);
        }
    }
}

// The labels a dock's tabs might have; "+" and "info" stand last, as in the standard skin.
QStringList dockLabels(int count)
{
    const QStringList labels = {"Applications", "Documents", "Internet", "Utilities", "Pictures",
                                "Music", "Movies", "Downloads", "Projects", "Games"};
    // The count includes the two fixed labels, so 5 gives three names, "+" and "info". It must be
    // from 2 to 12: a length of -1 makes mid return the whole list, and above 12 there are no more
    // names to take.
    QStringList chosen = labels.mid(0, count - 2);
    return chosen << "+" << "info";
}

// A press and release on a tab or an arrow, as the user's mouse makes it.
void click(QWidget* widget, const QPoint& at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// In a view as wide as a new dock's window, every label shows its start (never only an ellipsis),
// and every tab can be brought into sight with the arrows and clicked; the arrows show only when
// the tabs do not fit.
TEST(TabViewLabelsTest, LabelsKeepTheirStartAndEveryTabCanBeScrolledToAndClicked)
{
    const struct
    {
        int count;
        bool scrolls;
    } cases[] = {{5, false}, {6, false}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " tabs");
        TabView tabs;
        tabs.setAllowsTruncatedLabels(true);
        // This is 363 wide, the same width that the test for tabs selected out of sight uses.
        tabs.resize(375 - 2 * 6, 240);
        tabs.show();
        for (const QString& label : dockLabels(c.count)) {
            auto* item = new TabViewItem;
            item->setLabel(label);
            item->setView(new QWidget);
            tabs.addTabViewItem(item);
        }
        // The arrows are looked up by object name, so renaming them in the view breaks this test.
        auto* left = tabs.findChild<QToolButton*>("TabScrollLeft");
        auto* right = tabs.findChild<QToolButton*>("TabScrollRight");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(tabs.scrollsTabs(), c.scrolls);
        EXPECT_EQ(right->isVisible(), c.scrolls);
        EXPECT_EQ(left->isVisible(), c.scrolls);
        EXPECT_FALSE(left->isEnabled() && left->isVisible()) << "nothing to the left at first";

        QSignalSpy selected(&tabs, &TabView::didSelectTabViewItem);
        for (int i = 0; i < tabs.numberOfTabViewItems(); ++i) {
            const QString label = tabs.tabViewItemAtIndex(i)->label();
            SCOPED_TRACE(label.toStdString());
            const QString shown = tabs.shownLabel(i, tabs.tabRect(i).width());
            EXPECT_TRUE(shown.startsWith(label.left(3))) << shown.toStdString();
            // The step limit makes a scroll arrow that does not move the tabs fail at the
            // assertion below instead of looping forever.
            for (int step = 0; step < c.count && !tabs.visibleTabArea().contains(tabs.tabRect(i)); ++step)
                click(right, right->rect().center());
            ASSERT_TRUE(tabs.visibleTabArea().contains(tabs.tabRect(i)));
            click(&tabs, tabs.tabRect(i).center());
            EXPECT_EQ(tabs.selectedTabViewItem(), tabs.tabViewItemAtIndex(i));
        }
        // The first tab was selected before the spy was connected, so clicking it emits nothing:
        // 12 tabs give 11 signals.
        EXPECT_EQ(selected.count(), tabs.numberOfTabViewItems() - 1);
        if (c.scrolls) {
            // At the end the right arrow has nothing more; the left one goes back to the first tab.
            EXPECT_FALSE(right->isEnabled());
            EXPECT_GE(tabs.tabRect(tabs.numberOfTabViewItems() - 1).right(), tabs.visibleTabArea().right() - 1);
            for (int step = 0; step < c.count && left->isEnabled(); ++step)
                click(left, left->rect().center());
            EXPECT_EQ(tabs.tabRect(0).left(), 0);
            EXPECT_TRUE(right->isEnabled());
            // Once scrolled back to the start, later tabs can lie beneath the arrows by their
            // geometry; a point there must still not hit one.
            EXPECT_EQ(tabs.tabViewItemAtPoint(right->geometry().center()), nullptr) << "no tab under the arrows";
        }
    }
}

// Ctrl+Tab and Ctrl+PgDn select the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the previous one, and
// they wrap at the ends; from the selected tab's view too, as a focused control passes them on.
// A key selection is a selection like a click: the same signal, once per step.
TEST_F(TabViewTest, CtrlTabAndCtrlPageKeysStepThroughTheTabsAndWrap)
{
    for (const QString& label : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        add(label);
    // Each expected string holds the label selected after each of four presses, starting from A.
    // Going forward gives B, C, A, B and going back C, B, A, C. Shift+Tab may arrive as Backtab or
    // as Tab with Shift, so both are tried.
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    } cases[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "BCAB"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "CBAC"},
        {"Ctrl+Shift+Tab as Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "CBAC"},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, "BCAB"},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, "CBAC"},
        {"PgDn", Qt::Key_PageDown, Qt::NoModifier, "AAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from A again, and the spy is made afterwards so that this reset is not
        // counted.
        tabs.selectFirstTabViewItem();
        QSignalSpy selected(&tabs, &TabView::didSelectTabViewItem);
        QString seen;
        for (int press = 0; press < 4; ++press) {
            // Even presses go to the tab view and odd ones to the selected item's plain widget,
            // which ignores the key so that Qt passes it up to its parent.
            QWidget* target = press % 2 ? tabs.selectedTabViewItem()->view() : static_cast<QWidget*>(&tabs);
            QTest::keyClick(target, c.key, c.modifiers);
            seen += tabs.selectedTabViewItem()->label();
            EXPECT_TRUE(tabs.selectedTabViewItem()->view()->isVisible());
        }
        EXPECT_EQ(seen, c.expected);
        // "AAAA" stands for a key that must select nothing, hence no signal; each other case
        // changes the selection on all four presses.
        EXPECT_EQ(selected.count(), c.expected.count(QLatin1Char('A')) == 4 ? 0 : 4);
    }
    tabs.setDrawsTabs(false);
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs.selectedTabViewItem()->label(), "A") << "without tabs the owner selects";
}

// A tab selected by key or by its owner out of sight is scrolled into sight.
TEST_F(TabViewTest, ATabSelectedOutOfSightIsScrolledIntoSight)
{
    tabs.setAllowsTruncatedLabels(true);
    tabs.resize(363, 240);
    for (const QString& label : dockLabels(12))
        add(label);
    ASSERT_TRUE(tabs.scrollsTabs());
    const int last = tabs.numberOfTabViewItems() - 1;
    EXPECT_FALSE(tabs.visibleTabArea().contains(tabs.tabRect(last)));
    // Stepping back from the first tab wraps to the last, which is the farthest out of sight; the
    // next key wraps forward and must scroll all the way back.
    QTest::keyClick(&tabs, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs.selectedTabViewItem(), tabs.tabViewItemAtIndex(last));
    EXPECT_TRUE(tabs.visibleTabArea().contains(tabs.tabRect(last)));
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs.selectedTabViewItem(), tabs.tabViewItemAtIndex(0));
    EXPECT_TRUE(tabs.visibleTabArea().contains(tabs.tabRect(0)));
    tabs.selectTabViewItemAtIndex(6);
    EXPECT_TRUE(tabs.visibleTabArea().contains(tabs.tabRect(6)));
}

} // namespace
