/*
 * Speaks to a PulseAudio server for one AudioService and decodes sound files with libsndfile.
 * PulseAudioBackend checks arguments and takes the main loop's lock; PulseState holds the
 * connection, the last known volumes and the playbacks. Server callbacks run on the loop's thread
 * with that lock held: they store replies, wake waiting callers, feed streams, and pass news to
 * the main thread as queued calls. A change of connection state leads to settle(), which announces
 * it and, with reconnect() and the retry timer, handles recovery. Ended playbacks stay listed
 * until the next play() removes them.
 */
#include "AudioBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char* const defaultSink = "@DEFAULT_SINK@";
// The server's remembered volume of every event sound (the stream-restore module's entry).
const char* const eventEntry = "sink-input-by-media-role:event";
const QString noOutput = QStringLiteral("no audio output");
// Playbacks that may run at once; play() answers 0 to a request beyond that.
constexpr std::size_t maxPlaybacks = 16;
constexpr int maxChannels = 8;
// The wait doubles from try to try up to the longest: 250, 500, 1000, 2000, 2000 ms.
constexpr int firstRetryDelay = 250; // ms
constexpr int longestRetryDelay = 2000;

// Levels above the normal full volume, which the server allows, read as 1: an output at 150 %
// gives 1.0, not 1.5.
double toUnit(pa_volume_t volume)
{
    return std::clamp(double(volume) / double(PA_VOLUME_NORM), 0.0, 1.0);
}

// PA_VOLUME_NORM is 65536, so 0.5 becomes 32768. NaN and infinities become silence, because NaN
// would slip through the clamp and cannot be rounded.
pa_volume_t fromUnit(double volume)
{
    if (!std::isfinite(volume))
        volume = 0;
    return pa_volume_t(std::lround(std::clamp(volume, 0.0, 1.0) * PA_VOLUME_NORM));
}

// Sound bytes held in memory, read by libsndfile as if they were a file.
struct MemoryFile {
    QByteArray bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) { return static_cast<MemoryFile*>(self)->bytes.size(); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        auto* file = static_cast<MemoryFile*>(self);
        // Any whence other than SEEK_CUR and SEEK_END counts from the start. The clamp keeps
        // position within 0 and the size, which read() relies on: in 100 bytes, -10 from the end
        // gives 90, and +10 from the end stays at 100.
        sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
        file->position = std::clamp<sf_count_t>(base + offset, 0, file->bytes.size());
        return file->position;
    }
    static sf_count_t read(void* destination, sf_count_t count, void* self)
    {
        auto* file = static_cast<MemoryFile*>(self);
        // Near the end fewer bytes are copied than asked, and at the end 0, which tells libsndfile
        // that the data is over.
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, file->bytes.size() - file->position);
        std::memcpy(destination, file->bytes.constData() + file->position, std::size_t(n));
        file->position += n;
        return n;
    }
    // The sound is opened for reading, so this merely fills its place in the table of functions.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
};

} // namespace

struct PulseState;

// One sound, from play() to finish(). It is fed by a file, a source or ready-made samples, tried
// in that order by readSome(). The owner, id and stream are filled in by play(); once the playback
// is listed, its state is touched with the loop's lock held.
struct Playback {
    PulseState* owner = nullptr;
    int id = 0;
    int channels = 1;
    int rate = 44100;
    SNDFILE* file = nullptr;
    // libsndfile reads through a raw pointer to this object, so it has to outlive the open file.
    std::unique_ptr<MemoryFile> memory;
    std::vector<float> samples; // a generated sound, when there is no file
    std::size_t nextSample = 0;
    std::unique_ptr<AudioSource> source;
    // Frames taken from the sound so far; position() turns them into seconds.
    std::atomic<qint64> framesRead{0};
    bool paused = false;
    pa_stream* stream = nullptr;
    // The sound is used up and the server is playing out what it already has; streamWrite() adds
    // nothing more.
    bool draining = false;
    // Ended, but still listed: finish() runs inside callbacks that are using this object, so
    // deleting it is left to a later play().
    bool done = false;

    sf_count_t read(float* into, sf_count_t frames)
    {
        const sf_count_t got = readSome(into, frames);
        if (got > 0)
            framesRead += got;
        return got;
    }

    sf_count_t readSome(float* into, sf_count_t frames)
    {
        if (file)
            return sf_readf_float(file, into, frames);
        // The source is foreign code, so its answer is forced into 0 to frames: a larger count
        // would make streamWrite() commit more bytes than the buffer holds.
        if (source)
            return sf_count_t(std::clamp<qint64>(source->read(into, frames), 0, frames));
        // samples and nextSample count single samples, the result counts frames: with 2 channels,
        // 1000 samples and nextSample at 200, 400 frames are left.
        const std::size_t left = (samples.size() - nextSample) / std::size_t(channels);
        const std::size_t n = std::min<std::size_t>(left, std::size_t(frames));
        std::copy_n(samples.data() + nextSample, n * std::size_t(channels), into);
        nextSample += n * std::size_t(channels);
        return sf_count_t(n);
    }

    void closeSource()
    {
        // The file goes before the memory it may be reading from. Playback has no destructor that
        // closes the file, so whoever drops a playback must come through here first.
        if (file)
            sf_close(file);
        file = nullptr;
        memory.reset();
        samples.clear();
        source.reset();
    }
};

// The state shared by the main thread and the server's thread. Callbacks hold raw pointers to it,
// so they must be cleared and the loop stopped before it is destroyed, as the backend's destructor
// does.
struct PulseState {
    AudioService* q = nullptr;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Atomic because the backend's methods test it before taking the lock, while contextState()
    // may clear it on the server's thread.
    std::atomic<bool> available = false;
    // One warning per outage: report() sets this, and settle() clears it when the server is back.
    bool reported = false;
    // What the service last said about availability (main thread).
    bool announced = false;
    // Tries to reach the server again while it is gone, less often the longer it stays away.
    QTimer* retry = nullptr;
    int retryDelay = firstRetryDelay;
    // Whether the server has the stream-restore extension, found out in setUp(); without it
    // localAlertVolume serves instead.
    bool serverKeepsAlertVolume = false;
    double localAlertVolume = 1.0;
    // What the server last told us (its thread, or under the lock).
    bool known = false;
    // Kept in the server's own units, so that comparing for a change is exact.
    pa_volume_t knownVolume = 0;
    bool knownMute = false;
    pa_volume_t knownAlert = PA_VOLUME_NORM;
    // Held by pointer, because PulseAudio's callbacks keep the address of a Playback and the
    // vector moves its elements as it grows.
    std::vector<std::unique_ptr<Playback>> playbacks;
    // Starts at 1, since 0 tells callers that nothing plays.
    int nextId = 1;

    // Holds the loop's lock for a scope. Not for use in callbacks: the loop's thread already has
    // the lock there, and PulseAudio forbids taking it on that thread.
    struct Locker {
        explicit Locker(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Locker() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // Lives on the stack of the caller, which stays in wait() until the operation has ended, so
    // the callback's pointer to it remains valid. The channels are kept whole because setVolume()
    // needs their number.
    struct SinkReply {
        PulseState* d;
        bool found = false;
        pa_volume_t volume = 0;
        bool mute = false;
        pa_cvolume channels{};
    };
    struct AlertReply {
        PulseState* d;
        bool found = false;
        pa_ext_stream_restore_info entry{};
        pa_volume_t volume = PA_VOLUME_NORM;
    };
    struct Done {
        PulseState* d;
        bool success = false;
        quint32 version = PA_INVALID_INDEX;
    };

    // Waits (lock held) until the server answered the operation.
    bool wait(pa_operation* operation)
    {
        // PulseAudio returns no operation when the request could not be sent, for instance on a
        // dead connection.
        if (!operation)
            return false;
        // Waiting releases the lock while asleep, so callbacks run and state may change meanwhile.
        // Any signal on the loop ends the sleep, hence the loop around it. When the connection is
        // lost the operation is cancelled, which ends the wait too.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(operation);
        // True means that the operation is over, not that it succeeded; callers look at their
        // reply for that.
        return true;
    }

    static void signalLoop(PulseState* d) { pa_threaded_mainloop_signal(d->loop, 0); }

    static void contextState(pa_context* context, void* self)
    {
        auto* d = static_cast<PulseState*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            d->available = false; // from now on every call does nothing
        if (state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            // The rest happens on the main thread, where the service can wait for answers.
            QMetaObject::invokeMethod(d->q, [d] { d->settle(); }, Qt::QueuedConnection);
        }
        // Wakes connect(), which looks at the state again after each signal.
        signalLoop(d);
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int, void* self)
    {
        auto* reply = static_cast<SinkReply*>(self);
        // A query is answered with the sink's details and then a closing call without any; that
        // second call must leave the reply as it is.
        if (info) {
            reply->found = true;
            // The loudest channel stands for the whole output: left at 40 % and right at 60 % read
            // as 60 %.
            reply->volume = pa_cvolume_max(&info->volume);
            reply->mute = info->mute;
            reply->channels = info->volume;
        }
        signalLoop(reply->d);
    }

    static void alertInfo(pa_context*, const pa_ext_stream_restore_info* info, int, void* self)
    {
        auto* reply = static_cast<AlertReply*>(self);
        // The server lists the entries of many streams, so the one for event sounds is picked by
        // name.
        if (info && info->name && std::strcmp(info->name, eventEntry) == 0) {
            reply->found = true;
            reply->entry = *info;
            reply->entry.name = eventEntry;
            reply->entry.device = nullptr; // the server's string lives only for the callback
            // An entry without channels carries no volume of its own and counts as full.
            reply->volume = info->volume.channels ? pa_cvolume_max(&info->volume) : PA_VOLUME_NORM;
        }
        signalLoop(reply->d);
    }

    static void success(pa_context*, int ok, void* self)
    {
        auto* done = static_cast<Done*>(self);
        done->success = ok;
        signalLoop(done->d);
    }

    static void streamSuccess(pa_stream*, int ok, void* self)
    {
        auto* done = static_cast<Done*>(self);
        done->success = ok;
        signalLoop(done->d);
    }

    static void restoreVersion(pa_context*, quint32 version, void* self)
    {
        auto* done = static_cast<Done*>(self);
        done->version = version;
        signalLoop(done->d);
    }

    // Server side notices: the default output changed, or the event volume did.
    static void changed(pa_context* context, pa_subscription_event_type_t type, quint32, void* self)
    {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        // A server notice covers a switch to another default output, a sink notice a change of
        // volume or mute. Neither carries the new values, so they are asked for; dropping the
        // operation does not cancel it, and the answer arrives in changedSink().
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
            if (pa_operation* op = pa_context_get_sink_info_by_name(context, defaultSink, changedSink, self))
                pa_operation_unref(op);
    }

    static void changedSink(pa_context*, const pa_sink_info* info, int, void* self)
    {
        auto* d = static_cast<PulseState*>(self);
        if (!info)
            return;
        const pa_volume_t volume = pa_cvolume_max(&info->volume);
        const bool mute = info->mute;
        AudioService* q = d->q;
        // Notices also come for other sinks and other properties, so a signal goes out just when
        // the value differs from the last known one. Our own changes are announced by this path as
        // well.
        if (volume != d->knownVolume) {
            d->knownVolume = volume;
            // This is the server's thread, so the signal is queued to the service's thread with a
            // copy of the value.
            QMetaObject::invokeMethod(q, [q, volume] { emit q->volumeChanged(toUnit(volume)); }, Qt::QueuedConnection);
        }
        if (mute != d->knownMute) {
            d->knownMute = mute;
            QMetaObject::invokeMethod(q, [q, mute] { emit q->muteChanged(mute); }, Qt::QueuedConnection);
        }
    }

    static void restoreChanged(pa_context* context, void* self)
    {
        // The notice does not say which entry changed, so the entries are read again and
        // changedAlert() picks out the one for events.
        if (pa_operation* op = pa_ext_stream_restore_read(context, changedAlert, self))
            pa_operation_unref(op);
    }

    static void changedAlert(pa_context*, const pa_ext_stream_restore_info* info, int, void* self)
    {
        auto* d = static_cast<PulseState*>(self);
        if (!info || !info->name || std::strcmp(info->name, eventEntry) != 0)
            return;
        const pa_volume_t volume = info->volume.channels ? pa_cvolume_max(&info->volume) : PA_VOLUME_NORM;
        if (volume == d->knownAlert)
            return;
        d->knownAlert = volume;
        AudioService* q = d->q;
        QMetaObject::invokeMethod(q, [q, volume] { emit q->alertVolumeChanged(toUnit(volume)); }, Qt::QueuedConnection);
    }

    void report()
    {
        if (reported)
            return;
        reported = true;
        qWarning("%s", qPrintable(noOutput));
    }

    bool startLoop()
    {
        if (loop)
            return true;
        loop = pa_threaded_mainloop_new();
        // A loop that will not start is freed and forgotten, so that the next call begins anew.
        if (loop && pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
        return loop != nullptr;
    }

    // Lock held. Forgets the context, whatever its state; its playbacks end unfinished.
    void dropContext()
    {
        if (!context)
            return;
        // Streams belong to the context, so they are ended while it still exists.
        for (const std::unique_ptr<Playback>& playback : playbacks)
            finish(playback.get(), false);
        // Cleared before disconnecting, which would otherwise report a terminated state to
        // contextState() and queue another settle().
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_ext_stream_restore_set_subscribe_cb(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
        available = false;
    }

    // Lock held. Starts connecting a new context; false when that fails at once.
    bool openContext()
    {
        // A failed context cannot be connected again, so the old one is given up and a new one
        // made.
        dropContext();
        pa_proplist* properties = pa_proplist_new();
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.isEmpty() ? "DeskSuite" : name.constData());
        context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), nullptr, properties);
        pa_proplist_free(properties);
        if (!context)
            return false;
        pa_context_set_state_callback(context, contextState, this);
        // This just begins the connection; how it goes is told through contextState(). Without a
        // server running it fails rather than starting one.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return false;
        }
        return true;
    }

    // Lock held, context ready: subscribes to the server's notices, then learns its state. The
    // subscriptions are answered before the state is read, so no change made by another program
    // in between goes unnoticed.
    void setUp()
    {
        // Set before the waits below, during which contextState() may clear it; setting it at the
        // end would hide such a loss.
        available = true;
        Done test{this};
        // Without the extension the version keeps its invalid value.
        serverKeepsAlertVolume = wait(pa_ext_stream_restore_test(context, restoreVersion, &test)) &&
                                 test.version != PA_INVALID_INDEX;
        if (serverKeepsAlertVolume) {
            pa_ext_stream_restore_set_subscribe_cb(context, restoreChanged, this);
            Done subscribed{this};
            wait(pa_ext_stream_restore_subscribe(context, 1, success, &subscribed));
        }
        pa_context_set_subscribe_callback(context, changed, this);
        Done subscribed{this};
        wait(pa_context_subscribe(context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                                  success, &subscribed));
        SinkReply sink{this};
        // With no default output the earlier values stay, and changedSink() compares against
        // those.
        if (wait(pa_context_get_sink_info_by_name(context, defaultSink, sinkInfo, &sink)) && sink.found) {
            knownVolume = sink.volume;
            knownMute = sink.mute;
        }
        if (serverKeepsAlertVolume) {
            AlertReply alert{this};
            // With no entry for events the reply keeps its initial full volume.
            if (wait(pa_ext_stream_restore_read(context, alertInfo, &alert)))
                knownAlert = alert.volume;
        }
        // The connection may have gone during the waits, leaving the answers above incomplete.
        if (pa_context_get_state(context) != PA_CONTEXT_READY)
            available = false;
    }

    // The first connection, waited for.
    bool connect()
    {
        if (!startLoop())
            return false;
        Locker lock(loop);
        if (!openContext())
            return false;
        // Blocks the calling thread until the connection is ready or has failed; contextState()
        // signals on state changes.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                dropContext();
                return false;
            }
            pa_threaded_mainloop_wait(loop);
        }
        setUp();
        return available;
    }

    // Main thread: brings what the service says in line with the connection, after every change
    // of its state and every try to reconnect.
    void settle()
    {
        if (!loop)
            return;
        bool ready = false;
        pa_volume_t volumeBefore = 0;
        bool muteBefore = false;
        {
            // The lock is held for this block alone and released before signals are emitted, since
            // a slot may call the service, which takes the lock again.
            Locker lock(loop);
            // Saved first, because setUp() overwrites them with the values of the new connection.
            volumeBefore = knownVolume;
            muteBefore = knownMute;
            const pa_context_state_t state = context ? pa_context_get_state(context) : PA_CONTEXT_FAILED;
            // A ready context that is not yet available is a fresh connection made by reconnect();
            // the first one has been set up by connect().
            if (state == PA_CONTEXT_READY && !available)
                setUp();
            else if (!PA_CONTEXT_IS_GOOD(state))
                dropContext();
            ready = available;
        }
        // Nothing new to announce, for example when the notice queued during connect() arrives. If
        // the server is still away, a timer must be running or the tries would stop.
        if (ready == announced) {
            if (!ready && !retry->isActive())
                retry->start(retryDelay);
            return;
        }
        announced = ready;
        if (ready) {
            reported = false;
            retryDelay = firstRetryDelay;
            retry->stop();
            emit q->availabilityChanged(true);
            // Another server (or the same one restarted) may have other values.
            double volume = 0;
            bool mute = false;
            {
                // Read again, as a slot of availabilityChanged or a server notice may have changed
                // them since the block above.
                Locker lock(loop);
                volume = toUnit(knownVolume);
                mute = knownMute;
            }
            // Compared on the 0 to 1 scale that listeners see: 120 % before and 150 % now are both
            // 1, so no signal is sent.
            if (volume != toUnit(volumeBefore))
                emit q->volumeChanged(volume);
            if (mute != muteBefore)
                emit q->muteChanged(mute);
        } else {
            report();
            emit q->availabilityChanged(false);
            retryDelay = firstRetryDelay;
            retry->start(retryDelay);
        }
    }

    // Main thread, while the server is away: one more try, answered through settle().
    void reconnect()
    {
        bool started = false;
        if (!startLoop()) {
            // Without a loop there is no connection to try, so the longest wait is used at once.
            retry->start(longestRetryDelay);
            return;
        }
        {
            Locker lock(loop);
            // No timer is needed here: when this attempt ends, contextState() queues settle(),
            // which restarts it if the attempt failed.
            if (context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                return; // still trying
            started = openContext();
        }
        // Raised before the outcome is known, because an attempt that fails later restarts the
        // timer from settle() with this value: 250 becomes 500.
        retryDelay = std::min(retryDelay * 2, longestRetryDelay);
        // A failure at once brings no state notice, so the timer has to be started here.
        if (!started)
            retry->start(retryDelay);
    }

    // Lock held. Availability is tested again because it may have changed between the caller's own
    // test and the lock; without it the reply says not found and not muted.
    SinkReply readSink()
    {
        SinkReply reply{this};
        if (available)
            wait(pa_context_get_sink_info_by_name(context, defaultSink, sinkInfo, &reply));
        return reply;
    }

    // Playback, on the server's thread once connected.
    static void streamState(pa_stream* stream, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            playback->owner->finish(playback, false);
    }

    // Called when the server has room for this many bytes. Fills it with whole frames until the
    // room or the sound runs out.
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        // Two channels of 4-byte floats make 8 bytes a frame.
        const std::size_t frameBytes = std::size_t(playback->channels) * sizeof(float);
        while (!playback->draining && bytes >= frameBytes) {
            void* buffer = nullptr;
            // Goes in as the size wanted and comes back as the size of the buffer lent, which may
            // be smaller; hence the loop.
            std::size_t size = bytes;
            if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer)
                return;
            const sf_count_t frames = sf_count_t(size / frameBytes);
            const sf_count_t got = frames > 0 ? playback->read(static_cast<float*>(buffer), frames) : 0;
            // A buffer that was lent must be either written or cancelled before the next one is
            // asked for.
            if (got > 0)
                pa_stream_write(stream, buffer, std::size_t(got) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            else
                pa_stream_cancel_write(stream);
            // A short read marks the end: with room for 1000 frames and 300 left, 300 are written
            // and the drain begins. A sound that exactly fills the room is found to be over on the
            // next read, which gives 0.
            if (got < frames || frames == 0) {
                playback->draining = true;
                // The server may still hold sound not yet heard; drained() ends the playback once
                // that has been played.
                if (pa_operation* op = pa_stream_drain(stream, drained, playback))
                    pa_operation_unref(op);
                return;
            }
            // The buffer lent may be larger than the room left, and the unsigned count must not
            // drop below zero.
            bytes -= std::min(bytes, std::size_t(got) * frameBytes);
        }
    }

    static void drained(pa_stream*, int ok, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        playback->owner->finish(playback, ok);
    }

    // Runs with the lock held, on either thread: from stop() and dropContext(), or from a stream's
    // callback.
    void finish(Playback* playback, bool completed)
    {
        // A playback can be ended from several places; the first one wins, so playbackFinished is
        // sent once.
        if (playback->done)
            return;
        playback->done = true;
        if (pa_stream* stream = playback->stream) {
            playback->stream = nullptr;
            // Without this, disconnecting would call streamState() for a playback that is already
            // being ended.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        // After the disconnect no callback reads the sound any more, so its file or source can go.
        playback->closeSource();
        AudioService* service = q;
        const int id = playback->id;
        // Queued even when already on the main thread, so the signal comes after stop() has
        // returned, and after play() has given the caller the number.
        QMetaObject::invokeMethod(
            service, [service, id, completed] { emit service->playbackFinished(id, completed); }, Qt::QueuedConnection);
    }

    // Takes over a prepared sound and starts it; a refusal returns 0 without playbackFinished. The
    // write callback then pulls the sound as the server makes room.
    int play(std::unique_ptr<Playback> playback, bool alert, const QByteArray& title)
    {
        Locker lock(loop);
        // Ended playbacks are deleted here, under the lock and outside the callbacks that might
        // still be using them, and before the limit is checked, so they take up no place.
        std::erase_if(playbacks, [](const std::unique_ptr<Playback>& p) { return p->done; });
        if (!available || playbacks.size() >= maxPlaybacks) {
            playback->closeSource();
            return 0;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, quint32(playback->rate), quint8(playback->channels)};
        pa_channel_map map;
        // The extending form gives extra channels auxiliary positions, where a plain default
        // layout would fail for channel counts it does not know.
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, title.constData());
        // The role files the stream under event sounds, the group whose volume eventEntry
        // remembers.
        if (alert)
            pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        pa_stream* stream = pa_stream_new_with_proplist(context, title.constData(), &spec, &map, properties);
        pa_proplist_free(properties);
        if (!stream) {
            playback->closeSource();
            return 0;
        }
        playback->owner = this;
        playback->id = nextId++;
        playback->stream = stream;
        // The callbacks need the address after ownership has passed to the list.
        Playback* raw = playback.get();
        playbacks.push_back(std::move(playback));
        pa_stream_set_state_callback(stream, streamState, raw);
        pa_stream_set_write_callback(stream, streamWrite, raw);
        pa_cvolume volume;
        // Alerts play at the alert volume whether or not the server keeps one.
        const pa_volume_t alertLevel = serverKeepsAlertVolume ? knownAlert : fromUnit(localAlertVolume);
        pa_cvolume_set(&volume, spec.channels, alertLevel);
        // No device name means the server's default output. Only an alert is given a volume; for
        // other sounds the server chooses.
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, alert ? &volume : nullptr,
                                       nullptr) < 0) {
            // Undone by hand instead of through finish(), which would announce the end of a
            // playback whose number the caller has not received. The entry stays listed as done
            // until the next play().
            raw->done = true;
            raw->stream = nullptr;
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            raw->closeSource();
            return 0;
        }
        return raw->id;
    }

    // A sound file, checked before anything is sent to the server.
    static std::unique_ptr<Playback> fromSndfile(SNDFILE* file, const SF_INFO& info)
    {
        // Takes charge of the file: a refused sound is closed here, an accepted one belongs to the
        // playback.
        if (!file)
            return nullptr;
        // Clamped before narrowing, since 257 channels would wrap to 1 in a byte. The real count
        // is checked below.
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, quint32(std::max(0, info.samplerate)),
                                  quint8(std::clamp(info.channels, 0, 255))};
        if (info.frames <= 0 || info.channels < 1 || info.channels > maxChannels || !pa_sample_spec_valid(&spec)) {
            sf_close(file);
            return nullptr;
        }
        auto playback = std::make_unique<Playback>();
        playback->file = file;
        playback->channels = info.channels;
        playback->rate = info.samplerate;
        return playback;
    }
};

namespace {

// PulseAudio through its threaded main loop; sound files decoded by libsndfile.
class PulseAudioBackend final : public AudioBackend {
public:
    explicit PulseAudioBackend(AudioService* service);
    ~PulseAudioBackend() override;

    bool isAvailable() const override;
    double volume() const override;
    bool setVolume(double volume) override;
    bool isMuted() const override;
    bool setMuted(bool muted) override;
    std::optional<AudioService::OutputState> outputState() const override;
    double alertVolume() const override;
    bool setAlertVolume(double volume) override;
    int beep() override;
    int playFile(const QString& path) override;
    int playData(const QByteArray& bytes) override;
    int playSource(std::unique_ptr<AudioSource> source, const QString& title) override;
    bool setPaused(int id, bool paused) override;
    bool isPaused(int id) const override;
    bool stop(int id) override;
    double position(int id) const override;

private:
    std::unique_ptr<PulseState> d;
};

// Lock held. A listed playback that has ended counts as unknown. The pointer stays valid until
// play() next clears the list.
Playback* findLive(std::vector<std::unique_ptr<Playback>>& playbacks, int id)
{
    for (const std::unique_ptr<Playback>& playback : playbacks)
        if (playback->id == id && !playback->done)
            return playback.get();
    return nullptr;
}

PulseAudioBackend::PulseAudioBackend(AudioService* service) : d(std::make_unique<PulseState>())
{
    d->q = service;
    d->retry = new QTimer(service);
    d->retry->setSingleShot(true);
    PulseState* state = d.get();
    // The timer's slot keeps a raw pointer to the state, so the destructor deletes the timer
    // before the state.
    QObject::connect(d->retry, &QTimer::timeout, service, [state] { state->reconnect(); });
    // Waits for the first connection, so the call that loaded the backend already gets a real
    // answer. The outcome is recorded without emitting availabilityChanged.
    d->announced = d->connect();
    if (!d->announced) {
        d->report();
        d->retry->start(d->retryDelay);
    }
}

PulseAudioBackend::~PulseAudioBackend()
{
    // First of all, so that no further try to reconnect can begin.
    delete d->retry;
    if (d->loop) {
        {
            PulseState::Locker lock(d->loop);
            for (const std::unique_ptr<Playback>& playback : d->playbacks) {
                // Ended without finish(), so no playbackFinished is sent while the service is
                // being destroyed.
                if (pa_stream* stream = playback->stream) {
                    pa_stream_set_state_callback(stream, nullptr, nullptr);
                    pa_stream_set_write_callback(stream, nullptr, nullptr);
                    pa_stream_disconnect(stream);
                    pa_stream_unref(stream);
                    playback->stream = nullptr;
                }
                playback->closeSource();
            }
            if (d->context) {
                pa_context_set_state_callback(d->context, nullptr, nullptr);
                pa_context_set_subscribe_callback(d->context, nullptr, nullptr);
                pa_ext_stream_restore_set_subscribe_cb(d->context, nullptr, nullptr);
                pa_context_disconnect(d->context);
            }
        }
        // Called without the lock: stopping waits for the loop's thread, which needs the lock to
        // come to its end.
        pa_threaded_mainloop_stop(d->loop);
    }
    // Released once the thread has stopped, but before the loop is freed, because the context uses
    // the loop.
    if (d->context)
        pa_context_unref(d->context);
    if (d->loop)
        pa_threaded_mainloop_free(d->loop);
}

bool PulseAudioBackend::isAvailable() const
{
    return d->available;
}

double PulseAudioBackend::volume() const
{
    // Also stands in for a check of the loop, which is null until startLoop() succeeds;
    // availability is not set before that.
    if (!d->available)
        return 0;
    PulseState::Locker lock(d->loop);
    // Asks the server instead of using knownVolume, which may lag behind while a notice is on its
    // way.
    const PulseState::SinkReply sink = d->readSink();
    return sink.found ? toUnit(sink.volume) : 0;
}

bool PulseAudioBackend::setVolume(double volume)
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    PulseState::SinkReply sink = d->readSink();
    if (!sink.found)
        return false;
    pa_cvolume levels = sink.channels;
    // The server needs a level for every channel of the output. They are set alike, so a
    // difference between left and right is lost.
    pa_cvolume_set(&levels, levels.channels ? levels.channels : 1, fromUnit(volume));
    PulseState::Done done{d.get()};
    return d->wait(pa_context_set_sink_volume_by_name(d->context, defaultSink, &levels, PulseState::success, &done)) &&
           done.success;
}

bool PulseAudioBackend::isMuted() const
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    // With no default output the reply keeps its initial value, so the answer is false.
    return d->readSink().mute;
}

std::optional<AudioService::OutputState> PulseAudioBackend::outputState() const
{
    if (!d->available)
        return std::nullopt;
    PulseState::Locker lock(d->loop);
    const PulseState::SinkReply sink = d->readSink();
    if (!sink.found)
        return std::nullopt;
    return AudioService::OutputState{toUnit(sink.volume), sink.mute};
}

bool PulseAudioBackend::setMuted(bool muted)
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    PulseState::Done done{d.get()};
    return d->wait(pa_context_set_sink_mute_by_name(d->context, defaultSink, muted, PulseState::success, &done)) &&
           done.success;
}

double PulseAudioBackend::alertVolume() const
{
    if (!d->available)
        return 0;
    if (!d->serverKeepsAlertVolume)
        return d->localAlertVolume;
    PulseState::Locker lock(d->loop);
    PulseState::AlertReply alert{d.get()};
    if (!d->wait(pa_ext_stream_restore_read(d->context, PulseState::alertInfo, &alert)))
        return 0;
    return toUnit(alert.volume);
}

bool PulseAudioBackend::setAlertVolume(double volume)
{
    if (!d->available)
        return false;
    if (!d->serverKeepsAlertVolume) {
        // Passed through the server's units and back, so the local value has the same steps as one
        // the server keeps: 0.3 becomes 19661 / 65536, about 0.300003.
        const double level = toUnit(fromUnit(volume));
        if (level != d->localAlertVolume) {
            d->localAlertVolume = level;
            // No server notice will follow for a local value, so the signal is sent from here.
            emit d->q->alertVolumeChanged(level);
        }
        return true;
    }
    PulseState::Locker lock(d->loop);
    PulseState::AlertReply alert{d.get()};
    if (!d->wait(pa_ext_stream_restore_read(d->context, PulseState::alertInfo, &alert)))
        return false;
    pa_ext_stream_restore_info entry = alert.entry; // keeps the entry's mute and device
    entry.name = eventEntry;
    // With no usable entry a mono one is made, whose single level serves for sounds of any channel
    // count.
    if (!alert.found || entry.volume.channels == 0) {
        pa_channel_map_init_mono(&entry.channel_map);
        entry.volume.channels = 1;
    }
    pa_cvolume_set(&entry.volume, entry.volume.channels, fromUnit(volume));
    PulseState::Done done{d.get()};
    // Replaces this one entry and leaves the others alone; the second 1 applies the volume to
    // event sounds already playing.
    return d->wait(pa_ext_stream_restore_write(d->context, PA_UPDATE_REPLACE, &entry, 1, 1, PulseState::success, &done)) &&
           done.success;
}

int PulseAudioBackend::beep()
{
    if (!d->available)
        return 0;
    // A short 880 Hz tone with soft edges, so that it does not click.
    constexpr int rate = 44100;
    // 6615 frames, which is 0.15 seconds.
    constexpr int frames = rate * 15 / 100;
    // 220 frames, about 5 ms.
    constexpr int fade = rate / 200;
    auto playback = std::make_unique<Playback>();
    playback->rate = rate;
    playback->channels = 1;
    playback->samples.resize(frames);
    for (int i = 0; i < frames; ++i) {
        // Rises from 0 to 1 over the first 220 frames and falls back over the last: 0.5 at frame
        // 110, 1 in the middle, 0 at the final frame 6614.
        const double edge = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
        playback->samples[std::size_t(i)] = float(0.5 * edge * std::sin(2 * M_PI * 880.0 * i / rate));
    }
    return d->play(std::move(playback), true, "beep");
}

int PulseAudioBackend::playFile(const QString& path)
{
    if (!d->available || !QFileInfo(path).isFile())
        return 0;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    std::unique_ptr<Playback> playback = PulseState::fromSndfile(file, info);
    if (!playback)
        return 0;
    return d->play(std::move(playback), false, QFileInfo(path).fileName().toUtf8());
}

int PulseAudioBackend::playData(const QByteArray& bytes)
{
    if (!d->available || bytes.isEmpty())
        return 0;
    auto memory = std::make_unique<MemoryFile>();
    memory->bytes = bytes;
    SF_VIRTUAL_IO io{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell};
    SF_INFO info{};
    // Opening already reads the header through the functions above, so the bytes must be in place
    // by now.
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, memory.get());
    std::unique_ptr<Playback> playback = PulseState::fromSndfile(file, info);
    if (!playback)
        return 0;
    // Moving the pointer leaves the object where it is, so the address libsndfile holds stays
    // good. On a refusal above, the file was closed before the memory went.
    playback->memory = std::move(memory);
    return d->play(std::move(playback), false, "sound");
}

int PulseAudioBackend::playSource(std::unique_ptr<AudioSource> source, const QString& title)
{
    if (!d->available || !source)
        return 0;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, quint32(std::max(0, source->sampleRate())),
                              quint8(std::clamp(source->channels(), 0, 255))};
    // The same limits as for a file; a refused source is destroyed on return.
    if (source->channels() < 1 || source->channels() > maxChannels || !pa_sample_spec_valid(&spec))
        return 0;
    auto playback = std::make_unique<Playback>();
    playback->channels = source->channels();
    // Read before the source is moved away on the next line.
    playback->rate = source->sampleRate();
    playback->source = std::move(source);
    return d->play(std::move(playback), false, title.isEmpty() ? QByteArray("sound") : title.toUtf8());
}

bool PulseAudioBackend::setPaused(int id, bool paused)
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    Playback* playback = findLive(d->playbacks, id);
    if (!playback || !playback->stream)
        return false;
    // Already in the wanted state: success, without asking the server.
    if (playback->paused == paused)
        return true;
    PulseState::Done done{d.get()};
    // The sound may end during the wait; the operation is then cancelled and success stays false.
    // The pointer itself survives, since the list is cleared just in play().
    if (!d->wait(pa_stream_cork(playback->stream, paused ? 1 : 0, PulseState::streamSuccess, &done)) || !done.success)
        return false;
    playback->paused = paused;
    return true;
}

bool PulseAudioBackend::isPaused(int id) const
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    Playback* playback = findLive(d->playbacks, id);
    return playback && playback->paused;
}

bool PulseAudioBackend::stop(int id)
{
    if (!d->available)
        return false;
    PulseState::Locker lock(d->loop);
    Playback* playback = findLive(d->playbacks, id);
    if (!playback)
        return false;
    // Sends playbackFinished with completed false through the event queue, after this has
    // returned.
    d->finish(playback, false);
    return true;
}

double PulseAudioBackend::position(int id) const
{
    if (!d->available)
        return -1;
    PulseState::Locker lock(d->loop);
    Playback* playback = findLive(d->playbacks, id);
    if (!playback || playback->rate <= 0)
        return -1;
    // Counts frames handed over, so it runs ahead of what is heard: 88200 frames at 44100 a second
    // give 2.0.
    return double(playback->framesRead.load()) / playback->rate;
}

} // namespace

// The name must match AUDIO_BACKEND_ENTRY, by which AudioService looks it up; C linkage keeps it
// unmangled and the attribute keeps it exported.
extern "C" __attribute__((visibility("default"))) AudioBackend* desksuite_audio_backend_v1(AudioService* service)
{
    return new PulseAudioBackend(service);
}
