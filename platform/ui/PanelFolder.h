#pragma once

#include <QString>

// Where the open and save panels start: the folder of the last file chosen in one, else the
// user's home (never the process's working folder).
namespace PanelFolder {

QString start();
// Notes the folder of a chosen file (or a chosen folder itself).
void remember(const QString& chosenPath);
// Back to the home folder; for tests.
void reset();

} // namespace PanelFolder
