#pragma once

#include <QList>
#include <QString>

// What the launchers offer of the desktop around them: its settings panels (application entries
// in the "Settings" category), its main settings application and its file search tool.
// Read from the XDG data folders and PATH at each call.
namespace DesktopSettings {

struct Panel
{
    QString title;     // the entry's Name
    QString entryPath; // the .desktop file, launched through the workspace
    friend bool operator==(const Panel&, const Panel&) = default;
};

// Shown settings panels, by title; the main settings application is not among them.
QList<Panel> panels();
// The desktop entry of the main settings application; empty when none is installed.
QString settingsApplication();
// The desktop's file search tool (a program or desktop entry); empty when none is installed.
QString searchTool();

} // namespace DesktopSettings
