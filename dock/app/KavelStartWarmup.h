#pragma once

#include <thread>

// While KavelDock looks for a running copy and reads its docks, a second thread fills the
// process-wide caches the first window needs and that Qt allows to be filled from any thread:
// the image-format plug-ins and the MIME database (the fonts are FontConfigurationLoader's).
// Nothing is shown or changed; the main thread only finds the work done. The thread is joined
// when this object goes, so it must be made after the QGuiApplication and go before it.
class KavelStartWarmup
{
public:
    KavelStartWarmup();
    ~KavelStartWarmup();
    KavelStartWarmup(const KavelStartWarmup&) = delete;
    KavelStartWarmup& operator=(const KavelStartWarmup&) = delete;

    // The work itself, as the thread runs it.
    static void warm();

private:
    std::thread m_thread;
};
