#pragma once

class DocumentBase;
class KavelController;
class QMenuBar;
class QWidget;

// The menu bar of every KavelDock window, in the desktop's usual order: KavelDock, File, Edit,
// View, Window, Help. The application's actions are the controller's, shared by every bar; Close,
// Save, Save As… and Revert to Saved act on the window's own document (none for the skin chooser,
// where Close closes the chooser).
namespace KavelMenuBar {

// Puts a new bar at the top of the window (its layout's menu bar) and returns it; a window that
// already has one keeps it. A window with a tool button named "MenuButton" (a skin's panel
// without a title bar) gets the menus in that button instead, and the bar stays hidden.
QMenuBar* install(KavelController& controller, QWidget* window, DocumentBase* document);
// The bar install() gave the window, or nullptr.
QMenuBar* of(QWidget* window);

} // namespace KavelMenuBar
