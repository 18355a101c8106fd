/*
 * Runs the volume window, keeping its slider and mute button in step with the audio output in both
 * directions. User changes go through SliderChanged() and MuteChanged() to the output, the global
 * defaults and a notification; outside changes arrive through signals or that notification and end
 * in ReadVolumeSettings(). mInternalSet separates the two directions, so that updating a control
 * is not taken for a user's action. The window is loaded once by Init(), hidden rather than
 * destroyed when closed, and deleted by Dispose() or the destructor.
 */
#include "CAudioCDVolume.h"

#include "AudioService.h"
#include "CDocklingUtils.h"
#include "EventTarget.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString kSettingsChanged = QStringLiteral("com.apple.sound.settingsChangedNotification");
// The same text as CAudioCDDockling::kIdentifier, so the window position sits in the same domain
// as the loop and autoplay settings.
const QString kDomain = QStringLiteral("com.vintrel.dockling.cdaudio");
const QString kGlobalDomain = QStringLiteral(".GlobalPreferences");
const carbon::FourCC kSlider = carbon::fourCC("slid");
const carbon::FourCC kMute = carbon::fourCC("mute");
// The slider's scale, the one Loudbar keeps too: 256 is the output's full level.
constexpr int kFullLevel = 256;

// The output's volume read as a control from 0 to the server's normal level, truncated on the way
// to the level scale, as Loudbar reads it, so both show the same level for the same output.
int LevelForVolume(double inVolume)
{
    if (!std::isfinite(inVolume))
        return 0;
    constexpr double normal = 0x10000;
    const double control = double(std::llround(std::clamp(inVolume, 0.0, 1.0) * normal));
    return int(std::trunc(control / normal * kFullLevel));
}

void centre(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame is used, not just the content, so the title bar counts when centring. Without
        // a primary screen the window stays where it is.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace

CAudioCDVolume::CAudioCDVolume(const QString& inIdentifier, AudioService& inAudio) : mRes(inIdentifier), mAudio(inAudio) {}

CAudioCDVolume::~CAudioCDVolume()
{
    // After Dispose() the pointer is null and this does nothing; it matters when Dispose() was not
    // called.
    delete mWindow.data();
}

carbon::Status CAudioCDVolume::Init()
{
    QWidget* window = nullptr;
    carbon::Status status = mRes.LoadNibWindow(QStringLiteral("volume"), QStringLiteral("MainWindow"), &window);
    if (status != carbon::kNoErr)
        return status;
    // Must be set before the next two calls, as both work on mWindow. The controls also get their
    // first values before the handlers are registered, so this first fill is not reported as a
    // change.
    mWindow = window;
    LoadWindowPos();
    status = ReadVolumeSettings();
    if (status != carbon::kNoErr)
        return status;
    QWidget* slider = CDocklingUtils::FindControl(mWindow, kSlider, 1);
    QWidget* mute = CDocklingUtils::FindControl(mWindow, kMute, 1);
    if (!slider || !mute)
        return carbon::kControlNotFoundErr;
    const carbon::EventKind close[] = {carbon::kEventWindowCloseAll, carbon::kEventWindowClose};
    const carbon::EventKind changed[] = {carbon::kEventControlValueFieldChanged};
    status = mEvents.RegisterHandler(carbon::EventTarget::of(mWindow), sWinClose, this, 2, close);
    if (status == carbon::kNoErr)
        status = mEvents.RegisterHandler(carbon::EventTarget::of(slider), sSliderChanged, this, 1, changed);
    if (status == carbon::kNoErr)
        status = mEvents.RegisterHandler(carbon::EventTarget::of(mute), sMuteChanged, this, 1, changed);
    if (status == carbon::kNoErr)
        status = mNotifiers.RegisterHandler(kSettingsChanged, sVolumeChanged, this, QString(), 4);
    // The window is the context object of both connections, so Qt drops them when it is deleted,
    // and ReadVolumeSettings() is not called through them for a window that is gone.
    if (status == carbon::kNoErr) {
        // The output's own notices: a change made by any program moves the controls.
        mVolumeWatch = QObject::connect(&mAudio, &AudioService::volumeChanged, mWindow, [this] { ReadVolumeSettings(); });
        mMuteWatch = QObject::connect(&mAudio, &AudioService::muteChanged, mWindow, [this] { ReadVolumeSettings(); });
    }
    return status;
}

void CAudioCDVolume::Dispose()
{
    // The position has to be read while the window still exists. Watches and handlers are then
    // removed before the window they refer to is deleted.
    if (mWindow)
        SaveWindowPos();
    QObject::disconnect(mVolumeWatch);
    QObject::disconnect(mMuteWatch);
    mNotifiers.RemoveAllHandlers(this);
    mEvents.RemoveAllHandlers();
    delete mWindow.data();
    mWindow = nullptr;
}

void CAudioCDVolume::ToggleVolumeWindow()
{
    if (!mWindow)
        return;
    if (mWindow->isVisible()) {
        mWindow->hide();
    } else {
        // Refreshes the controls before the window appears, so it opens with the output's present
        // level and mute state.
        ReadVolumeSettings();
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
    }
}

carbon::Status CAudioCDVolume::ReadVolumeSettings()
{
    auto* slider = qobject_cast<QSlider*>(CDocklingUtils::FindControl(mWindow, kSlider, 1));
    auto* mute = qobject_cast<QAbstractButton*>(CDocklingUtils::FindControl(mWindow, kMute, 1));
    if (!slider || !mute)
        return carbon::kControlNotFoundErr;
    // Setting the controls raises the same change events as a user's drag or click. Without this
    // flag SliderChanged() would write the level back, beep and post a notification, which would
    // lead here again. The guard covers events delivered while the setters run, so the flag must
    // enclose both of them.
    mInternalSet = true;
    const bool muted = mAudio.isMuted();
    slider->setValue(LevelForVolume(mAudio.volume()));
    mute->setChecked(muted);
    // The slider is usable only while the output is not muted; MuteChanged() keeps the same rule.
    slider->setEnabled(!muted);
    mInternalSet = false;
    return carbon::kNoErr;
}

carbon::Status CAudioCDVolume::SliderChanged()
{
    if (mInternalSet)
        return carbon::kNoErr;
    auto* slider = qobject_cast<QSlider*>(CDocklingUtils::FindControl(mWindow, kSlider, 1));
    if (!slider)
        return carbon::kControlNotFoundErr;
    const int v = slider->value();
    // Level 128 of 256 sets the volume to 0.5. The beep follows the change, so it is heard at the
    // new level.
    mAudio.setVolume(double(v) / kFullLevel);
    mAudio.beep();
    UserDefaults global(kGlobalDomain);
    // The level is stored twice, as a list of two equal values. It is written and synchronized
    // before the notification goes out, so a listener that reads the defaults then finds the new
    // level.
    global.setObject(QStringLiteral("com.apple.sound.output.volume"), QVariantList{double(v) / kFullLevel, double(v) / kFullLevel});
    global.synchronize();
    // This object listens for the same notification, so its own post can come back to
    // ReadVolumeSettings(). That is harmless, since mInternalSet blocks a second round.
    mNotifiers.PostNotification(kSettingsChanged, true, QString(), {});
    return carbon::kNoErr;
}

carbon::Status CAudioCDVolume::MuteChanged()
{
    if (mInternalSet)
        return carbon::kNoErr;
    // The slider is just enabled or disabled here, so a plain QWidget is enough and no cast is
    // needed.
    auto* slider = CDocklingUtils::FindControl(mWindow, kSlider, 1);
    auto* mute = qobject_cast<QAbstractButton*>(CDocklingUtils::FindControl(mWindow, kMute, 1));
    if (!slider || !mute)
        return carbon::kControlNotFoundErr;
    const bool muted = mute->isChecked();
    mAudio.setMuted(muted);
    // Applied directly, so the slider follows the button without waiting for the output's own
    // notice.
    slider->setEnabled(!muted);
    UserDefaults global(kGlobalDomain);
    global.setBool(QStringLiteral("com.apple.sound.output.mute"), muted);
    global.synchronize();
    mNotifiers.PostNotification(kSettingsChanged, true, QString(), {});
    return carbon::kNoErr;
}

void CAudioCDVolume::sVolumeChanged(void* inObserver, const QString&, const QString&, const QVariantMap&)
{
    if (inObserver)
        static_cast<CAudioCDVolume*>(inObserver)->ReadVolumeSettings();
}

carbon::Status CAudioCDVolume::sWinClose(carbon::EventHandlerCall*, const carbon::Event&, void* inUserData)
{
    if (!inUserData)
        return carbon::kParamErr;
    auto* self = static_cast<CAudioCDVolume*>(inUserData);
    // Hiding keeps the window and its handlers for the next ToggleVolumeWindow(). Returning kNoErr
    // reports the close as handled, following Carbon's convention.
    if (self->mWindow)
        self->mWindow->hide();
    return carbon::kNoErr;
}

carbon::Status CAudioCDVolume::sSliderChanged(carbon::EventHandlerCall*, const carbon::Event&, void* inUserData)
{
    return inUserData ? static_cast<CAudioCDVolume*>(inUserData)->SliderChanged() : carbon::kParamErr;
}

carbon::Status CAudioCDVolume::sMuteChanged(carbon::EventHandlerCall*, const carbon::Event&, void* inUserData)
{
    return inUserData ? static_cast<CAudioCDVolume*>(inUserData)->MuteChanged() : carbon::kParamErr;
}

carbon::Status CAudioCDVolume::LoadWindowPos()
{
    if (!mWindow)
        return carbon::kNoErr;
    const QVariantList pos = UserDefaults(kDomain).arrayForKey(QStringLiteral("WinPos"));
    // Accepts just a 64-bit integer within the 16-bit range. If either coordinate is missing, of
    // another type or out of range, the whole position is ignored and the window is centred.
    auto isShort = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong && v.toLongLong() >= INT16_MIN && v.toLongLong() <= INT16_MAX;
    };
    if (pos.size() < 2 || !isShort(pos[0]) || !isShort(pos[1]))
        centre(mWindow);
    else
        mWindow->move(int(pos[0].toLongLong()), int(pos[1].toLongLong()));
    return carbon::kNoErr;
}

carbon::Status CAudioCDVolume::SaveWindowPos()
{
    if (!mWindow)
        return carbon::kNoErr;
    const QPoint at = mWindow->pos();
    // Each coordinate is narrowed to 16 bits and stored as qint64, which matches the type and
    // range that LoadWindowPos() asks for. Storing a plain int would fail its type test.
    UserDefaults(kDomain).setObject(QStringLiteral("WinPos"), QVariantList{qint64(int16_t(at.x())), qint64(int16_t(at.y()))});
    return carbon::kNoErr;
}
