#pragma once

#include <array>
#include <mutex>
#include <thread>

// What Wimble - The Menu's start waits for, fetched on threads of their own as soon as Qt's
// platform exists, while the main thread finishes the application object and waits for the fonts.
// Each is something Qt keeps, so the main thread's own question later gets the same answer at once:
// - whether the desktop runs a StatusNotifierItem host (the part of
//   QSystemTrayIcon::isSystemTrayAvailable() that waits on the bus; the desktop theme keeps it),
// - the alert's warning icon in the icon theme (Qt sorts the theme's whole index into folders at
//   the first look-up and keeps the theme),
// - the image plug-ins (Qt asks every one of them before it reads a button's PNG icon itself).
// Make one before the QApplication, and wait() for a job before the main thread needs it.
class StartWarmUp
{
public:
    enum Job { TrayAnswer, WarningIcon, ImagePlugins };

    StartWarmUp();
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    void wait(Job job);

private:
    static void platformReady();
    static void finishBeforeTeardown();
    void waitForAll();

    std::mutex m_mutex;
    std::array<std::thread, 3> m_threads;
};
