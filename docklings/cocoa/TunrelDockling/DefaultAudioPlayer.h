#pragma once

#include <QString>
#include <QStringList>

// The desktop's default audio player: the application ".desktop" entry the desktop's MIME
// associations (mimeapps.list, then the mimeinfo.cache of the installed entries) name for common
// audio types, looked up in the XDG folders of the environment.
namespace DefaultAudioPlayer {

// The types asked for, in order.
const QStringList& audioTypes();
// The entry's path: the one the associations name, else an installed one that opens audio
// (installedEntry); empty when there is none.
QString desktopEntry();
// The first installed application entry whose MimeType lists one of the types asked for, else
// any audio type, the user's folders first; ids in `removed` are passed over.
QString installedEntry(const QStringList& removed = {});

} // namespace DefaultAudioPlayer
