#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Sets up fonts on a second thread while the main thread starts the program. First fontconfig
// reads its configuration (dozens of files) while Qt connects to the display; then, as soon as
// Qt's platform exists, Qt's font database is filled and the default font's family and its
// fallbacks are resolved, while the main thread finishes the application object and builds
// the first window. Both would otherwise happen on the main thread at the first text laid out.
// Make one before the QApplication, and wait() once it exists, before the first window is built.
class FontConfigurationLoader
{
public:
    FontConfigurationLoader();
    ~FontConfigurationLoader();
    FontConfigurationLoader(const FontConfigurationLoader&) = delete;
    FontConfigurationLoader& operator=(const FontConfigurationLoader&) = delete;

    // Returns once fontconfig's configuration is read. Qt's own font set-up may still be going
    // on: the main thread's first font use waits for it inside Qt.
    void wait();

private:
    void run();
    void platformReady();
    void finish();
    static void notePlatformReady();
    static void finishBeforeTeardown();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_configured = false;
    bool m_platformReady = false;
    bool m_cancelled = false;
    std::thread m_thread;
};
