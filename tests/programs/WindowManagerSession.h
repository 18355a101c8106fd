#pragma once

#include "PrivateDisplay.h"
#include "SessionBusDaemon.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// The tests that look at windows from outside run each case on a display of its own, once
// without a window manager and once under openbox.
enum class Manager { None, Openbox };

inline std::string managerName(Manager manager)
{
    return manager == Manager::Openbox ? "under openbox" : "without a window manager";
}

// Readies the display (openbox on it when asked), the home and the session bus, and gives the
// environment an xcb program needs there. Empty when all is ready; otherwise why the test cannot
// run here (with *skip set) or what failed.
inline std::string startSession(PrivateDisplay& display, Manager manager, const QTemporaryDir& home,
                                SessionBusDaemon& bus, const QStringList& tools, QProcessEnvironment* environment,
                                bool* skip)
{
    *skip = false;
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *skip = true;
            return tool.toStdString() + " is missing";
        }
    }
    if (display.name().isEmpty()) {
        *skip = true;
        return "Xvfb could not be started";
    }
    if (manager == Manager::Openbox && !display.startWindowManager()) {
        *skip = true;
        return "openbox could not be started";
    }
    if (!home.isValid())
        return "no temporary home";
    QString why;
    if (!bus.start(&why))
        return why.toStdString();
    *environment = bus.environment(home.path());
    environment->insert("DISPLAY", display.name());
    environment->insert("QT_QPA_PLATFORM", "xcb");
    return {};
}
