/*
 * Passes the selected bytes of a text to whichever launcher is installed, the desktop's handler at
 * first.
 */
#include "UrlLauncher.h"

#include <QDesktopServices>
#include <QUrl>

namespace carbon {

namespace {

class DesktopLauncher : public UrlLauncher
{
public:
    bool launch(const QByteArray& url) override
    {
        const QUrl address = QUrl::fromEncoded(url, QUrl::TolerantMode);
        return address.isValid() && QDesktopServices::openUrl(address);
    }
};

UrlLauncher* desktopLauncher()
{
    static DesktopLauncher launcher;
    return &launcher;
}

// Returned by reference so install() and restoreDefault() can replace it. Only the pointer is
// stored, so whoever installs a launcher keeps it alive.
UrlLauncher*& installed()
{
    static UrlLauncher* launcher = desktopLauncher();
    return launcher;
}

} // namespace

UrlLauncher* UrlLauncher::current()
{
    return installed();
}

void UrlLauncher::install(UrlLauncher* launcher)
{
    installed() = launcher;
}

void UrlLauncher::restoreDefault()
{
    installed() = desktopLauncher();
}

InternetSession::InternetSession(FourCC creator) : m_creator(creator), m_started(UrlLauncher::current() != nullptr) {}

Status InternetSession::launchURL(const QByteArray&, const QByteArray& text, int selStart, int selEnd) const
{
    if (!m_started)
        return kNoInternetConfigErr;
    // selEnd is exclusive: for a 10-byte text, 0 to 10 passes and 0 to 11 fails.
    if (selStart < 0 || selEnd < selStart || selEnd > text.size())
        return kParamErr;
    // Asked for again because the launcher may have been replaced or removed since the session
    // started.
    UrlLauncher* launcher = UrlLauncher::current();
    if (!launcher || !launcher->launch(text.mid(selStart, selEnd - selStart)))
        return kUrlNotLaunchedErr;
    return kNoErr;
}

} // namespace carbon
