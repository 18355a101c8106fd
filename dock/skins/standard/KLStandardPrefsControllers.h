#pragma once

#include "KavelItemPrefsController.h"
#include "KavelSkinPrefsController.h"
#include "KavelTabPrefsController.h"

#include <QFileInfo>

// The standard skin's item, tab and skin sheets: the core's, with the standard skin's names.

// Shows the opening application by the last component of its path.
class KLStandardItemPrefsController final : public KavelItemPrefsController
{
    Q_OBJECT
public:
    KLStandardItemPrefsController(KavelSkinController* skin, QObject* viewController, const KavelViewDataPtr& viewData)
        : KavelItemPrefsController(skin, viewController, viewData, QStringLiteral("KLStandardItemPrefs"))
    {
    }

protected:
    QString appText(const QString& path) const override { return QFileInfo(path).fileName(); }
};

// Sets the colour panel up as soon as the sheet is loaded.
class TabPrefsController final : public KavelTabPrefsController
{
    Q_OBJECT
public:
    TabPrefsController(KavelSkinController* skin, QObject* tabController)
        : KavelTabPrefsController(skin, tabController, QStringLiteral("KLViewPrefs"))
    {
    }

protected:
    bool setsUpColorPanelAtLoad() const override { return true; }
};

class SkinPrefsController final : public KavelSkinPrefsController
{
    Q_OBJECT
public:
    explicit SkinPrefsController(KavelSkinController* skin)
        : KavelSkinPrefsController(skin, QStringLiteral("KLSkinPrefs"))
    {
    }
};
