/*
 * Runs a dbus-daemon on a fresh address and keeps a named probe connection to it, leaving this
 * process's own session bus alone. start() must succeed before environment() has an address to
 * hand out or hasOwner() can ask the bus.
 */
#include "SessionBusDaemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

SessionBusDaemon::~SessionBusDaemon()
{
    // Drop the probe while its bus still runs; only then is the daemon stopped.
    if (!m_connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_connection);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

bool SessionBusDaemon::start(QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return fail(QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString());
    QByteArray address;
    // The address may come in pieces, so read up to its newline, or until five seconds pass with
    // no output or the daemon exits.
    while (!address.contains('\n') && m_daemon.waitForReadyRead(5000))
        address += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(address.trimmed());
    if (m_address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address"));
    // Qt keeps connections by name for the whole process; a random name keeps two instances apart.
    m_connection = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDBusConnection::connectToBus(m_address, m_connection).isConnected())
        return fail(QStringLiteral("the new bus cannot be reached"));
    return true;
}

QProcessEnvironment SessionBusDaemon::environment(const QString& home) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return environment;
}

bool SessionBusDaemon::hasOwner(const QString& name) const
{
    if (m_connection.isEmpty())
        return false;
    const QDBusConnection bus(m_connection);
    // interface() is null when the connection is down, which counts as no owner.
    return bus.interface() && bus.interface()->isServiceRegistered(name).value();
}
