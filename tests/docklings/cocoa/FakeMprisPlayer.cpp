/*
 * Keeps one named bus connection for the life of the fake: the first successful appear() exports
 * the object and claims the bus name, while vanish() gives up just the name, so a later appear()
 * has only to claim it again.
 */
#include "FakeMprisPlayer.h"

#include <QDBusConnectionInterface>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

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
    // The export outlives vanish(), and registerObject() fails on a path that is already taken, so
    // it must not be repeated.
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
