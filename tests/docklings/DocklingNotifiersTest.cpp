/*
 * Sends notifications through CDocklingNotifiers and checks who receives them, first within this
 * process and finally between it and a dock host. An observer is registered by name and optional
 * object with a callback and a raw pointer, and that pointer comes back as the callback's first
 * argument. Tests post first and then run the event loop until the expected count is reached.
 * Registrations are withdrawn before the observers they point to go out of scope.
 */
#include "CDocklingNotifiers.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "TestBundles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Received
{
    QString name;
    QString object;
    QVariantMap userInfo;
};

struct Observer
{
    QList<Received> received;
    // The registered pointer must have been an Observer*, since the cast back from void* is
    // unchecked.
    static void callback(void* observer, const QString& name, const QString& object, const QVariantMap& userInfo)
    {
        static_cast<Observer*>(observer)->received.append({name, object, userInfo});
    }
};

// Names of this process only: test processes may share one session bus.
QString unique(const char* name)
{
    return QStringLiteral("org.desksuite.test.%1.%2").arg(QCoreApplication::applicationPid()).arg(name);
}

TEST(CDocklingNotifiers, ObserversReceiveMatchingNotificationsWithTheirUserInfo)
{
    // Notices of tests running beside this one stay on their own bus.
    ASSERT_TRUE(usePrivateSessionBus());
    CDocklingNotifiers notifiers;
    Observer any, only, other;
    const QString name = unique("Changed");
    // An empty object matches notices from any object, so this observer gets disc1 and disc2 while
    // the next gets disc1 alone.
    notifiers.RegisterHandler(name, Observer::callback, &any, QString(), 4);
    notifiers.RegisterHandler(name, Observer::callback, &only, "disc1", 4);
    notifiers.RegisterHandler(unique("Other"), Observer::callback, &other, QString(), 4);

    const QVariantMap info{{"server", "example.org"}, {"port", 888LL}, {"lookups", true}, {"list", QVariantList{1LL, "two"}}};
    EXPECT_EQ(notifiers.PostNotification(name, true, "disc1", info), carbon::kNoErr);
    EXPECT_EQ(notifiers.PostNotification(name, true, "disc2", {}), carbon::kNoErr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return any.received.size() == 2; }, 5000));
    // The wait above ends at the second notice; the extra 50 ms let an unwanted one arrive before
    // the counts are checked.
    QTest::qWait(50);

    // Each notice with its own object and user info, whichever came first.
    const qsizetype first = any.received[0].object == "disc1" ? 0 : 1;
    EXPECT_EQ(any.received[first].name, name);
    EXPECT_EQ(any.received[first].object, "disc1");
    EXPECT_EQ(any.received[first].userInfo, info);
    EXPECT_EQ(any.received[1 - first].object, "disc2");
    EXPECT_TRUE(any.received[1 - first].userInfo.isEmpty());
    ASSERT_EQ(only.received.size(), 1) << "only its object";
    EXPECT_EQ(only.received[0].object, "disc1");
    EXPECT_TRUE(other.received.isEmpty());
    // The observers are declared after notifiers and so destroyed before it; their addresses are
    // withdrawn while they are still valid.
    notifiers.RemoveAllHandlers(&any);
    notifiers.RemoveAllHandlers(&only);
    notifiers.RemoveAllHandlers(&other);
}

TEST(CDocklingNotifiers, RemovedObservationsReceiveNothing)
{
    ASSERT_TRUE(usePrivateSessionBus());
    CDocklingNotifiers notifiers;
    Observer observer;
    const QString first = unique("First");
    const QString second = unique("Second");
    notifiers.RegisterHandler(first, Observer::callback, &observer, QString(), 4);
    notifiers.RegisterHandler(second, Observer::callback, &observer, QString(), 4);
    EXPECT_EQ(notifiers.RemoveHandler(first, &observer, QString()), carbon::kNoErr);
    // The removed name is posted first, so a stray delivery would show up as a wrong name or
    // count.
    notifiers.PostNotification(first, true, QString(), {});
    notifiers.PostNotification(second, true, QString(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.received.size() == 1; }, 5000));
    EXPECT_EQ(observer.received[0].name, second);

    EXPECT_EQ(notifiers.RemoveAllHandlers(&observer), carbon::kNoErr);
    EXPECT_EQ(carbon::DistributedNotifications::center().observationCount(&observer), 0);
    notifiers.PostNotification(second, true, QString(), {});
    // Nothing is due, so there is no count to wait for; the pause gives a wrong delivery time to
    // appear.
    QTest::qWait(100);
    EXPECT_EQ(observer.received.size(), 1);
}

TEST(CDocklingNotifiers, AnObserverMayStopObservingWhileItIsCalled)
{
    ASSERT_TRUE(usePrivateSessionBus());
    // A member function of a local struct cannot use the enclosing function's automatic variables,
    // but it can use a static one.
    static CDocklingNotifiers notifiers;
    struct Quitter
    {
        int calls = 0;
        static void callback(void* observer, const QString&, const QString&, const QVariantMap&)
        {
            auto* self = static_cast<Quitter*>(observer);
            ++self->calls;
            notifiers.RemoveAllHandlers(self);
        }
    } quitter;
    Observer after;
    const QString name = unique("Once");
    notifiers.RegisterHandler(name, Quitter::callback, &quitter, QString(), 4);
    // Registered after the quitter under the same name, so its two notices show that a removal
    // during delivery does not cut off the next observer.
    notifiers.RegisterHandler(name, Observer::callback, &after, QString(), 4);
    notifiers.PostNotification(name, true, QString(), {});
    notifiers.PostNotification(name, true, QString(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.received.size() == 2; }, 5000));
    EXPECT_EQ(quitter.calls, 1);
    notifiers.RemoveAllHandlers(&after);
}

// The test dockling in a dock host of its own answers a ping with a pong.
TEST(CDocklingNotifiers, NotificationsCrossBetweenProcesses)
{
    ASSERT_TRUE(usePrivateSessionBus());
    if (!carbon::DistributedNotifications::center().isOnBus())
        GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(DOCKHOST_EXECUTABLE, {TestBundles::builtDockling("TestDockling")});
    ASSERT_TRUE(host.waitForStarted(10000));

    CDocklingNotifiers notifiers;
    Observer pongs;
    notifiers.RegisterHandler("org.desksuite.dockling.test.Pong", Observer::callback, &pongs, QString(), 4);
    const QString nonce = QString::number(QDateTime::currentMSecsSinceEpoch());
    // Pong is a fixed name that another host on the bus might also post, so an answer counts only
    // if it carries the pid of the host started here.
    auto fromHost = [&] {
        for (const Received& r : pongs.received)
            if (r.userInfo.value("pid").toLongLong() == host.processId())
                return true;
        return false;
    };
    // The host takes a moment to start observing; ask until it answers.
    for (int attempt = 0; attempt < 75 && !fromHost(); ++attempt) {
        // 75 rounds of up to 200 ms make about 15 seconds at most. The pings share one nonce, so
        // it does not matter which of them is answered.
        notifiers.PostNotification("org.desksuite.dockling.test.Ping", true, "probe",
                                   {{"nonce", nonce}, {"count", 3LL}, {"flag", false}});
        (void)QTest::qWaitFor(fromHost, 200);
    }
    // Removed before the assertion, which returns on failure, and before the list is searched, so
    // nothing is added while the iterator is in use.
    notifiers.RemoveAllHandlers(&pongs);
    ASSERT_TRUE(fromHost()) << "no answer from the dock host";

    const auto answer = std::find_if(pongs.received.begin(), pongs.received.end(), [&](const Received& r) {
        return r.userInfo.value("pid").toLongLong() == host.processId();
    });
    EXPECT_EQ(answer->object, "probe");
    EXPECT_EQ(answer->userInfo.value("nonce"), nonce);
    EXPECT_EQ(answer->userInfo.value("count"), QVariant(3LL));
    EXPECT_EQ(answer->userInfo.value("flag"), QVariant(false));
    EXPECT_EQ(answer->userInfo.value("identifier"), "org.desksuite.dockling.test");

    // On Unix this sends SIGTERM; a normal exit with code 0 means the host handled the signal
    // instead of dying from it.
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << "quit on the signal, terminating its dockling";
}

} // namespace
