#pragma once

#include <thread>

// Loads Qt's image-format plug-ins on a second thread. The first image Qt reads by name (a
// style's icon, as the outline's rows show) loads every plug-in to ask each whether it reads that
// format; made after the application object, this has them loaded meanwhile. Qt keeps them as
// it would have: the same plug-ins, whichever thread loaded them.
class ImagePluginLoader
{
public:
    ImagePluginLoader();
    // Waits for the plug-ins.
    ~ImagePluginLoader();
    ImagePluginLoader(const ImagePluginLoader&) = delete;
    ImagePluginLoader& operator=(const ImagePluginLoader&) = delete;

private:
    std::thread m_thread;
};
