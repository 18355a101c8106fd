#pragma once

#include <QString>

// "Launched at login" on the Linux desktop: the XDG autostart entries of the user
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). The entries are only read, never run.
namespace LoginItems {

QString autostartFolder();

// Whether an enabled entry (*.desktop, not Hidden=true) starts a program whose path has a
// folder or file named bundleName ("Heatbay.app").
bool isLoginItem(const QString& bundleName);

} // namespace LoginItems
