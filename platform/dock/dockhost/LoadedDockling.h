#pragma once

#include "Bundle.h"
#include "DockMenuDescription.h"
#include "DocklingInterface.h"

#include <QList>
#include <QString>

#include <memory>

// One dockling bundle loaded into the host: its shared object opened with RTLD_NOW | RTLD_LOCAL,
// its five entry points, and the calls the host makes through them. Main thread only.
//
// Life: load (or open -> loadLibrary) -> init -> (menu, doMenuCommand, toggle)* -> terminate -> unload. After a failed init,
// or after terminate, the calls do nothing and menu() is empty.
class LoadedDockling
{
public:
    // nullptr, with the reason in error, when the folder is no dockling bundle or its shared
    // object does not load or lacks one of the entry points.
    static std::unique_ptr<LoadedDockling> load(const QString& bundlePath, QString* error = nullptr);
    // Only the bundle, its shared object not loaded yet: nullptr, with the reason, when the folder
    // is no dockling bundle or names no executable.
    static std::unique_ptr<LoadedDockling> open(const QString& bundlePath, QString* error = nullptr);
    // Loads the shared object of an opened bundle and finds its entry points; true when already
    // loaded. False, with the reason, when it does not load or lacks an entry point.
    bool loadLibrary(QString* error = nullptr);
    ~LoadedDockling();
    LoadedDockling(const LoadedDockling&) = delete;
    LoadedDockling& operator=(const LoadedDockling&) = delete;

    const Bundle& bundle() const { return *m_bundle; }
    bool isRunning() const { return m_running; }
    bool isLoaded() const { return m_handle != nullptr; }

    int32_t init(int32_t window);
    // The description the dockling hands over, read and freed here. Empty without a menu.
    QList<DockMenuEntry> menu();
    void doMenuCommand(int32_t command);
    void toggle();
    // DocklingTerminate, once.
    void terminate();
    // Terminates first when still running, lets deleted objects of the dockling go, then closes
    // the shared object.
    void unload();

private:
    LoadedDockling() = default;

    std::shared_ptr<Bundle> m_bundle;
    void* m_handle = nullptr;
    DocklingInitFn m_init = nullptr;
    DocklingGetMenuFn m_getMenu = nullptr;
    DocklingDoMenuCommandFn m_doMenuCommand = nullptr;
    DocklingToggleFn m_toggle = nullptr;
    DocklingTerminateFn m_terminate = nullptr;
    bool m_running = false;
};
