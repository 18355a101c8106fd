/*
 * Builds the about window once, then hides and shows it again until Dispose deletes it. Init loads
 * the window, installs the handlers and fills the texts, and events come back through two static
 * functions that recover the object from their user data. A failed Init leaves its finished steps
 * in place, so Dispose has to follow in that case too.
 */
#include "CDocklingAboutBox.h"

#include "CDocklingUtils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {
const carbon::FourCC kLogoType = carbon::fourCC("logo");
} // namespace

CDocklingAboutBox::CDocklingAboutBox(const QString& inIdentifier)
    : mWindow(nullptr), mRes(inIdentifier), mInternet(inIdentifier)
{
}

// Neither removes the handlers nor deletes the window: Dispose must have run before, or the
// handlers would keep a pointer to a dead object.
CDocklingAboutBox::~CDocklingAboutBox() = default;

carbon::Status CDocklingAboutBox::Init()
{
    carbon::Status status = mRes.RegisterIcon(QStringLiteral("logo"), kLogoType, 0, nullptr);
    if (status == carbon::kNoErr)
        status = mRes.LoadNibWindow(QStringLiteral("main"), QStringLiteral("AboutWindow"), &mWindow);
    // RegisterEvents and SetupTextFields both look up controls in mWindow, so they can run only
    // after the window is loaded.
    if (status == carbon::kNoErr)
        status = RegisterEvents();
    if (status == carbon::kNoErr)
        status = SetupTextFields();
    return status;
}

carbon::Status CDocklingAboutBox::RegisterEvents()
{
    QWidget* logo = CDocklingUtils::FindControl(mWindow, carbon::fourCC("logo"), 1);
    if (!logo)
        return carbon::kControlNotFoundErr;
    const carbon::EventKind hit[] = {carbon::kEventControlHit};
    carbon::Status status = mEvents.RegisterHandler(carbon::EventTarget::of(logo), sLogoHandler, this, 1, hit);
    if (status != carbon::kNoErr)
        return status;
    const carbon::EventKind close[] = {carbon::kEventWindowCloseAll, carbon::kEventWindowClose};
    // The count passed must match the length of the array, here 2, as RegisterHandler copies that
    // many entries.
    return mEvents.RegisterHandler(carbon::EventTarget::of(mWindow), sWinHandler, this, 2, close);
}

carbon::Status CDocklingAboutBox::SetupTextFields()
{
    const QString version = mRes.GetString(QStringLiteral("CFBundleShortVersionString"));
    const QString donation = mRes.GetString(QStringLiteral("CFBundleDonationString"));
    // Only a null string counts as missing; an empty value is accepted and shown as an empty
    // label.
    if (version.isNull() || donation.isNull())
        return carbon::kFileNotFoundErr;
    const std::pair<carbon::FourCC, QString> fields[] = {{carbon::fourCC("prod"), version},
                                                         {carbon::fourCC("dona"), donation}};
    for (const auto& [signature, text] : fields) {
        auto* label = qobject_cast<QLabel*>(CDocklingUtils::FindControl(mWindow, signature, 1));
        if (!label)
            return carbon::kControlNotFoundErr;
        label->setText(text);
        // Centres the text across the label and keeps the vertical alignment from the interface
        // file.
        label->setAlignment(Qt::AlignHCenter | (label->alignment() & Qt::AlignVertical_Mask));
    }
    return carbon::kNoErr;
}

carbon::Status CDocklingAboutBox::ShowAboutBox()
{
    if (!mWindow)
        return carbon::kMemFullErr;
    // A window already on screen is not moved, just raised. A hidden one is centred again at each
    // showing, so a position the user dragged it to is not kept.
    if (mWindow->isHidden()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QPoint centre = screen->geometry().center();
            // The size has to be settled before centring, since the frame's top left corner is
            // worked out from it.
            mWindow->adjustSize();
            QRect frame = mWindow->frameGeometry();
            frame.moveCenter(centre);
            mWindow->move(frame.topLeft());
            mWindow->show();
            // The frame is known for sure only once shown.
            frame = mWindow->frameGeometry();
            if (frame.center() != centre) {
                frame.moveCenter(centre);
                mWindow->move(frame.topLeft());
            }
        } else {
            mWindow->show();
        }
    }
    mWindow->raise();
    mWindow->activateWindow();
    return carbon::kNoErr;
}

carbon::Status CDocklingAboutBox::sLogoHandler(carbon::EventHandlerCall*, const carbon::Event&, void* inUserData)
{
    if (!inUserData)
        return carbon::kParamErr;
    return static_cast<CDocklingAboutBox*>(inUserData)->LogoClicked();
}

carbon::Status CDocklingAboutBox::sWinHandler(carbon::EventHandlerCall*, const carbon::Event&, void* inUserData)
{
    if (!inUserData)
        return carbon::kParamErr;
    return static_cast<CDocklingAboutBox*>(inUserData)->WindowClosed();
}

carbon::Status CDocklingAboutBox::LogoClicked()
{
    // Hidden before the address is looked up, so the window goes away even when there is no
    // address to open.
    if (mWindow)
        mWindow->hide();
    const QString link = mRes.GetString(QStringLiteral("DocklingAboutURL"));
    if (link.isEmpty())
        return carbon::kFileNotFoundErr;
    return mInternet.OpenURL(link);
}

carbon::Status CDocklingAboutBox::WindowClosed()
{
    if (mWindow)
        mWindow->hide();
    return carbon::kNoErr;
}

void CDocklingAboutBox::Dispose()
{
    // The handlers go first, while the window and logo they were installed on still exist.
    // Clearing mWindow makes a later ShowAboutBox return an error instead of using a deleted
    // window, and a null mWindow after a failed Init is fine to delete.
    mEvents.RemoveAllHandlers();
    delete mWindow;
    mWindow = nullptr;
    mRes.UnregisterIcon(kLogoType, 0);
}
