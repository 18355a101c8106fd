#pragma once

#include "ArchiveObject.h"
#include "ArchivedSound.h"
#include "KavelItemData.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class KavelViewData;
using KavelViewDataPtr = std::shared_ptr<KavelViewData>;

// One tab of a dock window: its label, view type, background, defaults for its items and the
// items themselves. A published class, like KavelItemData.
class KavelViewData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelViewData");

    // A new tab: label the localized "Untitled", type "Flinger", white, the tooltip font of size
    // 10, the sound "Default.aiff" when there is one, spacing 5 by 5, template "Default", sound
    // choice the localized "Default", version "2.1", empty notes, colour path and items.
    KavelViewData();
    static KavelViewDataPtr create() { return std::make_shared<KavelViewData>(); }
    static ArchiveObjectPtr createForReading();
    // A new tab with every field passed through its setter: it shares its items with this one.
    KavelViewDataPtr copy() const;

    QString getLabel() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& notes) { m_notes = notes; }
    // The view type: the file name of the tab-view plug-in without ".klview".
    QString getType() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    // The tab's own list: changing it changes the tab.
    QList<KavelItemDataPtr>& getItemData() { return m_itemData; }
    void setItemData(const QList<KavelItemDataPtr>& items) { m_itemData = items; }
    QString getColorPath() const { return m_colorPath; }
    void setColorPath(const QString& path) { m_colorPath = path; }
    QColor getTabColor() const { return m_tabColor; }
    // A plain colour: it replaces a pattern.
    void setTabColor(const QColor& color)
    {
        m_tabColor = color;
        m_tabPattern = QImage();
    }
    // The picture the tab's background is tiled with; null for a plain colour. Setting one keeps
    // the colour, which shows where a picture cannot.
    QImage getTabPattern() const { return m_tabPattern; }
    void setTabPattern(const QImage& pattern) { m_tabPattern = pattern; }
    // The pattern when there is one, else the colour.
    QBrush getTabBrush() const { return m_tabPattern.isNull() ? QBrush(m_tabColor) : QBrush(m_tabPattern); }
    qint32 getOrder() const { return m_order; }
    void setOrder(qint32 order) { m_order = order; }
    std::optional<QFont> getDefaultFont() const { return m_defaultFont; }
    void setDefaultFont(const std::optional<QFont>& font) { m_defaultFont = font; }
    ArchivedSound getDefaultSound() const { return m_defaultSound; }
    void setDefaultSound(const ArchivedSound& sound) { m_defaultSound = sound; }
    // Two 32-bit floats: width, then height.
    QSizeF getSpacing() const { return QSizeF(m_spacingWidth, m_spacingHeight); }
    // As read or set: NaN and infinities become 5, the rest is kept in 0...500.
    void setSpacing(const QSizeF& spacing);
    QString getButtonSizeName() const { return m_buttonSizeName; }
    void setButtonSizeName(const QString& name) { m_buttonSizeName = name; }
    QString getSoundChoice() const { return m_soundChoice; }
    void setSoundChoice(const QString& choice) { m_soundChoice = choice; }
    QString getVersion() const { return m_version; }
    void setVersion(const QString& version) { m_version = version; }

    std::optional<QVariantMap> getSkinPrefsData(const QString& skinName) const;
    void addSkinPrefsData(const QString& skinName, const QVariantMap& data);
    QVariantMap getSkinPrefsDictionary() const { return m_skinPrefsDictionary; }
    void setSkinPrefsDictionary(const QVariantMap& dictionary) { m_skinPrefsDictionary = dictionary; }

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };
    explicit KavelViewData(ZeroState);

    QString m_label;
    QString m_notes;
    QString m_type;
    QList<KavelItemDataPtr> m_itemData;
    QString m_colorPath;
    QColor m_tabColor;
    QImage m_tabPattern;
    qint32 m_order = 0;
    std::optional<QFont> m_defaultFont;
    ArchivedSound m_defaultSound;
    float m_spacingWidth = 0;
    float m_spacingHeight = 0;
    QString m_buttonSizeName;
    QString m_soundChoice;
    QVariantMap m_skinPrefsDictionary;
    QString m_version;
};
