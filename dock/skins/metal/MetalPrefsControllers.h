#pragma once

#include "KavelItemPrefsController.h"
#include "KavelSkinPrefsController.h"
#include "KavelTabPrefsController.h"

#include <QStringList>

class ColorWell;
class MetalWindowController;

// The metal skins' item and tab sheets: the core's, under the metal class names; each variant
// names their windows after itself ("<Skin>ItemPrefs", "<Skin>ViewPrefs").
class NocturneItemPrefsController final : public KavelItemPrefsController
{
    Q_OBJECT
public:
    NocturneItemPrefsController(KavelSkinController* skin, QObject* viewController, const KavelViewDataPtr& viewData,
                                const QString& interfaceName)
        : KavelItemPrefsController(skin, viewController, viewData, interfaceName)
    {
    }
};

class NocturneTabPrefsController final : public KavelTabPrefsController
{
    Q_OBJECT
public:
    NocturneTabPrefsController(KavelSkinController* skin, QObject* tabController, const QString& interfaceName)
        : KavelTabPrefsController(skin, tabController, interfaceName)
    {
    }
};

// The metal skins' dock sheet: the core's, with a colour well for the tab-button area (shown in
// the sheet only: the dock keeps no such colour) and, after OK, the edge tabs and resize corners
// laid out again for the settings that changed.
class NocturnePrefsController final : public KavelSkinPrefsController
{
    Q_OBJECT
public:
    NocturnePrefsController(MetalWindowController* skin, const QString& interfaceName);

    // The picture files a pattern for the well may come from.
    static const QStringList& patternFileTypes();

    // The core's values, then the shared colour panel sends its changes to the well.
    void loadData(const KavelSkinDataPtr& skinData) override;
    // The shared colour panel sends its changes to the well (not continuously).
    void setUpColorPanel();
    // Actions.
    void getColorPanel();
    void getPatternSelectionPanel();
    void setMatrixColor();

    ColorWell* buttonMatrixColorWell() const { return m_buttonMatrixColorWell; }

protected:
    void finishOk(const Changes& changes) override;

private:
    ColorWell* m_buttonMatrixColorWell;
};
