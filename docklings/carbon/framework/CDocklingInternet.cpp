#include "CDocklingInternet.h"

#include "Workspace.h"

namespace {
// Room for the address and its terminator.
constexpr int kAddressBuffer = 1024;

// The longest start of the text whose UTF-8 form fits in limit bytes.
QString fitUtf8(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return text;
    int end = limit;
    // Back up over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return QString::fromUtf8(bytes);
}
} // namespace

CDocklingInternet::CDocklingInternet(const QString& inIdentifier) : mRes(inIdentifier) {}

CDocklingInternet::~CDocklingInternet() = default;

carbon::Status CDocklingInternet::OpenURL(const QString& inURL)
{
    const QString address = fitUtf8(inURL, kAddressBuffer - 1);
    return Workspace::shared().openURL(address) ? carbon::kNoErr : carbon::kUrlNotLaunchedErr;
}
