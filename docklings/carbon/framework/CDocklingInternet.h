#pragma once

#include "CDocklingResources.h"

// Opens web and mail addresses for the dockling through the suite's workspace, which opens only
// the schemes it allows (Workspace::isLaunchableLink).
class CDocklingInternet
{
public:
    explicit CDocklingInternet(const QString& inIdentifier);
    virtual ~CDocklingInternet();

    // At most 1023 bytes of the UTF-8 address go out, never part of a character.
    // kUrlNotLaunchedErr when the scheme is not allowed or nobody took the address.
    virtual carbon::Status OpenURL(const QString& inURL);

private:
    CDocklingResources mRes;
};
