#pragma once

#include "CarbonTypes.h"

#include <QByteArray>

namespace carbon {

// Hands an address to the desktop's handler for it. Tests install a fake.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // false when no handler took the address.
    virtual bool launch(const QByteArray& url) = 0;

    // The installed launcher: the desktop's unless a test installed another; nullptr after
    // install(nullptr), when no address can be opened.
    static UrlLauncher* current();
    static void install(UrlLauncher* launcher);
    static void restoreDefault();
};

// A session with the launcher, started under a creator code; what Internet Config was to the
// docklings. Main thread only.
class InternetSession
{
public:
    explicit InternetSession(FourCC creator);
    // false when no launcher was available at start.
    bool isStarted() const { return m_started; }
    FourCC creator() const { return m_creator; }

    // Opens the bytes [selStart, selEnd) of text. kNoInternetConfigErr when the session did not
    // start, kParamErr for a selection outside the text, kUrlNotLaunchedErr when nobody took it.
    Status launchURL(const QByteArray& hint, const QByteArray& text, int selStart, int selEnd) const;

private:
    FourCC m_creator;
    bool m_started;
};

} // namespace carbon
