#pragma once

// Work a program's start can hand to a thread of its own (a std::jthread, joined when it goes):
// Qt keeps each result process-wide, so the main thread's own question later gets the same
// answer at once.
class QPlatformTheme;

namespace StartWarmUps {

// Qt's desktop theme, reached through Qt's private headers, so only in the Qt this was built with;
// nullptr elsewhere, where the main thread does its work on its own.
QPlatformTheme* desktopTheme();

// The image-format plug-ins: the first image Qt reads (a style's icon) loads every one of them
// to ask each whether it reads that file. Once the application object exists.
void loadImagePlugins();

// Whether a StatusNotifier host runs on the session bus: the part of Qt's tray check that waits
// on the bus. Only with Qt's own desktop themes, known to make their tray icon safely off the
// main thread, and only in the Qt this was built with; otherwise it does nothing and the main
// thread asks the bus itself, as before. Once the application object exists.
void askBusForTray();

} // namespace StartWarmUps
