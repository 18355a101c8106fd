#pragma once

#include "ArchiveObject.h"
#include "KavelViewData.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class KavelSkinData;
using KavelSkinDataPtr = std::shared_ptr<KavelSkinData>;

// One dock window: the skin that draws it, its frame name, colours, tab label font, spacing and
// the list of its tabs. A published class, like KavelItemData.
class KavelSkinData : public ArchiveObject
{
public:
    static inline const QString kClassName = QStringLiteral("KavelSkinData");

    // A new window: skin "" (the application's default), the window background colour, no tabs,
    // tab location "Obsolete", skin name "Default", the system font of size 13, template
    // "Default", spacing 5 by 5, version "2.1"; frame name and notes nil.
    KavelSkinData();
    static KavelSkinDataPtr create() { return std::make_shared<KavelSkinData>(); }
    static ArchiveObjectPtr createForReading();
    // A new window with every field passed through its setter: it shares its tabs with this one.
    KavelSkinDataPtr copy() const;

    static QColor systemWindowBackgroundColor();

    QString getWindowFrameName() const { return m_windowFrameName; }
    void setWindowFrameName(const QString& name) { m_windowFrameName = name; }
    // The skin name: the skin bundle's file name without ".klskin"; "" for the default skin.
    QString getType() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    QColor getWindowColor() const { return m_windowColor; }
    void setWindowColor(const QColor& color) { m_windowColor = color; }
    // The window's own list: skins add, remove and reorder tabs through it.
    QList<KavelViewDataPtr>& getTabData() { return m_tabData; }
    void setTabData(const QList<KavelViewDataPtr>& tabs) { m_tabData = tabs; }
    bool getCanModifyBackground() const { return m_canModifyBackground; }
    void setCanModifyBackground(bool can) { m_canModifyBackground = can; }
    bool getUsingDefaultColor() const { return m_usingDefaultColor; }
    void setUsingDefaultColor(bool usingDefault) { m_usingDefaultColor = usingDefault; }
    QString getNotes() const { return m_notes; }
    void setNotes(const QString& notes) { m_notes = notes; }
    // Always the system window background colour, whatever was set or read.
    QColor getDefaultColor() const { return systemWindowBackgroundColor(); }
    void setDefaultColor(const QColor& color) { m_defaultColor = color; }
    QString getTabLocation() const { return m_tabLocation; }
    void setTabLocation(const QString& location) { m_tabLocation = location; }
    qint32 getCurrentView() const { return m_currentView; }
    void setCurrentView(qint32 index) { m_currentView = index; }
    QString getSkinName() const { return m_skinName; }
    void setSkinName(const QString& name) { m_skinName = name; }
    std::optional<QFont> getTabViewLabelFont() const { return m_tabViewLabelFont; }
    void setTabViewLabelFont(const std::optional<QFont>& font) { m_tabViewLabelFont = font; }
    QString getButtonSizeName() const { return m_buttonSizeName; }
    void setButtonSizeName(const QString& name) { m_buttonSizeName = name; }
    // Two 32-bit floats: width, then height.
    QSizeF getSpacing() const { return QSizeF(m_spacingWidth, m_spacingHeight); }
    // As read or set: NaN and infinities become 5, the rest is kept in 0...500.
    void setSpacing(const QSizeF& spacing);
    QString getVersion() const { return m_version; }
    void setVersion(const QString& version) { m_version = version; }

    std::optional<QVariantMap> getSkinPrefsData(const QString& skinName) const;
    void addSkinPrefsData(const QString& skinName, const QVariantMap& data);
    void setSkinPrefsDictionary(const QVariantMap& dictionary) { m_skinPrefsDictionary = dictionary; }

    QString archiveClassName() const override { return kClassName; }
    void encodeWithArchiver(ArchiveWriter& writer) override;
    // Replaces the stored default colour by the system window background colour.
    void initWithArchiver(ArchiveReader& reader) override;

private:
    struct ZeroState
    {
    };
    explicit KavelSkinData(ZeroState);

    QString m_windowFrameName;
    QString m_type;
    QColor m_windowColor;
    QList<KavelViewDataPtr> m_tabData;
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
    QVariantMap m_skinPrefsDictionary;
    QString m_version;
};
