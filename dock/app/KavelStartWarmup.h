#pragma once

#include <thread>

// While KavelDock looks for a running copy and reads its docks, other threads fill the
// process-wide caches the first window needs: the session bus connection, the image-format
// plug-ins and the MIME database (the fonts are FontConfigurationLoader's), and, where dialog
// buttons carry icons, Qt's icon theme, which Qt builds (hundreds of folders) to look up the
// chooser's Cancel icon. Nothing is shown or changed; the main thread only finds the work done.
// Make one once the application's style is set; from then until waitForIconTheme() returns the
// main thread touches no icon. The threads are joined when this object goes, so it must go
// before the QGuiApplication.
class KavelStartWarmup
{
public:
    KavelStartWarmup();
    ~KavelStartWarmup();
    KavelStartWarmup(const KavelStartWarmup&) = delete;
    KavelStartWarmup& operator=(const KavelStartWarmup&) = delete;

    void waitForIconTheme();

    // The work itself, as the threads run it.
    static void warm();
    static void lookUpCancelIcon();

private:
    std::thread m_thread;
    std::thread m_iconTheme;
};
