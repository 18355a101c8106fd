/*
 * Holds the CD lookup server, port and on/off switch, and keeps them in step with the settings
 * file. Init() reads the file and then registers for the settings-changed notification, whose
 * handler reads it again. ShowOptions() just launches the separate settings program, so edits come
 * back through the file and the notification, not through a return value.
 */
#include "CAudioCDLookupPrefs.h"

#include "LookupPrefsFile.h"
#include "Workspace.h"

#include <QFileInfo>

// These defaults stay in force until a settings file is read successfully.
CAudioCDLookupPrefs::CAudioCDLookupPrefs(const QString& inIdentifier)
    : mServer(LookupPrefsFile::kDefaultServer), mPort(uint16_t(LookupPrefsFile::kDefaultPort)), mEnableLookups(true),
      mRes(inIdentifier)
{
}

CAudioCDLookupPrefs::~CAudioCDLookupPrefs() = default;

carbon::Status CAudioCDLookupPrefs::Init()
{
    carbon::Status status = LoadPreferences();
    if (status == carbon::kNoErr)
        status = mNotifier.RegisterHandler(LookupPrefsFile::kSettingsChanged, sCDDBPrefsChanged, this, QString(), 4);
    return status;
}

void CAudioCDLookupPrefs::Dispose()
{
    // Handlers were registered with this as the observer, and the callback casts that pointer
    // back, so they must be removed before the object goes.
    mNotifier.RemoveAllHandlers(this);
}

carbon::Status CAudioCDLookupPrefs::LoadPreferences()
{
    // A file an older version left in the resources still counts until the user saves one.
    const QString old = mRes.GetBundle() ? mRes.GetBundle()->resourcePath() + u'/' + LookupPrefsFile::kFileName : QString();
    // If no settings can be read, the current values stay and the result is still kNoErr, so a
    // missing file does not stop Init(). The port keeps its low 16 bits: 65617 becomes 81.
    if (const std::optional<LookupPrefsFile::Settings> settings = LookupPrefsFile::read(LookupPrefsFile::readPath(old)))
        SetOptions(settings->server, uint16_t(settings->port & 0xFFFF), settings->lookups);
    return carbon::kNoErr;
}

void CAudioCDLookupPrefs::SetOptions(const QString& inServer, uint16_t inPort, bool inEnableLookups)
{
    mServer = inServer;
    mPort = inPort;
    mEnableLookups = inEnableLookups;
}

void CAudioCDLookupPrefs::sCDDBPrefsChanged(void* inObserver, const QString&, const QString&, const QVariantMap&)
{
    if (inObserver)
        static_cast<CAudioCDLookupPrefs*>(inObserver)->ChangePreferences();
}

void CAudioCDLookupPrefs::ChangePreferences()
{
    LoadPreferences();
}

carbon::Status CAudioCDLookupPrefs::FindLookupPrefsApp(QString* outSpec)
{
    if (!outSpec)
        return carbon::kParamErr;
    if (!mRes.GetBundle())
        return carbon::kFileNotFoundErr;
    const QString path = mRes.GetBundle()->resourcePath() + QStringLiteral("/LookupPrefs.app");
    // An .app bundle is a folder, hence the directory test. outSpec is written on success alone.
    if (!QFileInfo(path).isDir())
        return carbon::kFileNotFoundErr;
    *outSpec = path;
    return carbon::kNoErr;
}

carbon::Status CAudioCDLookupPrefs::ShowOptions()
{
    QString app;
    const carbon::Status status = FindLookupPrefsApp(&app);
    if (status != carbon::kNoErr)
        return status;
    return Workspace::shared().launchApplication(app) ? carbon::kNoErr : carbon::kFileNotFoundErr;
}
