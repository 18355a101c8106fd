#pragma once

#include "CDocklingEvents.h"
#include "CDocklingInternet.h"
#include "CDocklingResources.h"

class QWidget;

// The dockling's about window: "AboutWindow" of the interface file "main", with the logo control
// ('logo', 1) and the static texts ('prod', 1) and ('dona', 1), which show the Info values
// "CFBundleShortVersionString" and "CFBundleDonationString". A click on the logo hides the window
// and opens the address of the Info value "DocklingAboutURL"; the close box only hides it.
class CDocklingAboutBox
{
public:
    explicit CDocklingAboutBox(const QString& inIdentifier);
    virtual ~CDocklingAboutBox();
    CDocklingAboutBox(const CDocklingAboutBox&) = delete;
    CDocklingAboutBox& operator=(const CDocklingAboutBox&) = delete;

    virtual carbon::Status Init();
    virtual void Dispose();
    virtual carbon::Status ShowAboutBox();
    virtual carbon::Status RegisterEvents();
    virtual carbon::Status SetupTextFields();
    virtual carbon::Status LogoClicked();
    virtual carbon::Status WindowClosed();

    static carbon::Status sLogoHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);
    static carbon::Status sWinHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);

    QWidget* Window() const { return mWindow; }

private:
    QWidget* mWindow;
    CDocklingEvents mEvents;
    CDocklingResources mRes;
    CDocklingInternet mInternet;
};
