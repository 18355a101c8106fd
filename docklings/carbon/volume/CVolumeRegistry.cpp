/*
 * Turns signals from the audio service into one notification that tells observers to read the
 * output again. Volume and mute reports are first compared with the last known pair, which the
 * handlers and SetVolumeAndMuteValues both write, so a report matching what is already known stays
 * silent. A change of availability is announced without any comparison and leaves that pair as it
 * was.
 */
#include "CVolumeRegistry.h"

#include "AudioService.h"
#include "VolumeMath.h"

namespace {
const QString kSettingsChanged = QStringLiteral("com.apple.sound.settingsChangedNotification");
} // namespace

CVolumeRegistry::CVolumeRegistry() : mAudio(nullptr), mVolume(0), mMute(false) {}

CVolumeRegistry::~CVolumeRegistry()
{
    // A virtual call in a destructor runs this class's version, so an override in a subclass is
    // not reached from here.
    Dispose();
}

carbon::Status CVolumeRegistry::Init(AudioService* inAudio)
{
    // Dropping the old connections first keeps a second Init from handling every signal twice.
    Dispose();
    mAudio = inAudio ? inAudio : &AudioService::shared();
    mConnections[0] = QObject::connect(mAudio, &AudioService::volumeChanged, [this](double volume) { VolumeNoticed(volume); });
    mConnections[1] = QObject::connect(mAudio, &AudioService::muteChanged, [this](bool mute) { MuteNoticed(mute); });
    mConnections[2] = QObject::connect(mAudio, &AudioService::availabilityChanged,
                                       [this](bool available) { AvailabilityNoticed(available); });
    return mTimers.InstallTimer(0, 0, sQueryCallback, this);
}

void CVolumeRegistry::Dispose()
{
    // The lambdas capture this and have no context object, so Qt would go on calling them after
    // the watcher is gone.
    for (QMetaObject::Connection& connection : mConnections)
        QObject::disconnect(connection);
    mTimers.RemoveAllTimers();
    mAudio = nullptr;
}

void CVolumeRegistry::SetVolumeAndMuteValues(uint32_t inLevel, bool inMute)
{
    mVolume = inLevel;
    mMute = inMute;
}

void CVolumeRegistry::NotifyTheSystem()
{
    mNotifiers.PostNotification(kSettingsChanged, false, QString(), QVariantMap());
}

void CVolumeRegistry::VolumeNoticed(double inVolume)
{
    const uint32_t level = VolumeMath::levelForVolume(inVolume);
    if (level == mVolume)
        return;
    NotifyTheSystem();
    mVolume = level;
}

void CVolumeRegistry::MuteNoticed(bool inMute)
{
    if (inMute == mMute)
        return;
    NotifyTheSystem();
    mMute = inMute;
}

void CVolumeRegistry::AvailabilityNoticed(bool)
{
    // Readers learn what there is (or that there is nothing) by reading the output again.
    NotifyTheSystem();
}

void CVolumeRegistry::QueryTimerExpired(carbon::EventLoopTimerRef inTimer)
{
    mTimers.RemoveTimer(inTimer);
    if (!mAudio)
        return;
    const std::optional<AudioService::OutputState> state = mAudio->outputState();
    if (!state) {
        NotifyTheSystem(); // nothing to show the stored settings for
        return;
    }
    // Each value is compared on its own, so a start where both differ posts two notifications.
    VolumeNoticed(state->volume);
    MuteNoticed(state->muted);
}

void CVolumeRegistry::sQueryCallback(carbon::EventLoopTimerRef inTimer, void* inUserData)
{
    if (inUserData)
        static_cast<CVolumeRegistry*>(inUserData)->QueryTimerExpired(inTimer);
}
