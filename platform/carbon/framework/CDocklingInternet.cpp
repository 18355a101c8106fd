/*
 * Opens addresses through an Internet session that exists only if it started; otherwise OpenURL
 * fails at once.
 */
#include "CDocklingInternet.h"

namespace {
// Room for the address and its terminator.
constexpr int kAddressBuffer = 1024;
} // namespace

CDocklingInternet::CDocklingInternet(const QString& inIdentifier) : mInited(false), mRes(inIdentifier)
{
    // Created in the body because mRes, declared after mICInstance, is not yet constructed when
    // mICInstance is initialised.
    mICInstance = std::make_unique<carbon::InternetSession>(mRes.GetCreator());
    mInited = mICInstance->isStarted();
    if (!mInited)
        mICInstance.reset();
}

CDocklingInternet::~CDocklingInternet() = default;

carbon::Status CDocklingInternet::OpenURL(const QString& inURL)
{
    if (!mInited)
        return carbon::kNoInternetConfigErr;
    const QByteArray address = inURL.toUtf8().left(kAddressBuffer - 1);
    return mICInstance->launchURL(QByteArray(), address, 0, int(address.size()));
}
