#include "../programs/PrivateDisplay.h"
#include "SessionBusDaemon.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A StatusNotifier host's watcher, as a desktop's tray runs it on the session bus.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { m_items.append(service); }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    QStringList m_items;
};

// With a tray on the session bus (a StatusNotifier host), each monitor puts its icon there, as
// the bus answered while the program was starting: its item is registered with the watcher.
// (Qt asks the bus for a tray on a display's platform, not offscreen.)
TEST(MonitorStatusNotifierTest, WithATrayOnTheBusEachMonitorRegistersItsItem)
{
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    for (const char* name : {"Heatbay", "Strainbay"}) {
        SCOPED_TRACE(name);
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        const QString connectionName = QStringLiteral("watcher-") + QString::fromLatin1(name);
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), connectionName);
        ASSERT_TRUE(connection.isConnected());
        FakeWatcher watcher;
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = bus.environment(home.path());
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SUITE_PRODUCTS_DIR "/%1.app/Contents/Linux/%1").arg(QString::fromLatin1(name)), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 20000))
            << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(5000);
        connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

} // namespace

#include "MonitorStatusNotifierTest.moc"
