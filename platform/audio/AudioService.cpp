/*
 * Forwards the service's calls to a sound backend that is loaded from a separate library at first
 * use. Each forwarding method asks AudioServicePrivate::get() for the backend; the first request
 * loads the library, and the result, good or bad, stands for the life of the service. Without a
 * backend the methods return neutral values (0, false, no state, -1 for a position) and problem()
 * gives the reason. Connecting to a change signal also triggers the load, through connectNotify().
 */
#include "AudioService.h"

#include "AudioBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace {

const QString noOutput = QStringLiteral("no audio output");

// The sound stack sits beside this library, wherever that was installed: never a folder taken
// from the environment or the working folder.
QString backendBesideThisLibrary()
{
    // Asks the dynamic loader which file holds the code of one of our own functions; that file is
    // this library, and its folder is the one wanted.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&AudioService::hardwareLevel), &info) || !info.dli_fname)
        return {};
    const QFileInfo self(QFile::decodeName(info.dli_fname));
    // A relative name would be resolved against the working folder, so it is refused and the
    // library path stays empty.
    if (!self.isAbsolute())
        return {};
    return self.absolutePath() + QStringLiteral("/libPlatformAudioBackend.so");
}

} // namespace

struct AudioServicePrivate {
    AudioService* q = nullptr;
    QString library;
    bool tried = false;
    std::unique_ptr<AudioBackend> backend;
    // Why there is no backend.
    QString missing;

    AudioBackend* get()
    {
        if (!tried) {
            // Set before loading, so a failed load is not repeated, with its warning, on later
            // calls.
            tried = true;
            load();
        }
        return backend.get();
    }

    void load()
    {
        QString why;
        if (library.isEmpty()) {
            why = QStringLiteral("the folder of the sound library is unknown");
        } else if (void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL)) {
            // Kept loaded for the life of the process: its threads and callbacks may outlive a service.
            if (auto entry = reinterpret_cast<AudioBackendEntry>(dlsym(handle, AUDIO_BACKEND_ENTRY)))
                backend.reset(entry(q));
            else
                why = library + QStringLiteral(" is not a sound library");
        } else {
            // dlerror() describes the latest failure and is cleared by reading it, so it is
            // fetched once, right after dlopen().
            why = QString::fromLocal8Bit(dlerror());
        }
        if (backend)
            return;
        missing = noOutput + QStringLiteral(" (the sound library could not be loaded: ") + why + QLatin1Char(')');
        qWarning("%s", qPrintable(missing));
    }
};

AudioService::AudioService(QObject* parent) : AudioService(backendBesideThisLibrary(), parent) {}

AudioService::AudioService(const QString& backendLibrary, QObject* parent)
    : QObject(parent), d(std::make_unique<AudioServicePrivate>())
{
    d->q = this;
    d->library = backendLibrary;
}

AudioService::~AudioService() = default;

AudioService& AudioService::shared()
{
    // The application object is the parent and deletes the service with its other children;
    // nothing may use the reference after that.
    static AudioService* service = new AudioService(QCoreApplication::instance());
    return *service;
}

void AudioService::connectNotify(const QMetaMethod& signal)
{
    // Change notices come from the server: whoever listens for them uses it, from now on (a
    // change made before the stack is loaded would be missed).
    if (d->tried || signal == QMetaMethod::fromSignal(&AudioService::playbackFinished))
        return;
    // Qt calls this in the thread that makes the connection, while the backend belongs to the
    // service's thread; from elsewhere the load is queued there.
    if (QThread::currentThread() == thread())
        d->get();
    else
        QMetaObject::invokeMethod(this, [this] { d->get(); }, Qt::QueuedConnection);
}

bool AudioService::isAvailable() const
{
    AudioBackend* backend = d->get();
    return backend && backend->isAvailable();
}

QString AudioService::problem() const
{
    AudioBackend* backend = d->get();
    if (!backend)
        return d->missing;
    return backend->isAvailable() ? QString() : noOutput;
}

double AudioService::volume() const
{
    AudioBackend* backend = d->get();
    return backend ? backend->volume() : 0;
}

bool AudioService::setVolume(double volume)
{
    AudioBackend* backend = d->get();
    return backend && backend->setVolume(volume);
}

int AudioService::hardwareVolume() const
{
    return hardwareLevel(volume());
}

bool AudioService::setHardwareVolume(int level)
{
    return setVolume(volumeForHardwareLevel(level));
}

int AudioService::hardwareLevel(double volume)
{
    // NaN would pass through std::clamp unchanged and has no integer to round to; infinities count
    // as 0 as well.
    if (!std::isfinite(volume))
        return 0;
    // Rounds to the nearest step: 0.5 * 255 = 127.5 gives 128, and volumeForHardwareLevel(128)
    // gives about 0.502, which maps back to 128.
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * 255));
}

double AudioService::volumeForHardwareLevel(int level)
{
    return std::clamp(level, 0, 255) / 255.0;
}

bool AudioService::isMuted() const
{
    AudioBackend* backend = d->get();
    return backend && backend->isMuted();
}

std::optional<AudioService::OutputState> AudioService::outputState() const
{
    AudioBackend* backend = d->get();
    return backend ? backend->outputState() : std::nullopt;
}

bool AudioService::setMuted(bool muted)
{
    AudioBackend* backend = d->get();
    return backend && backend->setMuted(muted);
}

double AudioService::alertVolume() const
{
    AudioBackend* backend = d->get();
    return backend ? backend->alertVolume() : 0;
}

bool AudioService::setAlertVolume(double volume)
{
    AudioBackend* backend = d->get();
    return backend && backend->setAlertVolume(volume);
}

int AudioService::beep()
{
    AudioBackend* backend = d->get();
    return backend ? backend->beep() : 0;
}

int AudioService::playFile(const QString& path)
{
    AudioBackend* backend = d->get();
    return backend ? backend->playFile(path) : 0;
}

int AudioService::playData(const QByteArray& bytes)
{
    AudioBackend* backend = d->get();
    return backend ? backend->playData(bytes) : 0;
}

int AudioService::playSource(std::unique_ptr<AudioSource> source, const QString& title)
{
    AudioBackend* backend = d->get();
    // With no backend the source is destroyed when this returns, since it was handed over by
    // value.
    return backend ? backend->playSource(std::move(source), title) : 0;
}

bool AudioService::setPaused(int id, bool paused)
{
    AudioBackend* backend = d->get();
    return backend && backend->setPaused(id, paused);
}

bool AudioService::isPaused(int id) const
{
    AudioBackend* backend = d->get();
    return backend && backend->isPaused(id);
}

bool AudioService::stop(int id)
{
    AudioBackend* backend = d->get();
    return backend && backend->stop(id);
}

double AudioService::position(int id) const
{
    AudioBackend* backend = d->get();
    // 0 is a real position, the start of a sound, so "no such playback" needs -1.
    return backend ? backend->position(id) : -1;
}
