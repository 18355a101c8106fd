#pragma once

#include "CDocklingResources.h"
#include "UrlLauncher.h"

#include <memory>

// Opens web and mail addresses for the dockling, under its bundle's creator code.
class CDocklingInternet
{
public:
    explicit CDocklingInternet(const QString& inIdentifier);
    virtual ~CDocklingInternet();

    // kNoInternetConfigErr when no session started. At most 1023 bytes of the UTF-8 address go out.
    virtual carbon::Status OpenURL(const QString& inURL);

private:
    bool mInited;
    std::unique_ptr<carbon::InternetSession> mICInstance;
    CDocklingResources mRes;
};
