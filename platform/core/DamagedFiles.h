#pragma once

#include <QString>
#include <functional>

// Settings files (user defaults, tables) that exist but cannot be read are kept for the user
// instead of being replaced: moved aside to "<name>.damaged-<date>" and the user told once.
// Problems writing settings are told the same way. Without a reporter each message is one log
// line (what a dockling does); an application installs one that shows an alert.
namespace DamagedFiles {

using Reporter = std::function<void(const QString& message)>;
void setReporter(Reporter reporter);
void report(const QString& message);

// Renames path to "<path>.damaged-<yyyy-MM-dd-HHmmss>" (with "-2", "-3", … when that is taken;
// nothing is ever overwritten), reports which file was set aside and why, and returns the new
// path; empty when the file could not be moved.
QString setAside(const QString& path, const QString& reason);

} // namespace DamagedFiles
