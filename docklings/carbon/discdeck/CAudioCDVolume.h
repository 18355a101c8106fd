/*
 * Holds one widget and an audio service, with static entry points for volume notices, window
 * closing and the slider and mute controls. These take their context as an untyped pointer, which
 * lets plain callbacks reach an object, while SliderChanged() and MuteChanged() are the private
 * member counterparts. The service is held by reference and must outlive this object.
 */
#pragma once

#include "CDocklingEvents.h"
#include "CDocklingNotifiers.h"
#include "CDocklingResources.h"
#include "CarbonTypes.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class AudioService;
class QWidget;

// The small window that sets the output volume and mute. Changes made elsewhere move its
// controls without writing anything back.
class CAudioCDVolume
{
public:
    CAudioCDVolume(const QString& inIdentifier, AudioService& inAudio);
    virtual ~CAudioCDVolume();

    virtual carbon::Status Init();
    virtual void Dispose();
    virtual void ToggleVolumeWindow();
    virtual carbon::Status ReadVolumeSettings();
    virtual carbon::Status LoadWindowPos();
    virtual carbon::Status SaveWindowPos();
    static void sVolumeChanged(void* inObserver, const QString& inName, const QString& inObject, const QVariantMap& inUserInfo);
    static carbon::Status sWinClose(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);
    static carbon::Status sSliderChanged(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);
    static carbon::Status sMuteChanged(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);

    QWidget* Window() const { return mWindow; }

private:
    carbon::Status SliderChanged();
    carbon::Status MuteChanged();

    // Becomes null by itself when the widget is destroyed elsewhere, so Window() can return null.
    QPointer<QWidget> mWindow;
    bool mInternalSet = false;
    CDocklingResources mRes;
    CDocklingEvents mEvents;
    CDocklingNotifiers mNotifiers;
    AudioService& mAudio;
    // Dropping a connection handle does not disconnect it; that takes an explicit disconnect.
    QMetaObject::Connection mVolumeWatch;
    QMetaObject::Connection mMuteWatch;
};
