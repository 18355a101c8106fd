#pragma once

// Makes problems with settings files (a damaged file set aside, a write that failed) show as an
// alert that does not wait, as well as a log line. Programs call it once after making their
// QApplication; docklings leave the log line alone.
namespace SettingsAlert {
void install();
}
