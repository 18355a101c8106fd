#pragma once

// Makes problems with settings files (a damaged file set aside, a write that failed) show as an
// alert that does not wait, as well as a log line. Programs call it once after making their
// QApplication; docklings leave the log line alone. A program has one such alert at a time: a
// problem told while it is up joins it, and each file is listed once, with what went wrong.
namespace SettingsAlert {
void install();
}
