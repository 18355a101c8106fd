#pragma once

#include "CDocklingAboutBox.h"
#include "CDocklingBase.h"
#include "CDocklingEvents.h"
#include "CDocklingIconView.h"
#include "CDocklingNotifiers.h"
#include "CDocklingResources.h"
#include "CDocklingTimers.h"
#include "CVolumeRegistry.h"
#include "CVolumeSkins.h"

#include <cstdint>

class AudioService;
class QWidget;

// Loudbar's dockling: the tile shows the default output's level in seven steps, or muted, drawn
// by the skin in use; the toggle opens a popup beside the tile with a volume slider, a mute
// check box, an about button and a skin button, which closes 3 seconds after its last use, on a
// click outside it or on the next toggle; while it is open the scroll wheel changes the volume.
// Every change is set on the output, written to the global sound settings
// ("com.apple.sound.output.volume", "com.apple.sound.output.mute") and announced with
// "com.apple.sound.settingsChangedNotification"; changes made elsewhere arrive through that
// notification and the output watcher. While there is no sound output the tile shows the muted
// picture. No Dock menu.
class CVolumeDockling : public CDocklingBase
{
public:
    // The output is the process's audio service unless another is given.
    explicit CVolumeDockling(AudioService* inAudio = nullptr);
    ~CVolumeDockling() override;

    carbon::Status Init(int32_t inWindow) override;
    void Dispose() override;
    void Toggle() override;

    virtual carbon::Status LoadIcons();
    virtual void UnloadIcons();
    virtual carbon::Status RegisterWindowEvents();
    virtual void SetSliderControlInternal(uint32_t inValue);
    virtual void SetMuteControlInternal(uint32_t inValue);
    virtual void ShowOurWindow();
    virtual void HideOurWindow();
    virtual void ResetCloseTimer();
    virtual carbon::Status SliderChanged(carbon::EventHandlerCall* inCall, const carbon::Event* inEvent, bool inFromWheel);
    virtual carbon::Status SliderHit(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual carbon::Status MuteChanged(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual carbon::Status InfoClicked(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual carbon::Status SkinClicked(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual carbon::Status MouseClicked(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual carbon::Status WheelChanged(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    virtual void SettingsChanged();
    virtual void SkinChanged();
    virtual void WheelTimerExpired(carbon::EventLoopTimerRef inTimer);
    virtual void CloseTimerExpired(carbon::EventLoopTimerRef inTimer);
    virtual void RepositionWindowAccordingToDock();
    virtual void LoadHardwareSettings();
    virtual void LoadSystemPreferences();
    virtual void SaveSystemVolume(uint32_t inValue);
    virtual void SaveSystemMute(uint32_t inValue);
    virtual void PostSystemNotification();
    virtual void UpdateIcon(bool inMute, uint32_t inLevel);

    static carbon::Status sSliderHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sSliderHitHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sMuteHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sInfoHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sSkinHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sMouseHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static carbon::Status sWheelHandler(carbon::EventHandlerCall*, const carbon::Event&, void*);
    static void sSoundSettingsCallback(void* inObserver, const QString&, const QString&, const QVariantMap&);
    static void sSkinSettingsCallback(void* inObserver, const QString&, const QString&, const QVariantMap&);
    static void sWheelTimer(carbon::EventLoopTimerRef inTimer, void* inUserData);
    static void sCloseTimer(carbon::EventLoopTimerRef inTimer, void* inUserData);

    // What the tile shows and what is pending, for whoever looks on.
    QWidget* Window() const { return mWindow; }
    carbon::FourCC ShownIcon() const { return mShownIcon; }
    carbon::EventLoopTimerRef CloseTimer() const { return mCloseTimer; }
    carbon::EventLoopTimerRef WheelTimer() const { return mWheelTimer; }
    CVolumeSkins& Skins() { return mSkins; }
    CVolumeRegistry& Registry() { return mRegistry; }
    CDocklingAboutBox& AboutBox() { return mAboutBox; }

private:
    QWidget* Control(carbon::FourCC inSignature) const;
    int32_t SliderValue() const;
    int32_t MuteValue() const;

    QWidget* mWindow;
    bool mInternalControlSet;
    carbon::EventLoopTimerRef mWheelTimer;
    carbon::EventLoopTimerRef mCloseTimer;
    uint32_t mSystemMask;
    CDocklingResources mRes;
    CDocklingEvents mEvents;
    CDocklingNotifiers mNotifiers;
    CDocklingAboutBox mAboutBox;
    CDocklingIconView mIconView;
    CDocklingTimers mTimers;
    CVolumeSkins mSkins;
    CVolumeRegistry mRegistry;
    AudioService* mAudio;
    carbon::FourCC mShownIcon;
};
