/*
 * Posts notifications through the shared center and checks which observers receive them. Each test
 * first moves to a private session bus, registers Recorder objects under names holding the process
 * id, posts, and then runs the event loop until the notices arrive. The last test sends the bus
 * signal from another program, which fixes the form of the message on the bus. Observers are
 * removed at the end because the center outlives them.
 */
#include "DistributedNotificationCenter.h"
#include "PrivateBus.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Names of this process only: test processes may share one session bus.
QString unique(const char* name)
{
    return QStringLiteral("org.desksuite.test.core.%1.%2").arg(QCoreApplication::applicationPid()).arg(name);
}

// Serves both as the observer's identity, by its address, and as the store for what arrives. The
// handler captures this, so a Recorder must stay in place until it has been removed from the
// center.
struct Recorder
{
    QList<DistributedNotification> received;
    DistributedNotificationCenter::Handler handler()
    {
        return [this](const DistributedNotification& n) { received.append(n); };
    }
};

TEST(DistributedNotificationCenter, PostsReachObserversOfTheirNameAndObjectWithTheUserInfo)
{
    // Notices of tests running beside this one stay on their own bus.
    ASSERT_TRUE(usePrivateSessionBus());
    DistributedNotificationCenter& center = DistributedNotificationCenter::defaultCenter();
    Recorder any, only, other, everything;
    const QString name = unique("Changed");
    center.addObserver(&any, name, QString(), any.handler());
    center.addObserver(&only, name, "disc1", only.handler());
    center.addObserver(&other, unique("Other"), QString(), other.handler());
    // An empty name and an empty object match everything.
    center.addObserver(&everything, QString(), QString(), everything.handler());

    // The map is later compared whole, so number, boolean, text and nested list must all come back
    // as they were sent.
    const QVariantMap info{{"server", "example.org"}, {"port", 888LL}, {"list", QVariantList{true, "two"}}};
    EXPECT_TRUE(center.postNotification(name, "disc1", info));
    EXPECT_TRUE(center.postNotification(name, "disc2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return any.received.size() == 2; }, 5000));
    // Leaves time for a notice delivered twice or to the wrong observer to show up before the
    // exact counts below.
    QTest::qWait(50);

    // Each notice with its own object and user info, whichever came first.
    const qsizetype first = any.received[0].object == "disc1" ? 0 : 1;
    EXPECT_EQ(any.received[first].object, "disc1");
    EXPECT_EQ(any.received[first].userInfo, info);
    EXPECT_EQ(any.received[1 - first].object, "disc2");
    EXPECT_TRUE(any.received[1 - first].userInfo.isEmpty());
    ASSERT_EQ(only.received.size(), 1);
    EXPECT_EQ(only.received[0].name, name);
    EXPECT_TRUE(other.received.isEmpty());
    // Only a lower bound, since this observer also receives notices of other names.
    EXPECT_GE(everything.received.size(), 2);

    for (Recorder* r : {&any, &only, &other, &everything})
        center.removeObserver(r);
    EXPECT_EQ(center.observationCount(&any), 0);
}

TEST(DistributedNotificationCenter, UserInfoWithoutAPropertyListFormIsNotPosted)
{
    ASSERT_TRUE(usePrivateSessionBus());
    DistributedNotificationCenter& center = DistributedNotificationCenter::defaultCenter();
    Recorder r;
    const QString name = unique("Unposted");
    center.addObserver(&r, name, QString(), r.handler());
    // QSize has no property list type, so the post must report failure and send nothing, not even
    // a notice without the user info.
    EXPECT_FALSE(center.postNotification(name, QString(), {{"size", QSize(3, 4)}}));
    // That nothing arrives cannot be waited for, so the event loop runs for a fixed time.
    QTest::qWait(100);
    EXPECT_TRUE(r.received.isEmpty());
    center.removeObserver(&r);
}

// Another process's signal on the session bus arrives as a notification.
TEST(DistributedNotificationCenter, SignalsFromOtherProcessesArrive)
{
    ASSERT_TRUE(usePrivateSessionBus());
    DistributedNotificationCenter& center = DistributedNotificationCenter::defaultCenter();
    if (!center.isOnBus())
        GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    Recorder r;
    const QString name = unique("FromOutside");
    center.addObserver(&r, name, "outside", r.handler());
    const QByteArray plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key><string>v</string></dict></plist>";
    QStringList bytes;
    // dbus-send takes a byte array as decimal numbers with commas between them: '<' becomes 60.
    // The cast to uchar keeps bytes above 127 from turning negative.
    for (char c : plist)
        bytes.append(QString::number(uchar(c)));
    // Waits for dbus-send to finish and returns its exit code, or a negative number if it could
    // not run. The signal carries the name, the object and the property list bytes, in that order.
    const int status = QProcess::execute("dbus-send", {"--session", "--type=signal", "/org/desksuite/DistributedNotifications",
                                                       "org.desksuite.DistributedNotifications.Posted", "string:" + name,
                                                       "string:outside", "array:byte:" + bytes.join(',')});
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.received.isEmpty(); }, 5000));
    EXPECT_EQ(r.received[0].userInfo, (QVariantMap{{"k", "v"}}));
    center.removeObserver(&r);
}

} // namespace
