#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of a test's own for the programs it starts; the test process stays on its bus.
class SessionBusDaemon
{
public:
    SessionBusDaemon() = default;
    ~SessionBusDaemon();
    SessionBusDaemon(const SessionBusDaemon&) = delete;
    SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

    // False with the reason when dbus-daemon cannot be started.
    bool start(QString* error = nullptr);
    QString address() const { return m_address; }
    // A program's environment on this bus, with that HOME, drawing offscreen.
    QProcessEnvironment environment(const QString& home) const;
    // Whether some connection owns the name now.
    bool hasOwner(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_connection;
};
