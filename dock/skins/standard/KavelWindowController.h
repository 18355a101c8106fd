#pragma once

#include "KavelSkinController.h"

class KavelSkinWindow;
class KavelTabView;

// The standard skin: a dock as an ordinary resizable window holding a tab view whose own tabs
// are the dock's tabs, followed by the fixed tabs "+" and "info".
class KavelWindowController : public KavelSkinController
{
    Q_OBJECT
public:
    static inline const QString kSkinName = QStringLiteral("KLStandard");

    KavelWindowController();
    ~KavelWindowController() override;

    QObject* initWithData(const KavelSkinDataPtr& windowData) override;
    void updateSkinData(const KavelSkinDataPtr& windowData) override;
    void updateTabDefaults() override;

    QDialog* getAddTabWindow() const { return addTabWindow(); }
    void windowResize(const QSize& oldSize, const QSize& newSize);
    void windowDidMove();
    void windowDidBecomeKey();

protected:
    // For skins built on this one: their own name for their resources and preferences.
    explicit KavelWindowController(const QString& skinName);

    void loadWindow() override;
    void windowDidLoad() override;
    int tabInsertionIndex() const override;
    void didCreateTab(TabViewItem* item) override;
    void refreshTab(TabViewItem* item) override;
    std::unique_ptr<KavelItemPrefsController> makeItemPrefsController(QObject* viewController,
                                                                      const KavelViewDataPtr& viewData) override;
    std::unique_ptr<KavelTabPrefsController> makeTabPrefsController(QObject* viewController) override;
    std::unique_ptr<KavelSkinPrefsController> makeSkinPrefsController() override;

private:
    KavelTabView* standardTabView() const;
};
