#pragma once

#include "ArchiveObject.h"
#include "ArchivedSound.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class KavelItemData;
using KavelItemDataPtr = std::shared_ptr<KavelItemData>;

// The link types of an item, as documents store them.
namespace KavelLinkType {
inline const QString File = QStringLiteral("File");
inline const QString App = QStringLiteral("App");
inline const QString Folder = QStringLiteral("Folder");
inline const QString WebLink = QStringLiteral("Web Link");
inline const QString Email = QStringLiteral("Email");
inline const QString GroupEmail = QStringLiteral("Group Email");
inline const QString Unknown = QStringLiteral("Unknown");
}

// One button of a dock tab. A published class: skins and tab views make and change items by
// these accessors and exchange them as archives.
class KavelItemData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelItemData");

    // A new item: type "Flinger", sound choice the localized "Default", version "2.1", the rest
    // empty, nil or NO.
    KavelItemData();
    static KavelItemDataPtr create() { return std::make_shared<KavelItemData>(); }
    // The state a reader starts from: every object nil, every flag NO.
    static ArchiveObjectPtr createForReading();
    // A new item with every field but notFound and launchLink passed through its setter.
    KavelItemDataPtr copy() const;

    QString getLabel() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    QImage getIconPicture() const { return m_iconPicture; }
    void setIconPicture(const QImage& picture) { m_iconPicture = picture; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& notes) { m_notes = notes; }
    QString getKlItemType() const { return m_klItemType; }
    void setKlItemType(const QString& type) { m_klItemType = type; }
    // The link type: "File", "App", "Folder", "Web Link", "Email", "Group Email", "Unknown".
    QString getType() const { return m_linkType; }
    void setType(const QString& linkType) { m_linkType = linkType; }
    QString getRawLink() const { return m_rawLink; }
    void setRawLink(const QString& link) { m_rawLink = link; }
    bool getNotFound() const { return m_notFound; }
    void setNotFound(bool notFound) { m_notFound = notFound; }
    QString getLaunchLink() const { return m_launchLink; }
    void setLaunchLink(const QString& link) { m_launchLink = link; }
    ArchivedSound getClickSound() const { return m_clickSound; }
    void setClickSound(const ArchivedSound& sound) { m_clickSound = sound; }
    std::optional<QFont> getLabelFont() const { return m_labelFont; }
    void setLabelFont(const std::optional<QFont>& font) { m_labelFont = font; }
    QString getLaunchApp() const { return m_launchApp; }
    void setLaunchApp(const QString& path) { m_launchApp = path; }
    bool getCustomFont() const { return m_customFont; }
    void setCustomFont(bool custom) { m_customFont = custom; }
    QString getSoundChoice() const { return m_soundChoice; }
    void setSoundChoice(const QString& choice) { m_soundChoice = choice; }
    bool getCustomIcon() const { return m_customIcon; }
    void setCustomIcon(bool custom) { m_customIcon = custom; }
    bool getCustomLaunchApp() const { return m_customLaunchApp; }
    void setCustomLaunchApp(bool custom) { m_customLaunchApp = custom; }
    void setVersion(const QString& version) { m_version = version; }

    // The settings a skin keeps for this item: nothing when that skin stored none.
    std::optional<QVariantMap> getSkinPrefsData(const QString& skinName) const;
    void addSkinPrefsData(const QString& skinName, const QVariantMap& data);
    void setSkinPrefsDictionary(const QVariantMap& dictionary) { m_skinPrefsDictionary = dictionary; }

    // True for an item (of this class or a subclass) whose raw link is the same text; labels and
    // every other field are ignored. There is no hash: it serves linear searches.
    bool isEqual(const ArchiveObject* other) const;
    friend bool operator==(const KavelItemData& a, const KavelItemData& b) { return a.m_rawLink == b.m_rawLink; }
    bool canFindFileLink(const QString&) const { return true; }
    bool canFindURL(const QString&) const { return true; }

    QString archiveClassName() const override { return kClassName; }
    // Clears, in the item itself, the icon unless custom, the font unless custom and the click
    // sound when the choice is "Default", then writes the fields.
    void encodeWithArchiver(ArchiveWriter& writer) override;
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };

public:
    // Only the item's own reader can name the state, so only it makes an item this way.
    explicit KavelItemData(ZeroState);

private:

    QString m_label;
    QImage m_iconPicture;
    QString m_notes;
    QString m_klItemType;
    QString m_linkType;
    QString m_rawLink;
    bool m_notFound = false;
    QString m_launchLink;
    ArchivedSound m_clickSound;
    std::optional<QFont> m_labelFont;
    QString m_launchApp;
    bool m_customFont = false;
    QString m_soundChoice;
    QVariantMap m_skinPrefsDictionary;
    QString m_version;
    bool m_customIcon = false;
    bool m_customLaunchApp = false;
};
