/*
 * Holds setItemTitles to the result of removeAllItems followed by one insertItem per title. Two
 * buttons are filled, one each way, and compared by text, count, selection and menu; then the menu
 * entries of the button filled at once are triggered to check the signal and the selection.
 */
#include "PullDownButton.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QStringList menuTitles(const PullDownButton& button)
{
    QStringList titles;
    for (const QAction* action : button.menu()->actions())
        titles.append(action->text());
    return titles;
}

// Items set all at once give the button, the menu and the choices that inserting them one by one
// gives, also over items set before.
TEST(PullDownButtonTest, ItemsSetAtOnceActAsItemsInsertedOneByOne)
{
    const QStringList earlier{QStringLiteral("M+"), QStringLiteral("Memory 1:0"), QStringLiteral("Memory 2:0"),
                              QStringLiteral("Memory 3:0")};
    // Every list is shorter than the four earlier titles, so an item left behind would show in the
    // count or the menu.
    const QList<QStringList> cases{
        {QStringLiteral("MR"), QStringLiteral("Memory 1:2.5"), QStringLiteral("Memory 2:0")},
        {QStringLiteral("MC")},
        {}};
    for (const QStringList& items : cases) {
        PullDownButton inserted, atOnce;
        for (PullDownButton* button : {&inserted, &atOnce}) {
            button->setItemTitles(earlier);
            // A selection other than the first makes a stale index visible after the items are
            // replaced.
            button->selectItem(2);
        }
        inserted.removeAllItems();
        for (int i = 0; i < items.size(); ++i)
            inserted.insertItem(items.at(i), i);
        atOnce.setItemTitles(items);

        const QString shown = items.join(QLatin1Char('|'));
        EXPECT_EQ(atOnce.itemTitles(), items) << shown.toStdString();
        EXPECT_EQ(atOnce.text(), inserted.text()) << shown.toStdString();
        EXPECT_EQ(atOnce.numberOfItems(), inserted.numberOfItems());
        EXPECT_EQ(atOnce.indexOfSelectedItem(), inserted.indexOfSelectedItem());
        EXPECT_EQ(menuTitles(atOnce), menuTitles(inserted)) << shown.toStdString();
        // Item 1 is the menu's action 0, hence choice - 1. Lists of one title or none skip this
        // loop.
        for (int choice = 1; choice < items.size(); ++choice) {
            QSignalSpy chosen(&atOnce, &PullDownButton::activated);
            atOnce.menu()->actions().at(choice - 1)->trigger();
            ASSERT_EQ(chosen.size(), 1);
            EXPECT_EQ(chosen.at(0).at(0).toInt(), choice);
            EXPECT_EQ(atOnce.indexOfSelectedItem(), choice);
        }
    }
}

} // namespace
