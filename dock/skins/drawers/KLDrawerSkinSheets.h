#pragma once

#include "KavelItemPrefsController.h"
#include "KavelSkinPrefsController.h"
#include "KavelTabPrefsController.h"
#include "PatternColor.h"

#include <QPointer>
#include <QVariantMap>

class ColorWell;
class KLDrawerSkinController;
class QCheckBox;
class QComboBox;

// The sheets the mini-dock and drawer skins build theirs on.

// The tab sheet: the standard skin's, with background patterns from BMP, JPEG, TIFF and GIF files.
class KLDrawerSkinTabPrefsController : public KavelTabPrefsController
{
    Q_OBJECT
public:
    KLDrawerSkinTabPrefsController(KavelSkinController* skin, QObject* tabController, const QString& interfaceName)
        : KavelTabPrefsController(skin, tabController, interfaceName)
    {
    }

protected:
    QStringList patternFileTypes() const override;
    bool setsUpColorPanelAtLoad() const override { return true; }
};

// The skin sheet: the core's (skin, tab font, spacing, button template) with the background of
// the tab buttons, a colour or a pattern, which shows at once and comes back on Cancel, the
// screen place and whether the drawer closes by itself. The skin's own values live in its
// dictionary in the dock's data; each one written that differs marks the dock edited.
class KLDrawerSkinPrefsSheet : public KavelSkinPrefsController
{
    Q_OBJECT
public:
    KLDrawerSkinPrefsSheet(KLDrawerSkinController* controller, const QString& interfaceName);
    ~KLDrawerSkinPrefsSheet() override;

    // The core's loading, then the skin's own values.
    void loadData(const KavelSkinDataPtr& skinData) override;

    // Actions.
    void getColorPanel();
    void setMatrixColor();
    void getPatternSelectionPanel();
    void ok() override;
    void cancel() override;

    ColorWell* colorWell() const { return m_well; }
    QComboBox* locationPopup() const { return m_location; }
    QCheckBox* autocloseSwitch() const { return m_autoclose; }
    // The background the well shows: its colour, or its colour with a pattern.
    PatternColor chosenBackground() const;

    // The picture files a pattern may come from.
    static QStringList patternFileTypes();

protected:
    // The skin's own values: shown from the dictionary, and written back on OK.
    virtual void showSkinValues(const QVariantMap& prefs) = 0;
    virtual void storeSkinValues() = 0;
    // The sheet ends first (the skin's end handler puts the window back), then the data changes.
    void finishOk(const Changes& changes) override;

    QPointer<KLDrawerSkinController> m_drawerController;
    QComboBox* m_location;
    QCheckBox* m_autoclose;

private:
    void showBackground();

    ColorWell* m_well;
    PatternColor m_originalBackground;
};
