#pragma once

#include <thread>

// Reads the system's font configuration on a second thread while Qt connects to the display.
// The first text a window lays out would otherwise wait for fontconfig to parse its dozens of
// configuration files on the main thread. Make one before the QApplication and wait() once it
// exists, before the first window is built.
class FontConfigurationLoader
{
public:
    FontConfigurationLoader();
    ~FontConfigurationLoader();
    FontConfigurationLoader(const FontConfigurationLoader&) = delete;
    FontConfigurationLoader& operator=(const FontConfigurationLoader&) = delete;

    void wait();

private:
    std::thread m_thread;
};
