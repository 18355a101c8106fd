/*
 * Checks which observers a posted notification reaches, in what order, and what happens when the
 * set of observers changes. The handlers write to a shared list or counter, so each expectation
 * shows both who was called and when. Delivery is synchronous: results are compared right after
 * each post, with no event loop running.
 */
#include "NotificationCenter.h"

#include "QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(NotificationCenterTest, DeliversByNameAndObjectInTheOrderObserversWereAdded)
{
    NotificationCenter center;
    QObject observer, window, otherWindow;
    QStringList seen;
    // A null object takes the notification from any sender.
    center.addObserver(&observer, "DataChanged", nullptr, [&](const Notification& n) {
        seen << "any:" + n.name + (n.object == &window ? "/window" : "/other");
    });
    center.addObserver(&observer, "DataChanged", &window, [&](const Notification& n) {
        seen << "window:" + n.userInfo.value("why").toString();
    });
    // A null name takes every name, so this one also hears "ToggleTooltips".
    center.addObserver(&observer, QString(), nullptr, [&](const Notification& n) { seen << "all:" + n.name; });

    center.postNotification("DataChanged", &window, {{"why", "drop"}});
    center.postNotification("DataChanged", &otherWindow);
    center.postNotification("ToggleTooltips");
    EXPECT_EQ(seen, (QStringList{"any:DataChanged/window", "window:drop", "all:DataChanged", "any:DataChanged/other",
                                 "all:DataChanged", "all:ToggleTooltips"}));
}

TEST(NotificationCenterTest, RemovedAndDestroyedObserversAreNotCalled)
{
    NotificationCenter center;
    QObject keeper;
    auto leaver = std::make_unique<QObject>();
    int kept = 0, left = 0;
    center.addObserver(&keeper, "A", nullptr, [&](const Notification&) { ++kept; });
    center.addObserver(&keeper, "B", nullptr, [&](const Notification&) { ++kept; });
    center.addObserver(leaver.get(), "A", nullptr, [&](const Notification&) { ++left; });

    // Only the registration for "B" goes; the keeper still hears "A" below.
    center.removeObserver(&keeper, "B", nullptr);
    center.postNotification("B");
    EXPECT_EQ(kept, 0);
    // The observer dies without removeObserver, so the center itself has to stop calling its
    // handler.
    leaver.reset();
    center.postNotification("A");
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(left, 0);
    center.removeObserver(&keeper);
    center.postNotification("A");
    EXPECT_EQ(kept, 1);
}

TEST(NotificationCenterTest, ObserversChangedDuringDeliveryTakeEffectSafely)
{
    NotificationCenter center;
    QObject first, second, late;
    QStringList seen;
    center.addObserver(&first, "Go", nullptr, [&](const Notification&) {
        seen << "first";
        center.removeObserver(&second);
        // An observer added during delivery waits for the next post. The second "Go" adds late
        // once more, but only the earlier registration is heard, hence a single "late".
        center.addObserver(&late, "Go", nullptr, [&](const Notification&) { seen << "late"; });
        // The size is 1 only in the first delivery, so "Nested" is posted once.
        if (seen.size() == 1)
            center.postNotification("Nested");
    });
    center.addObserver(&second, "Go", nullptr, [&](const Notification&) { seen << "second"; });
    center.addObserver(&second, "Nested", nullptr, [&](const Notification&) { seen << "nested"; });

    center.postNotification("Go");
    EXPECT_EQ(seen, QStringList{"first"}); // second was removed before its turn, nested too
    center.postNotification("Go");
    EXPECT_EQ(seen, (QStringList{"first", "first", "late"}));
}

} // namespace
