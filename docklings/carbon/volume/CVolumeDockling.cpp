/*
 * Shows the sound volume on a Dock tile and lets the user change it in a small popup window. User
 * events and timers enter through static callbacks that forward to the object. A change goes to
 * the audio service first, then to the global settings, and a notification announces it. That
 * notification leads back to LoadHardwareSettings, which refreshes the controls and the tile from
 * the audio service. mInternalControlSet keeps such refreshes from being taken for user input.
 * Init must succeed before the window is used, and Dispose undoes it.
 */
#include "CVolumeDockling.h"

#include "AudioService.h"
#include "CDocklingUtils.h"
#include "DockServer.h"
#include "UserDefaults.h"
#include "VolumeMath.h"
#include "WindowService.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using carbon::fourCC;

const QString kIdentifier = QStringLiteral("com.vintrel.dockling.volume");
const QString kSettingsChanged = QStringLiteral("com.apple.sound.settingsChangedNotification");
const QString kSkinChanged = QStringLiteral("com.vintrel.dockling.volume.skinChangedNotification");
// The settings every program reads: the global domain.
const QString kAnyApplication = QStringLiteral(".GlobalPreferences");
const QString kVolumeKey = QStringLiteral("com.apple.sound.output.volume");
const QString kMuteKey = QStringLiteral("com.apple.sound.output.mute");

// Control looks these up with number 1, so the slider's object name has to be "slid_1".
const carbon::FourCC kSliderSignature = fourCC("slid");
const carbon::FourCC kMuteSignature = fourCC("mute");
const carbon::FourCC kInfoSignature = fourCC("info");
const carbon::FourCC kSkinSignature = fourCC("skin");

constexpr uint32_t kMouseDownMask = 0x2;
constexpr uint32_t kScrollWheelMask = 0x400000;
// Seconds: the window closes after kCloseDelay without use, and a volume set by wheel is saved
// kWheelDelay after the last turn.
constexpr double kCloseDelay = 3.0;
constexpr double kWheelDelay = 0.5;
constexpr int32_t kDeliverImmediately = 4;
// The output cannot be reached.
constexpr carbon::Status kNoHardwareErr = -200;

// Pairs an icon file's base name with the type code it is registered under.
struct BundleIcon
{
    const char* name;
    carbon::FourCC type;
};
// LoadIcons and UnloadIcons both walk this table, so an entry added here is registered and removed
// without further code.
constexpr BundleIcon kBundleIcons[] = {
    {"volume0", fourCC("vol0")}, {"volume1", fourCC("vol1")}, {"volume2", fourCC("vol2")},
    {"volume3", fourCC("vol3")}, {"volume4", fourCC("vol4")}, {"volume5", fourCC("vol5")},
    {"volume6", fourCC("vol6")}, {"mute", fourCC("mute")},   {"skins", fourCC("skin")},
};

// The slider's own wheel handling would move it a second time: the wheel is the dockling's.
class WheelStopper : public QObject
{
public:
    using QObject::QObject;
    // Returning true consumes the wheel event; other events go on to the slider.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

// Shared body of the static event handlers. The user data must be the CVolumeDockling pointer
// given at registration, since the cast cannot check it; null gives kParamErr.
template <typename Method, typename... Args>
carbon::Status callOn(void* inUserData, Method method, Args&&... args)
{
    if (!inUserData)
        return carbon::kParamErr;
    return (static_cast<CVolumeDockling*>(inUserData)->*method)(std::forward<Args>(args)...);
}

} // namespace

// inAudio may be null; Init then uses the shared service.
CVolumeDockling::CVolumeDockling(AudioService* inAudio)
    : mWindow(nullptr),
      mInternalControlSet(false),
      mWheelTimer(0),
      mCloseTimer(0),
      mSystemMask(0),
      mRes(kIdentifier),
      mAboutBox(kIdentifier),
      mSkins(kIdentifier),
      mAudio(inAudio),
      mShownIcon(0)
{
}

// Frees only the window. The timers and observers carry this pointer and are removed in Dispose,
// so Dispose has to come first.
CVolumeDockling::~CVolumeDockling()
{
    delete mWindow;
}

// Each step runs only if the ones before it succeeded. Icons come before drawing, and the window
// before the handlers, which need its controls. The preferences come last because they set the
// controls, draw the tile and pass values to mRegistry. After a failure, what was already set up
// stays until Dispose.
carbon::Status CVolumeDockling::Init(int32_t inWindow)
{
    if (!mAudio)
        mAudio = &AudioService::shared();
    // Started again: everything is set up anew rather than twice.
    if (mWindow)
        Dispose();
    // Read after the Dispose above, which puts the earlier mask back. Read before it, the mask
    // widened for an open window would be saved as the normal one.
    mSystemMask = DockServer::instance().backgroundEventMask();
    carbon::Status status = LoadIcons();
    if (status == carbon::kNoErr)
        status = mIconView.Init(inWindow);
    if (status == carbon::kNoErr) {
        status = mRes.LoadNibWindow(QStringLiteral("MainWindow"), QStringLiteral("MainWindow"), &mWindow);
        if (mWindow) {
            // A frameless utility window that floats above the others.
            mWindow->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
            WindowService::setLevel(mWindow, WindowLevel::Floating);
        }
    }
    if (status == carbon::kNoErr)
        status = RegisterWindowEvents();
    if (status == carbon::kNoErr)
        status = mNotifiers.RegisterHandler(kSettingsChanged, sSoundSettingsCallback, this, QString(), kDeliverImmediately);
    if (status == carbon::kNoErr)
        status = mNotifiers.RegisterHandler(kSkinChanged, sSkinSettingsCallback, this, QString(), kDeliverImmediately);
    if (status == carbon::kNoErr)
        status = mAboutBox.Init();
    if (status == carbon::kNoErr)
        status = mSkins.Init();
    if (status == carbon::kNoErr)
        status = mRegistry.Init(mAudio);
    if (status == carbon::kNoErr)
        LoadSystemPreferences();
    if (status != carbon::kNoErr) {
        std::printf("Loudbar failed to initialize with error %d\n", int(status));
        std::fflush(stdout);
    }
    return status;
}

void CVolumeDockling::Dispose()
{
    mRegistry.Dispose();
    mSkins.Dispose();
    mAboutBox.Dispose();
    // Timers, observers and event handlers go before the window, because their callbacks use the
    // window and its controls.
    mTimers.RemoveAllTimers();
    mWheelTimer = 0;
    mCloseTimer = 0;
    mNotifiers.RemoveAllHandlers(this);
    mEvents.RemoveAllHandlers();
    delete mWindow;
    mWindow = nullptr;
    mIconView.Dispose();
    UnloadIcons();
    // Also covers a window that was still open, for which ShowOurWindow had widened the mask.
    DockServer::instance().setBackgroundEventMask(mSystemMask);
}

void CVolumeDockling::Toggle()
{
    if (!mWindow)
        return;
    if (mWindow->isVisible())
        HideOurWindow();
    else
        ShowOurWindow();
}

carbon::Status CVolumeDockling::LoadIcons()
{
    for (const BundleIcon& icon : kBundleIcons) {
        // Creator 0 stands for the bundle's own code. The first failure ends the loop; icons
        // registered up to then stay until UnloadIcons.
        const carbon::Status status = mRes.RegisterIcon(QLatin1String(icon.name), icon.type, 0, nullptr);
        if (status != carbon::kNoErr)
            return status;
    }
    return carbon::kNoErr;
}

void CVolumeDockling::UnloadIcons()
{
    for (const BundleIcon& icon : kBundleIcons)
        mRes.UnregisterIcon(icon.type, 0);
}

QWidget* CVolumeDockling::Control(carbon::FourCC inSignature) const
{
    return CDocklingUtils::FindControl(mWindow, inSignature, 1);
}

int32_t CVolumeDockling::SliderValue() const
{
    auto* slider = qobject_cast<QSlider*>(Control(kSliderSignature));
    // A missing slider reads as level 0.
    return slider ? slider->value() : 0;
}

int32_t CVolumeDockling::MuteValue() const
{
    auto* mute = qobject_cast<QAbstractButton*>(Control(kMuteSignature));
    // A missing button reads as not muted.
    return mute && mute->isChecked() ? 1 : 0;
}

carbon::Status CVolumeDockling::RegisterWindowEvents()
{
    QWidget* slider = Control(kSliderSignature);
    QWidget* mute = Control(kMuteSignature);
    QWidget* info = Control(kInfoSignature);
    QWidget* skin = Control(kSkinSignature);
    // All four controls are checked before the first handler is registered, so a window that lacks
    // one leaves no handlers behind.
    if (!qobject_cast<QSlider*>(slider) || !qobject_cast<QAbstractButton*>(mute) || !info || !skin)
        return carbon::kControlNotFoundErr;
    // A QSlider clamps values to its range, so the range must be set before LoadSystemPreferences
    // sets a level. Doing it before the handlers exist also keeps it from counting as a user
    // change.
    qobject_cast<QSlider*>(slider)->setRange(0, int(VolumeMath::kFullLevel));
    if (!slider->findChild<WheelStopper*>())
        slider->installEventFilter(new WheelStopper(slider));

    // The slider, mute, info and skin handlers watch their own controls. Mouse presses and wheel
    // turns are watched on the whole application, because a press outside the window must close
    // it.
    struct Handler
    {
        carbon::EventTarget* target;
        carbon::EventHandlerProc proc;
        carbon::EventKind kind;
    } handlers[] = {
        {carbon::EventTarget::of(slider), sSliderHandler, carbon::kEventControlValueFieldChanged},
        {carbon::EventTarget::of(slider), sSliderHitHandler, carbon::kEventControlTrack},
        {carbon::EventTarget::of(mute), sMuteHandler, carbon::kEventControlValueFieldChanged},
        {carbon::EventTarget::of(info), sInfoHandler, carbon::kEventControlHit},
        {carbon::EventTarget::of(skin), sSkinHandler, carbon::kEventControlHit},
        {carbon::EventTarget::application(), sMouseHandler, carbon::kEventMouseDown},
        {carbon::EventTarget::application(), sWheelHandler, carbon::kEventMouseWheelMoved},
    };
    for (const Handler& handler : handlers) {
        // Each entry watches one event kind, hence the count of 1. The object pointer comes back
        // to the static handler as its user data.
        const carbon::Status status = mEvents.RegisterHandler(handler.target, handler.proc, this, 1, &handler.kind);
        if (status != carbon::kNoErr)
            return status;
    }
    return carbon::kNoErr;
}

// Moves the slider without acting on the change: while the flag is set, SliderChanged returns at
// once. Only the low 16 bits count, so a packed pair such as 0x00800040 sets level 64.
void CVolumeDockling::SetSliderControlInternal(uint32_t inValue)
{
    mInternalControlSet = true;
    if (auto* slider = qobject_cast<QSlider*>(Control(kSliderSignature)))
        slider->setValue(int(inValue & 0xFFFF));
    mInternalControlSet = false;
}

void CVolumeDockling::SetMuteControlInternal(uint32_t inValue)
{
    mInternalControlSet = true;
    if (auto* mute = qobject_cast<QAbstractButton*>(Control(kMuteSignature)))
        mute->setChecked((inValue & 0xFFFF) != 0);
    mInternalControlSet = false;
    // MuteChanged ignores changes made under the flag, so the slider has to be enabled or disabled
    // here as well.
    if (QWidget* slider = Control(kSliderSignature))
        slider->setEnabled((inValue & 0xFFFF) == 0);
}

// Needs a window; Toggle checks for one before calling.
void CVolumeDockling::ShowOurWindow()
{
    DockServer& dock = DockServer::instance();
    // The bits are added to the current mask, so events already asked for keep coming.
    dock.setBackgroundEventMask(dock.backgroundEventMask() | kMouseDownMask | kScrollWheelMask);
    // Placed before it is shown, so the window does not appear at its old position first.
    RepositionWindowAccordingToDock();
    mWindow->show();
    mWindow->activateWindow();
    ResetCloseTimer();
}

// A running close timer is left alone: it finds the window hidden and does nothing, and the next
// ShowOurWindow restarts it.
void CVolumeDockling::HideOurWindow()
{
    if (mWindow)
        mWindow->hide();
    DockServer::instance().setBackgroundEventMask(mSystemMask);
}

void CVolumeDockling::RepositionWindowAccordingToDock()
{
    if (!mWindow)
        return;
    const DockServer& dock = DockServer::instance();
    // The size has to be settled first, since the popup's origin is worked out from it.
    mWindow->adjustSize();
    const QSize size = mWindow->frameGeometry().size();
    mWindow->move(VolumeMath::popupOrigin(dock.orientation(), dock.dockRect(), size, QCursor::pos()));
}

// Restarts the countdown, so at most one close timer is current. If the old timer cannot be
// removed, no new one is installed.
void CVolumeDockling::ResetCloseTimer()
{
    carbon::Status status = carbon::kNoErr;
    if (mCloseTimer) {
        status = mTimers.RemoveTimer(mCloseTimer);
        mCloseTimer = 0;
    }
    if (status == carbon::kNoErr)
        mTimers.InstallTimer(kCloseDelay, 0, sCloseTimer, this, &mCloseTimer);
}

// Applies the slider's level to the audio output. The event arguments are unused, which lets the
// wheel code call this with null pointers. For wheel turns the sound and the saving are left to
// WheelTimerExpired.
carbon::Status CVolumeDockling::SliderChanged(carbon::EventHandlerCall*, const carbon::Event*, bool inFromWheel)
{
    if (mInternalControlSet)
        return carbon::kNoErr;
    ResetCloseTimer();
    const uint32_t level = uint32_t(std::max(0, SliderValue()));
    mAudio->setVolume(VolumeMath::volumeForLevel(level));
    if (!inFromWheel) {
        // Feedback at the new volume.
        mAudio->beep();
        // Saved after the output was set: the notification this posts makes observers read the
        // audio service, which must already hold the new volume.
        SaveSystemVolume(VolumeMath::hardwareValue(level));
    }
    return carbon::kNoErr;
}

carbon::Status CVolumeDockling::SliderHit(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent)
{
    // Stops the countdown as the user takes hold of the slider, so the window does not close
    // underneath. The next change of value starts it again.
    if (mCloseTimer) {
        mTimers.RemoveTimer(mCloseTimer);
        mCloseTimer = 0;
    }
    return carbon::EventTarget::callNextHandler(inCall, inEvent);
}

// Applies the button's state to the output first and saves it afterwards, in the same order as
// SliderChanged.
carbon::Status CVolumeDockling::MuteChanged(carbon::EventHandlerCall*, const carbon::Event&)
{
    if (mInternalControlSet)
        return carbon::kNoErr;
    ResetCloseTimer();
    const int32_t value = MuteValue();
    mAudio->setMuted(value != 0);
    // While muted the slider is disabled, and WheelChanged ignores the wheel too.
    if (QWidget* slider = Control(kSliderSignature))
        slider->setEnabled(value == 0);
    SaveSystemMute(uint32_t(value));
    return carbon::kNoErr;
}

carbon::Status CVolumeDockling::InfoClicked(carbon::EventHandlerCall*, const carbon::Event&)
{
    // Hiding first also restores the normal event mask before the about box opens.
    HideOurWindow();
    return mAboutBox.ShowAboutBox();
}

carbon::Status CVolumeDockling::SkinClicked(carbon::EventHandlerCall*, const carbon::Event&)
{
    HideOurWindow();
    return mSkins.SelectSkin();
}

carbon::Status CVolumeDockling::MouseClicked(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent)
{
    // Both the pointer position and the frame are in screen coordinates. A press inside the window
    // leaves it open, and in either case the event is passed on.
    if (mWindow && mWindow->isVisible() && !mWindow->frameGeometry().contains(inEvent.mouseLocation))
        HideOurWindow();
    return carbon::EventTarget::callNextHandler(inCall, inEvent);
}

// Turns the volume only while the window is visible and the sound is not muted; otherwise the
// event just goes to the next handler. When the output cannot be read, the error is returned and
// the event is not passed on.
carbon::Status CVolumeDockling::WheelChanged(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent)
{
    carbon::Status status = carbon::kNoErr;
    if (mWindow && mWindow->isVisible() && MuteValue() == 0) {
        // Either axis turns the volume.
        const std::optional<AudioService::OutputState> state = mAudio->outputState();
        if (!state) {
            status = kNoHardwareErr;
        } else {
            // Starts from the output's present volume rather than the slider, so a change made
            // elsewhere is not lost.
            const uint32_t level = VolumeMath::levelAfterWheel(VolumeMath::levelForVolume(state->volume), inEvent.wheelDelta);
            // Moved under the flag, because the ordinary change handler would beep and save at
            // every turn. The explicit call that follows sets the volume without either.
            SetSliderControlInternal(level);
            SliderChanged(nullptr, nullptr, true);
            // Each turn restarts the delay: turns at 0, 0.2 and 0.4 seconds lead to one beep and
            // one save at about 0.9 seconds.
            if (mWheelTimer) {
                mTimers.RemoveTimer(mWheelTimer);
                mWheelTimer = 0;
            }
            mTimers.InstallTimer(kWheelDelay, 0, sWheelTimer, this, &mWheelTimer);
        }
    }
    if (status != carbon::kNoErr)
        return status;
    return carbon::EventTarget::callNextHandler(inCall, inEvent);
}

void CVolumeDockling::SettingsChanged()
{
    // Reads the output itself, not the saved settings, so controls and tile show what is really in
    // effect.
    LoadHardwareSettings();
}

void CVolumeDockling::SkinChanged()
{
    // Only the picture depends on the skin, so the controls stay as they are. Without a readable
    // output the tile keeps its present icon.
    const std::optional<AudioService::OutputState> state = mAudio ? mAudio->outputState() : std::nullopt;
    if (state)
        UpdateIcon(state->muted, VolumeMath::levelForVolume(state->volume));
}

void CVolumeDockling::WheelTimerExpired(carbon::EventLoopTimerRef inTimer)
{
    // Ignores a timer that has since been replaced or cancelled.
    if (inTimer != mWheelTimer || !mWheelTimer)
        return;
    // The timer fires once, but its reference stays in the mTimers list until it is removed.
    mTimers.RemoveTimer(mWheelTimer);
    mWheelTimer = 0;
    // Passing false runs the part held back during the turning: the beep and the save.
    SliderChanged(nullptr, nullptr, false);
}

void CVolumeDockling::CloseTimerExpired(carbon::EventLoopTimerRef inTimer)
{
    // The same test as for the wheel timer: only the current countdown may close the window.
    if (inTimer != mCloseTimer || !mCloseTimer)
        return;
    mTimers.RemoveTimer(mCloseTimer);
    mCloseTimer = 0;
    // The window may have been hidden by a click or by Toggle before the delay ran out.
    if (mWindow && mWindow->isVisible())
        HideOurWindow();
}

void CVolumeDockling::LoadHardwareSettings()
{
    const std::optional<AudioService::OutputState> state = mAudio ? mAudio->outputState() : std::nullopt;
    if (!state) {
        // No output to ask: the tile says there is no sound rather than a volume nobody hears.
        UpdateIcon(true, 0);
        return;
    }
    const uint32_t level = VolumeMath::levelForVolume(state->volume);
    // Both setters work under the flag, so a refresh neither sets the output nor posts another
    // notification, which would otherwise go round in a loop.
    SetSliderControlInternal(level);
    SetMuteControlInternal(state->muted ? 1 : 0);
    UpdateIcon(state->muted, level);
}

// Finds the starting volume and mute state. Each is chosen separately: the saved setting if it has
// the right type, else the output's state, else full volume and not muted. In that last case the
// controls are left as they are.
void CVolumeDockling::LoadSystemPreferences()
{
    UserDefaults settings(kAnyApplication);
    uint32_t value = VolumeMath::hardwareValue(VolumeMath::kFullLevel);
    bool mute = false;
    const std::optional<AudioService::OutputState> hardware = mAudio ? mAudio->outputState() : std::nullopt;

    // Channel volumes from 0 to 1, left first; anything else counts as no setting.
    const QVariant volumes = settings.objectForKey(kVolumeKey);
    const QVariantList channels = volumes.toList();
    bool haveVolume = volumes.typeId() == QMetaType::QVariantList && !channels.isEmpty();
    // Left and right level, each counted in 256ths.
    uint32_t halves[2] = {0, 0};
    // Reads at most two channels and stops at the first that is not a number, which discards the
    // whole setting.
    for (int i = 0; haveVolume && i < std::min<int>(2, int(channels.size())); ++i) {
        const QVariant& channel = channels.at(i);
        haveVolume = channel.typeId() == QMetaType::Double || channel.typeId() == QMetaType::LongLong;
        // Limits the channel to 0 to 1 and drops the fraction: 0.5 becomes 128, and 0.3 becomes 76
        // from 76.8.
        const double level = std::trunc(std::clamp(channel.toDouble(), 0.0, 1.0) * 256.0);
        // A NaN is not caught by the limits, and converting it to an integer is undefined, so it
        // becomes 0.
        halves[i] = std::isfinite(level) ? uint32_t(level) : 0;
    }
    if (haveVolume) {
        // A single channel counts for both sides.
        if (channels.size() == 1)
            halves[1] = halves[0];
        // Left goes into the high 16 bits and right into the low ones: 0.5 and 0.25 give
        // 0x00800040. The slider then takes the low half, 64.
        value = (halves[0] << 16) | halves[1];
        SetSliderControlInternal(value & 0xFFFF);
    } else if (hardware) {
        value = VolumeMath::hardwareValue(VolumeMath::levelForVolume(hardware->volume));
        SetSliderControlInternal(value & 0xFFFF);
    }

    const QVariant muted = settings.objectForKey(kMuteKey);
    // A mute setting of any other type counts as none.
    if (muted.typeId() == QMetaType::Bool) {
        mute = muted.toBool();
        SetMuteControlInternal(mute ? 1 : 0);
    } else if (hardware) {
        mute = hardware->muted;
        SetMuteControlInternal(mute ? 1 : 0);
    }
    // The packed value can be passed as it is, because UpdateIcon uses only its low half.
    UpdateIcon(mute, value);
    mRegistry.SetVolumeAndMuteValues(value & 0xFFFF, mute);
}

// Takes the packed pair apart and stores it as fractions, left first: 0x00800080 becomes 0.5 and
// 0.5. Dividing by 256 is exact in a double, so LoadSystemPreferences gets the same levels back.
void CVolumeDockling::SaveSystemVolume(uint32_t inValue)
{
    UserDefaults settings(kAnyApplication);
    const double left = double(inValue >> 16) / 256.0;
    const double right = double(inValue & 0xFFFF) / 256.0;
    settings.setObject(kVolumeKey, QVariantList{left, right});
    PostSystemNotification();
}

void CVolumeDockling::SaveSystemMute(uint32_t inValue)
{
    UserDefaults settings(kAnyApplication);
    // Stored as a boolean, the only type LoadSystemPreferences accepts for this key.
    settings.setObject(kMuteKey, inValue != 0);
    PostSystemNotification();
}

void CVolumeDockling::PostSystemNotification()
{
    // Carries no values, so observers have to read the new state themselves. This object observes
    // the same name.
    mNotifiers.PostNotification(kSettingsChanged, true, QString(), QVariantMap());
}

// Picks the icon for the state and draws it over the whole, freshly cleared tile. A level in the
// low 16 bits is enough; higher bits are masked off.
void CVolumeDockling::UpdateIcon(bool inMute, uint32_t inLevel)
{
    const carbon::FourCC type = VolumeMath::iconTypeFor(inMute, inLevel & 0xFFFF, mSkins.isCustomSkinSelected());
    if (mIconView.PlotIcon(type, mRes.GetCreator(), false, nullptr, CDocklingIconView::kAlignNone,
                           CDocklingIconView::kTransformNone)
        == carbon::kNoErr)
        mShownIcon = type;
}

carbon::Status CVolumeDockling::sSliderHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    // The false marks a change made on the slider itself, which is heard and saved at once.
    return callOn(inUserData, &CVolumeDockling::SliderChanged, inCall, &inEvent, false);
}

carbon::Status CVolumeDockling::sSliderHitHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::SliderHit, inCall, inEvent);
}

carbon::Status CVolumeDockling::sMuteHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::MuteChanged, inCall, inEvent);
}

carbon::Status CVolumeDockling::sInfoHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::InfoClicked, inCall, inEvent);
}

carbon::Status CVolumeDockling::sSkinHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::SkinClicked, inCall, inEvent);
}

carbon::Status CVolumeDockling::sMouseHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::MouseClicked, inCall, inEvent);
}

carbon::Status CVolumeDockling::sWheelHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData)
{
    return callOn(inUserData, &CVolumeDockling::WheelChanged, inCall, inEvent);
}

// The name, object and user info are not needed, since SettingsChanged asks the audio service for
// the state.
void CVolumeDockling::sSoundSettingsCallback(void* inObserver, const QString&, const QString&, const QVariantMap&)
{
    if (inObserver)
        static_cast<CVolumeDockling*>(inObserver)->SettingsChanged();
}

void CVolumeDockling::sSkinSettingsCallback(void* inObserver, const QString&, const QString&, const QVariantMap&)
{
    if (inObserver)
        static_cast<CVolumeDockling*>(inObserver)->SkinChanged();
}

// The timer's reference is passed along so that WheelTimerExpired can tell the current timer from
// an old one.
void CVolumeDockling::sWheelTimer(carbon::EventLoopTimerRef inTimer, void* inUserData)
{
    if (inUserData)
        static_cast<CVolumeDockling*>(inUserData)->WheelTimerExpired(inTimer);
}

void CVolumeDockling::sCloseTimer(carbon::EventLoopTimerRef inTimer, void* inUserData)
{
    if (inUserData)
        static_cast<CVolumeDockling*>(inUserData)->CloseTimerExpired(inTimer);
}
