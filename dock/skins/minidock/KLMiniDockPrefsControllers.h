#pragma once

#include "KLDrawerSkinSheets.h"

class KLMiniDockWindowController;
class QComboBox;

// The mini-dock's item, tab and skin sheets.

class KLMiniDockItemPrefsController final : public KavelItemPrefsController
{
    Q_OBJECT
public:
    KLMiniDockItemPrefsController(KavelSkinController* skin, QObject* viewController, const KavelViewDataPtr& viewData)
        : KavelItemPrefsController(skin, viewController, viewData, QStringLiteral("KLMiniDockItemPrefs"))
    {
    }
};

class KLMiniDockTabPrefsController final : public KLDrawerSkinTabPrefsController
{
    Q_OBJECT
public:
    KLMiniDockTabPrefsController(KavelSkinController* skin, QObject* tabController)
        : KLDrawerSkinTabPrefsController(skin, tabController, QStringLiteral("KLMiniDockViewPrefs"))
    {
    }
};

// The skin sheet with the strip's screen edge (tag 2 right, 1 left), the drawer's direction
// (tag 2 down, 1 up) and whether the strip slides shut by itself.
class KLMiniDockSkinPrefsController final : public KLDrawerSkinPrefsSheet
{
    Q_OBJECT
public:
    explicit KLMiniDockSkinPrefsController(KLMiniDockWindowController* controller);

    QComboBox* directionPopup() const { return m_direction; }

protected:
    void showSkinValues(const QVariantMap& prefs) override;
    void storeSkinValues() override;

private:
    QComboBox* m_direction;
};
