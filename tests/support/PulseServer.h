#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private PulseAudio daemon with one null output ("suitesink"), its socket, state and runtime
// folders in a temporary folder, for the life of the object. PULSE_SERVER points this process (and
// the tools it starts) at it meanwhile. Runs as root too (as CI does) without the system mode.
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool isRunning() const { return m_running; }
    // What went wrong starting it, with the daemon's own words.
    QString failure() const { return m_failure; }
    QString address() const;
    static QString sinkName() { return QStringLiteral("suitesink"); }

    // Runs pactl (or another PulseAudio tool) against it and gives its output; exitCode gets the status.
    QByteArray tool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;
    QByteArray pactl(const QStringList& arguments, int* exitCode = nullptr) const
    {
        return tool(QStringLiteral("pactl"), arguments, exitCode);
    }

    // Stops the daemon now, as a server going away would.
    void stop();
    // Starts it again on the same socket, as a server coming back would; true when it answers.
    bool restart();

private:
    void start();

    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_running = false;
    QString m_failure;
    QByteArray m_previousServer;
    bool m_hadPreviousServer = false;
};
