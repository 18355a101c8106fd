#pragma once

#include "KLDrawerSkinSheets.h"

class KLDrawerWindowController;
class QRadioButton;

// The drawer skin's item, tab and skin sheets. Whichever way they end, the drawer opens again
// on the tab it showed when the sheet began (the controller's sheet end).

class KLDrawerItemPrefsController final : public KavelItemPrefsController
{
    Q_OBJECT
public:
    KLDrawerItemPrefsController(KavelSkinController* skin, QObject* viewController, const KavelViewDataPtr& viewData)
        : KavelItemPrefsController(skin, viewController, viewData, QStringLiteral("KLDrawerItemPrefs"))
    {
    }
};

class KLDrawerTabPrefsController final : public KLDrawerSkinTabPrefsController
{
    Q_OBJECT
public:
    KLDrawerTabPrefsController(KavelSkinController* skin, QObject* tabController)
        : KLDrawerSkinTabPrefsController(skin, tabController, QStringLiteral("KLDrawerViewPrefs"))
    {
    }
};

// The skin sheet with the column's place: at the right (tag 0) or left (tag 1) screen edge,
// which only moving the column changes, or floating (tag 2) with the drawer opening to the
// right (float cell 2) or to the left (float cell 1).
class KLDrawerSkinPrefsController final : public KLDrawerSkinPrefsSheet
{
    Q_OBJECT
public:
    explicit KLDrawerSkinPrefsController(KLDrawerWindowController* controller);

    QRadioButton* floatRight() const { return m_floatRight; }
    QRadioButton* floatLeft() const { return m_floatLeft; }

protected:
    void showSkinValues(const QVariantMap& prefs) override;
    void storeSkinValues() override;

private:
    void enableFloatChoice();

    QRadioButton* m_floatRight;
    QRadioButton* m_floatLeft;
};
