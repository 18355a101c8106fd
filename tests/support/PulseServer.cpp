/*
 * Runs a PulseAudio daemon inside a temporary folder and points PULSE_SERVER at its socket. The
 * constructor saves the caller's PULSE_SERVER and calls start(), which returns only once pactl
 * gets an answer or the attempt has failed. stop() and restart() keep the folder, so the address
 * stays the same throughout. The destructor stops the daemon first and then puts the variable
 * back.
 */
#include "PulseServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

PulseServer::PulseServer()
{
    // Kept apart from the value, since a variable set to nothing and one not set both read as
    // empty.
    m_hadPreviousServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_previousServer = qgetenv("PULSE_SERVER");
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    start();
}

bool PulseServer::restart()
{
    stop();
    m_failure.clear();
    start();
    return m_running;
}

void PulseServer::start()
{
    const QString root = m_dir.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    // Daemons of tests running side by side would fight over the session bus name.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // On a restart this process still carries the address set by the earlier start, which the
    // daemon would inherit.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                    QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--log-level=error"),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=") + sinkName(),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + root + QStringLiteral("/native"),
                    QStringLiteral("-L"), QStringLiteral("module-stream-restore restore_device=false")});
    if (!m_daemon.waitForStarted(5000)) {
        m_failure = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return;
    }
    qputenv("PULSE_SERVER", address().toUtf8());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // A daemon that has already exited, say over a bad argument, ends the wait early.
        if (m_daemon.state() == QProcess::NotRunning)
            break;
        int status = -1;
        // The socket file alone proves little, as one may remain from an earlier run; the exit
        // status of pactl decides.
        if (QFileInfo::exists(root + QStringLiteral("/native"))) {
            pactl({QStringLiteral("info")}, &status);
            if (status == 0) {
                m_running = true;
                return;
            }
        }
        QThread::msleep(50);
    }
    // Read the output before stop(). Merged channels put the daemon's stderr in it.
    m_failure = QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(m_daemon.readAll());
    stop();
}

PulseServer::~PulseServer()
{
    stop();
    if (m_hadPreviousServer)
        qputenv("PULSE_SERVER", m_previousServer);
    else
        qunsetenv("PULSE_SERVER");
}

QString PulseServer::address() const
{
    // Must name the same socket path that start() gives to module-native-protocol-unix.
    return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native");
}

QByteArray PulseServer::tool(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(10000);
    // -1 stands for a tool that did not start, crashed or ran past ten seconds, so it differs from
    // a real exit status.
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

void PulseServer::stop()
{
    // Cleared before the early return, so a daemon that died by itself also counts as stopped.
    m_running = false;
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after five seconds without an exit.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
}
