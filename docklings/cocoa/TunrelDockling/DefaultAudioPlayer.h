#pragma once

#include <QString>
#include <QStringList>

// The desktop's default audio player: the application ".desktop" entry the desktop's MIME
// associations (mimeapps.list, then the mimeinfo.cache of the installed entries) name for common
// audio types, looked up in the XDG folders of the environment.
namespace DefaultAudioPlayer {

// The types asked for, in order.
const QStringList& audioTypes();
// The entry's path; empty when no installed entry is named.
QString desktopEntry();

} // namespace DefaultAudioPlayer
