#pragma once

#include "ArchiveObject.h"
#include "ArchivedSound.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The classes of first-format dock files: a window (KavelWindowData), its tabs (KavelTabData)
// and their items (KavelLauncherData). They exist so that such files can be read; KavelDocument
// converts them to the current classes at once and never writes them into a dock file.

class KavelLauncherData;
class KavelTabData;
class KavelWindowData;
using KavelLauncherDataPtr = std::shared_ptr<KavelLauncherData>;
using KavelTabDataPtr = std::shared_ptr<KavelTabData>;
using KavelWindowDataPtr = std::shared_ptr<KavelWindowData>;

namespace KavelFirstFormat {
// Registers the three classes; harmless to repeat.
void registerClasses();
// Their class names.
QStringList classNames();
} // namespace KavelFirstFormat

class KavelLauncherData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelLauncherData");

    // Item type "Flinger", the sound "Default.aiff", using the tab's defaults; the rest empty.
    KavelLauncherData();
    static ArchiveObjectPtr createForReading();
    KavelLauncherDataPtr copy() const;

    QString getLabel() const { return m_label; }
    void setLabel(const QString& v) { m_label = v; }
    QImage getIconPicture() const { return m_iconPicture; }
    void setIconPicture(const QImage& v) { m_iconPicture = v; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& v) { m_notes = v; }
    QString getKlItemType() const { return m_klItemType; }
    void setKlItemType(const QString& v) { m_klItemType = v; }
    QString getLinkType() const { return m_linkType; }
    void setLinkType(const QString& v) { m_linkType = v; }
    QString getRawLink() const { return m_rawLink; }
    void setRawLink(const QString& v) { m_rawLink = v; }
    bool getNotFound() const { return m_notFound; }
    void setNotFound(bool v) { m_notFound = v; }
    QString getLaunchLink() const { return m_launchLink; }
    void setLaunchLink(const QString& v) { m_launchLink = v; }
    ArchivedSound getClickSound() const { return m_clickSound; }
    void setClickSound(const ArchivedSound& v) { m_clickSound = v; }
    std::optional<QFont> getLabelFont() const { return m_labelFont; }
    void setLabelFont(const std::optional<QFont>& v) { m_labelFont = v; }
    QString getLaunchApp() const { return m_launchApp; }
    void setLaunchApp(const QString& v) { m_launchApp = v; }
    QSizeF getImageSize() const { return QSizeF(m_imageWidth, m_imageHeight); }
    // Also scales the icon to that size.
    // As read or set: NaN and infinities become 0; image sides are kept in 0...1024, label sides in 0...4096.
    void setImageSize(const QSizeF& size);
    QSizeF getLengthOfLabel() const { return QSizeF(m_labelWidth, m_labelHeight); }
    void setLengthOfLabel(const QSizeF& size);
    bool getUseDefaults() const { return m_useDefaults; }
    void setUseDefaults(bool v) { m_useDefaults = v; }
    QString getSoundChoice() const { return m_soundChoice; }
    void setSoundChoice(const QString& v) { m_soundChoice = v; }
    // The second title, archived and otherwise unused.
    void setDisplayLabelForWriting(const QString& v) { m_displayLabel = v; }

    bool isEqual(const ArchiveObject* other) const;
    bool canFindFileLink(const QString&) const { return true; }
    bool canFindURL(const QString&) const { return true; }
    // Label, link, type and icon of the file at path: "Unknown" when nothing is there, "App" for
    // an application, "Folder" for another folder, "File" for anything else.
    void setAsFileButton(const QString& path);

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };
    explicit KavelLauncherData(ZeroState) {}

    QString m_label;
    QString m_displayLabel;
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
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    float m_labelWidth = 0;
    float m_labelHeight = 0;
    bool m_useDefaults = false;
    QString m_soundChoice;
};

class KavelTabData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelTabData");

    // Label "Untitled", type "Flinger", background path the home folder, white, the tooltip font
    // of size 10, the sound "Default.aiff", spacing 5 by 5, template "Default", sound "Default".
    KavelTabData();
    static ArchiveObjectPtr createForReading();

    QString getLabel() const { return m_label; }
    void setLabel(const QString& v) { m_label = v; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& v) { m_notes = v; }
    QString getType() const { return m_type; }
    void setType(const QString& v) { m_type = v; }
    QList<KavelLauncherDataPtr>& getItemData() { return m_itemData; }
    void setItemData(const QList<KavelLauncherDataPtr>& v) { m_itemData = v; }
    QString getColorPath() const { return m_colorPath; }
    void setColorPath(const QString& v) { m_colorPath = v; }
    QColor getTabColor() const { return m_tabColor; }
    void setTabColor(const QColor& v) { m_tabColor = v; }
    qint32 getOrder() const { return m_order; }
    void setOrder(qint32 v) { m_order = v; }
    std::optional<QFont> getDefaultFont() const { return m_defaultFont; }
    void setDefaultFont(const std::optional<QFont>& v) { m_defaultFont = v; }
    ArchivedSound getDefaultSound() const { return m_defaultSound; }
    void setDefaultSound(const ArchivedSound& v) { m_defaultSound = v; }
    QSizeF getSpacing() const { return QSizeF(m_spacingWidth, m_spacingHeight); }
    // As read or set: NaN and infinities become 5, the rest is kept in 0...500.
    void setSpacing(const QSizeF& spacing);
    QString getButtonSizeName() const { return m_buttonSizeName; }
    void setButtonSizeName(const QString& v) { m_buttonSizeName = v; }
    QString getSoundChoice() const { return m_soundChoice; }
    void setSoundChoice(const QString& v) { m_soundChoice = v; }

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };
    explicit KavelTabData(ZeroState) {}

    QString m_label;
    QString m_notes;
    QString m_type;
    QList<KavelLauncherDataPtr> m_itemData;
    QString m_colorPath;
    QColor m_tabColor;
    qint32 m_order = 0;
    std::optional<QFont> m_defaultFont;
    ArchivedSound m_defaultSound;
    float m_spacingWidth = 0;
    float m_spacingHeight = 0;
    QString m_buttonSizeName;
    QString m_soundChoice;
};

class KavelWindowData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelWindowData");

    // Skin "KLStandard", the window background colour, tab location "Top", skin name "Default",
    // the system font of size 13, template "Default", spacing 5 by 5; no tabs.
    KavelWindowData();
    static ArchiveObjectPtr createForReading();

    QString getWindowFrameName() const { return m_windowFrameName; }
    void setWindowFrameName(const QString& v) { m_windowFrameName = v; }
    QString getType() const { return m_type; }
    void setType(const QString& v) { m_type = v; }
    QColor getWindowColor() const { return m_windowColor; }
    void setWindowColor(const QColor& v) { m_windowColor = v; }
    QList<KavelTabDataPtr>& getTabData() { return m_tabData; }
    void setTabData(const QList<KavelTabDataPtr>& v) { m_tabData = v; }
    bool getCanModifyBackground() const { return m_canModifyBackground; }
    void setCanModifyBackground(bool v) { m_canModifyBackground = v; }
    bool getUsingDefaultColor() const { return m_usingDefaultColor; }
    void setUsingDefaultColor(bool v) { m_usingDefaultColor = v; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& v) { m_notes = v; }
    // Always the system window background colour.
    QColor getDefaultColor() const;
    void setDefaultColor(const QColor& v) { m_defaultColor = v; }
    QString getTabLocation() const { return m_tabLocation; }
    void setTabLocation(const QString& v) { m_tabLocation = v; }
    qint32 getCurrentView() const { return m_currentView; }
    void setCurrentView(qint32 v) { m_currentView = v; }
    QString getSkinName() const { return m_skinName; }
    void setSkinName(const QString& v) { m_skinName = v; }
    std::optional<QFont> getTabViewLabelFont() const { return m_tabViewLabelFont; }
    void setTabViewLabelFont(const std::optional<QFont>& v) { m_tabViewLabelFont = v; }
    QString getButtonSizeName() const { return m_buttonSizeName; }
    void setButtonSizeName(const QString& v) { m_buttonSizeName = v; }
    QSizeF getSpacing() const { return QSizeF(m_spacingWidth, m_spacingHeight); }
    // As read or set: NaN and infinities become 5, the rest is kept in 0...500.
    void setSpacing(const QSizeF& spacing);

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    // Replaces the skin by "KLStandard" and the default colour by the system's.
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };
    explicit KavelWindowData(ZeroState) {}

    QString m_windowFrameName;
    QString m_type;
    QColor m_windowColor;
    QList<KavelTabDataPtr> m_tabData;
    bool m_canModifyBackground = false;
    bool m_usingDefaultColor = false;
    QString m_notes;
    QColor m_defaultColor;
    QString m_tabLocation;
    qint32 m_currentView = 0;
    QString m_skinName;
    std::optional<QFont> m_tabViewLabelFont;
    QString m_buttonSizeName;
    float m_spacingWidth = 0;
    float m_spacingHeight = 0;
};
