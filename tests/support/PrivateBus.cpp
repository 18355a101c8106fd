/*
 * Starts one dbus-daemon for the test process, reads its address and connects Qt's session bus to
 * it, with an exit handler to end it.
 */
#include "PrivateBus.h"

#include <QByteArray>
#include <QDBusConnection>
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
    // A non-null pointer also means "already tried": later calls repeat the first result, even a
    // failure. The object is never deleted, so the exit handler ends the daemon.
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
    // Must precede the first sessionBus() call, because Qt keeps the connection it makes then.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    started = QDBusConnection::sessionBus().isConnected();
    return started;
}

