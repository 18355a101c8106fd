#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// An X server of the test's own, so the programs' windows can be looked at from outside.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(const QString& screen = QStringLiteral("1024x768"))
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        // Without -noreset the server resets when its last client leaves, and a program starting then finds no display.
        m_server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", screen + "x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray out;
        QTest::qWaitFor([&] {
            out += m_server.readAllStandardOutput();
            return out.contains('\n');
        }, 30000);
        if (out.contains('\n'))
            m_display = ":" + QString::fromLatin1(out.trimmed());
    }
    ~PrivateDisplay()
    {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            if (!m_windowManager.waitForFinished(5000))
                m_windowManager.kill();
        }
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
    QString name() const { return m_display; }

    // Visible windows of that exact title that are dialogs (an alert, not the program's window).
    int dialogsTitled(const QString& title) const
    {
        int count = 0;
        // A window reparented while xdotool walks the tree can be listed twice.
        QStringList windows = QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}))
                                  .split('\n', Qt::SkipEmptyParts);
        windows.removeDuplicates();
        for (const QString& window : std::as_const(windows)) {
            if (run("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG"))
                ++count;
        }
        return count;
    }

    // Starts a system tray (trayer) on this display; true once it owns its selection.
    bool startTray(QProcess& tray) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        tray.setProcessEnvironment(environment);
        tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200", "--height", "24"});
        if (!tray.waitForStarted(10000))
            return false;
        // The tray owns its selection once its window is there.
        return QTest::qWaitFor([&] { return !run("xdotool", {"search", "--class", "trayer"}).trimmed().isEmpty(); }, 30000);
    }

    // Starts openbox on this display with its default settings; true once it manages windows
    // (it names itself on the root window then).
    bool startWindowManager()
    {
        if (m_display.isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty()
            || QStandardPaths::findExecutable("xprop").isEmpty())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.start("openbox", {"--sm-disable"});
        if (!m_windowManager.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([&] {
            return m_windowManager.state() == QProcess::Running
                && run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        }, 30000);
    }

    // What a tool run on this display prints.
    QByteArray run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(5000);
        return process.readAllStandardOutput();
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};
