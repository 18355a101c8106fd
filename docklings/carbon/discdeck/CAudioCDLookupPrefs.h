#pragma once

#include "CDocklingNotifiers.h"
#include "CDocklingResources.h"
#include "CarbonTypes.h"

#include <QString>

#include <cstdint>

// Discdeck's side of the lookup settings: read from the user's file (see LookupPrefsFile) at Init
// and again on each settings-changed notification; LookupPrefs.app edits them.
class CAudioCDLookupPrefs
{
public:
    explicit CAudioCDLookupPrefs(const QString& inIdentifier);
    virtual ~CAudioCDLookupPrefs();

    virtual carbon::Status Init();
    virtual void Dispose();
    // Starts LookupPrefs.app from the bundle's resources.
    virtual carbon::Status ShowOptions();
    virtual void SetOptions(const QString& inServer, uint16_t inPort, bool inEnableLookups);
    virtual carbon::Status LoadPreferences();
    virtual carbon::Status FindLookupPrefsApp(QString* outSpec);
    virtual void ChangePreferences();
    static void sCDDBPrefsChanged(void* inObserver, const QString& inName, const QString& inObject,
                                  const QVariantMap& inUserInfo);

    QString GetServer() const { return mServer; }
    uint16_t GetPort() const { return mPort; }
    bool GetEnableNetLookups() const { return mEnableLookups; }

private:
    QString mServer;
    uint16_t mPort;
    bool mEnableLookups;
    CDocklingResources mRes;
    CDocklingNotifiers mNotifier;
};
