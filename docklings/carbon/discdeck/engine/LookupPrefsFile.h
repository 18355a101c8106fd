#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The lookup settings: which CDDB server to ask, on which port, and whether lookups are made.
// Each user has a file of them in the user's preferences folder; Discdeck reads it, LookupPrefs
// writes it and then posts kSettingsChanged.
namespace LookupPrefsFile {

// LookupPrefs' identifier names the user's file, as every program's domain names its own.
inline const QString kDomain = QStringLiteral("com.vintrel.dockling.cdaudio.lookupprefs");
// The file older versions kept in Discdeck's resources, where an installed copy cannot write.
inline const QString kFileName = QStringLiteral("LookupPrefs.plist");
inline const QString kSettingsChanged = QStringLiteral("com.vintrel.dockling.cdaudio.CDDBSettingsChanged");
inline const QString kServerKey = QStringLiteral("CDDB_SERVER");
inline const QString kPortKey = QStringLiteral("CDDB_PORT");
inline const QString kLookupsKey = QStringLiteral("CDDB_LOOKUPS");
// The default lookup server, the same for both programs.
inline const QString kDefaultServer = QStringLiteral("gnudb.gnudb.org");
constexpr int64_t kDefaultPort = 888;
// A settings file is small; anything larger is not ours, and is never written.
constexpr qint64 kMaxFileBytes = 1 << 20;

struct Settings
{
    QString server = kDefaultServer;
    int64_t port = kDefaultPort; // as stored; readers keep what they can of it
    bool lookups = true;
};

// $HOME/Library/Preferences/<kDomain>.plist, following HOME.
QString userPath();
// The file to read: the user's, or while the user has none, the one an older version left at
// oldPath (read only; nothing is ever written there).
QString readPath(const QString& oldPath);

// The file's three settings; nullopt when it cannot be read, is no dictionary, lacks a key, or its
// port is not an integer (its server not a string, its switch not a boolean).
std::optional<Settings> read(const QString& path);
// Written atomically, making the file's folder when missing; false with the reason when it could
// not be (a file larger than kMaxFileBytes is not written, and the reason names the limit).
bool write(const QString& path, const Settings& settings, QString* error = nullptr);

} // namespace LookupPrefsFile
