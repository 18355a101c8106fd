#pragma once

#include <QString>

// The user's Library folders. Every path is built from HOME when asked, so a test (or a program)
// that changes HOME is followed at once. Nothing here creates folders.
namespace LibraryPaths {

QString home();                                    // $HOME, cleaned
QString library();                                 // $HOME/Library
QString preferences();                             // $HOME/Library/Preferences
QString applicationSupport(const QString& name);   // $HOME/Library/Application Support/<name>

// "~" and a leading "~/" stand for the home folder; any other text, "~user" included, is returned unchanged.
QString expandTilde(const QString& path);

} // namespace LibraryPaths
