/*
 * Each test claims a name on the session bus with one SingleInstance and then plays a second
 * program by calling its Open method over a separate connection. The files arrive through the
 * filesHandedOver signal, which needs a running event loop, so the tests wait on a signal spy.
 * Without a session bus both tests skip.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(SingleInstanceTest, TheOwnerTakesAbsolutePathsFromAnotherStart)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    SingleInstance owner(QStringLiteral("org.desksuite.SingleInstanceTest"));
    ASSERT_TRUE(owner.claim());
    // The spy has to be connected before the call goes out, or the signal could pass unseen.
    QSignalSpy handed(&owner, &SingleInstance::filesHandedOver);

    // Another start's call, sent over the bus as a second copy would.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second-start"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.desksuite.SingleInstanceTest"), QStringLiteral("/Instance"),
                                                       QStringLiteral("org.desksuite.Instance"), QStringLiteral("Open"));
    // 153 entries go in and 100 are expected out, so the list is capped as well as filtered. The
    // relative path stands second, inside the first hundred, so its absence comes from the filter
    // and not from the cap.
    QStringList files = {QStringLiteral("/home/someone/a.dmg"), QStringLiteral("relative.dmg"), QString(5000, QLatin1Char('/'))};
    for (int i = 0; i < 150; ++i)
        files.append(QStringLiteral("/many/%1.dmg").arg(i));
    call << files;
    // The call must not block: the owner lives in this thread and answers from the event loop that
    // wait() runs.
    other.asyncCall(call);
    ASSERT_TRUE(handed.wait(5000));
    const QStringList taken = handed.first().first().toStringList();
    EXPECT_EQ(taken.first(), QStringLiteral("/home/someone/a.dmg"));
    EXPECT_FALSE(taken.contains(QStringLiteral("relative.dmg")));
    EXPECT_EQ(taken.size(), 100);
    QDBusConnection::disconnectFromBus(QStringLiteral("second-start"));

    // No one has claimed this name, so handOver() must return false, which tells the caller that
    // its files were not taken.
    SingleInstance nobody(QStringLiteral("org.desksuite.NobodyRunsThis"));
    EXPECT_FALSE(nobody.handOver({QStringLiteral("/x.dmg")}));
}

// A claim asked for early and answered later is the claim made at once: the owner holds the name
// and takes another start's files. (A later start being refused is a real second process's
// case: SecondStartTest starts Tallyo, which claims early, twice.)
TEST(SingleInstanceTest, AClaimStartedEarlyIsAnsweredAsAClaimMadeAtOnce)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("org.desksuite.SingleInstanceEarlyTest");
    SingleInstance owner(name);
    // No event loop runs between the two calls, so claim() has to collect the answer to the
    // earlier request itself.
    owner.startClaim();
    ASSERT_TRUE(owner.claim());
    // Asks the bus and not the object, so a claim that was merely believed would fail here.
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value());
    QSignalSpy handed(&owner, &SingleInstance::filesHandedOver);

    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("early-claim"));
    QDBusMessage call = QDBusMessage::createMethodCall(name, QStringLiteral("/Instance"), QStringLiteral("org.desksuite.Instance"),
                                                       QStringLiteral("Open"));
    call << QStringList{QStringLiteral("/home/someone/b.dmg")};
    // Sent without waiting, as the reply needs this thread's event loop.
    other.asyncCall(call);
    ASSERT_TRUE(handed.wait(5000));
    EXPECT_EQ(handed.first().first().toStringList(), QStringList{QStringLiteral("/home/someone/b.dmg")});
    QDBusConnection::disconnectFromBus(QStringLiteral("early-claim"));
}
