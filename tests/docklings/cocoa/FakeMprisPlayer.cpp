#include "FakeMprisPlayer.h"

#include <QDBusConnectionInterface>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

namespace {
pid_t privateBusDaemon = 0;

void stopPrivateBus()
{
    if (privateBusDaemon > 0) {
        ::kill(privateBusDaemon, SIGTERM);
        ::waitpid(privateBusDaemon, nullptr, 0);
        privateBusDaemon = 0;
    }
}
} // namespace

bool usePrivateSessionBus()
{
    static QProcess* daemon = nullptr;
    static bool started = false;
    if (daemon)
        return started;
    daemon = new QProcess;
    daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon->waitForStarted(5000))
        return false;
    // The daemon goes with the test process, whatever ends it normally.
    privateBusDaemon = pid_t(daemon->processId());
    std::atexit(stopPrivateBus);
    QByteArray address;
    while (!address.contains('\n') && daemon->waitForReadyRead(5000))
        address += daemon->readAllStandardOutput();
    address = address.trimmed();
    if (address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    started = QDBusConnection::sessionBus().isConnected();
    return started;
}

FakeMprisPlayer::FakeMprisPlayer(const QString& name)
    : m_name(name), m_connectionName(QStringLiteral("fake-mpris-") + name)
{
    new FakeMprisRoot(this);
    new FakeMprisPlayerInterface(this);
}

FakeMprisPlayer::~FakeMprisPlayer()
{
    vanish();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeMprisPlayer::appear()
{
    if (m_present)
        return true;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return false;
    if (!m_registered)
        m_registered = bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this, QDBusConnection::ExportAdaptors);
    m_present = m_registered && bus.registerService(busName());
    return m_present;
}

void FakeMprisPlayer::vanish()
{
    if (!m_present)
        return;
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName).unregisterService(busName());
    m_present = false;
}
