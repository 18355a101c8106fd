#pragma once

#include "CDocklingEvents.h"
#include "CDocklingNotifiers.h"
#include "CDocklingResources.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class QListWidget;
class QWidget;

// The volume skins: folders of eight icon files ("volume0.icns" to "volume6.icns", "mute.icns")
// and an optional "info.txt" in the folder "Skins" beside the dockling bundle. Offers them in a
// chooser window ("SkinWindow") beside the built-in "Default Skin", registers the icons of the
// skin in use as 'svl0' to 'svl6' and 'smte', keeps its name under "Skin" in the dockling's
// domain and posts "com.vintrel.dockling.volume.skinChangedNotification" after every change.
//
// A skin name, from the preferences or the list, only ever selects among the folders found in
// "Skins"; it never becomes part of a path.
class CVolumeSkins
{
public:
    explicit CVolumeSkins(const QString& inIdentifier);
    virtual ~CVolumeSkins();
    CVolumeSkins(const CVolumeSkins&) = delete;
    CVolumeSkins& operator=(const CVolumeSkins&) = delete;

    virtual carbon::Status Init();
    virtual void Dispose();
    // Rescans "Skins" and shows the chooser; the scan's status.
    virtual carbon::Status SelectSkin();
    virtual bool isCustomSkinSelected() const { return mCustomSkin.has_value(); }

    virtual carbon::Status RegisterWindowEvents();
    virtual carbon::Status RegisterListCallbacks();
    virtual carbon::Status InitializeListDefaults();
    virtual void DoPreviewItem(uint32_t inItem);
    virtual carbon::Status ClearList();
    virtual carbon::Status ScanForSkins();
    virtual carbon::Status AddListEntry(const QString& inSkinName);
    // The file inRelativeName (":volume0.icns") of the skin inSkinName in the "Skins" folder.
    virtual carbon::Status BuildSpecForName(const QString& inSkinName, QString* outSpec, const QString& inRelativeName);
    virtual bool CheckSkinIntegrity(const QString& inSkinName);
    virtual carbon::Status FindSkinsFolder(QString* outSpec);
    virtual carbon::Status LoadInfoFile(const QString& inFile, QString* ioString);
    virtual carbon::Status ChangeSkin();
    virtual void LoadPreferences();
    virtual void SavePreferences();
    virtual void NotifySkinChange();

    carbon::Status ButtonClicked(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent);
    static carbon::Status sButtonHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);

    QWidget* Window() const { return mWindow; }
    std::optional<QString> CustomSkin() const { return mCustomSkin; }
    std::optional<QString> SelectedSkin() const { return mSelectedSkin; }
    const std::map<uint32_t, QString>& ListElements() const { return mListElements; }

    static constexpr int kMaxSkinNameLength = 256;
    static constexpr int kMaxInfoLength = 4096;
    // More entries than this in "Skins" are not looked at.
    static constexpr int kMaxFolderEntries = 1000;

private:
    QListWidget* List() const;
    // The folder of a skin of that name found in "Skins", or none.
    std::optional<QString> FindSkin(const QString& inSkinName);
    void UnregisterCustomIcons();
    void ShowPreview(const carbon::IconRef& inIcon, const QString& inText);

    QWidget* mWindow;
    std::map<uint32_t, QString> mListElements;
    uint32_t mDefaultSkinID;
    std::optional<QString> mSelectedSkin;
    std::optional<QString> mCustomSkin;
    CDocklingEvents mEvents;
    CDocklingResources mRes;
    CDocklingNotifiers mNotifiers;
};
