#pragma once

#include "KLDrawerSkinController.h"
#include "KLDrawerViews.h"
#include "KavelInfoButtonView.h"

#include <QPointer>
#include <QSizeF>

class QScrollArea;

// The drawer skin: a dock as a column 85 points wide of tab buttons, one per tab, docked at the
// right or left edge of the screen (it snaps there when moved close) or floating anywhere. A
// button slides the tab out sideways in a drawer sized to its items. At a screen edge, choosing
// another tab closes the drawer and reopens it on that tab once it has closed; floating, the
// drawer changes content in place. Preferences under "KLDrawer": "location" ("Right", "Left",
// "FloatRight", "FloatLeft"), "stayOpen", "background".
class KLDrawerWindowController final : public KLDrawerSkinController
{
    Q_OBJECT
public:
    static inline const QString kSkinName = QStringLiteral("KLDrawer");
    static constexpr int kWidth = 85;

    KLDrawerWindowController();
    ~KLDrawerWindowController() override;

    void updateTabOrder(const KavelViewDataPtr& tabData, qint32 index) override;
    void updateSkinData(const KavelSkinDataPtr& windowData) override;
    void resetWindowLocation() override;
    // The sheets run at the normal level and, once ended, the drawer opens again on the tab it
    // showed; the skin sheet closes the drawer while it is up.

    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void openClosedItem();
    Q_INVOKABLE void updateWindowLocation();
    void setOpenClosedItem(TabViewItem* item, bool afterClose);
    DrawerGeometry::DrawerFit getDrawerSize(const KavelViewDataPtr& tab) const;
    QSize getWindowSize() const;
    DrawerGeometry::Column::Location getLocation() const;
    bool autoclosing() const { return m_autoclose; }
    void windowResize();
    // The application went to the background: the drawer closes unless set to stay open.
    Q_INVOKABLE void resignMain();
    // The screen size the column's moves are judged against.
    QSizeF rememberedScreenSize() const { return m_currentScreenSize; }
    KavelInfoButtonView* infoButtonView() const { return m_infoButtonView; }
    BackgroundBox* backgroundBox() const { return m_backgroundBox; }

protected:
    void loadWindow() override;
    void applicationResignedActive() override { resignMain(); }
    void windowDidLoad() override;
    bool tabsInRows() const override { return true; }
    void toggleDrawer(ButtonCell* cell) override;
    void drawerDidOpen() override;
    void drawerDidClose() override;
    QWidget* matrixBackgroundView() const override;
    std::unique_ptr<KavelItemPrefsController> makeItemPrefsController(QObject* viewController,
                                                                      const KavelViewDataPtr& viewData) override;
    std::unique_ptr<KavelTabPrefsController> makeTabPrefsController(QObject* viewController) override;
    std::unique_ptr<KavelSkinPrefsController> makeSkinPrefsController() override;
    // Every sheet of the window ends here.
    void sheetDidEnd(int returnCode) override;

private:
    void applyDrawerSize(TabViewItem* item);
    void applyLocation(DrawerGeometry::Column::Location location);
    void fitWindowToButtons();
    void sheetWillOpen(bool closingDrawer) override;

    bool m_autoclose = true;
    bool m_needToOpenDrawer = false;
    bool m_openAfterDrawerClose = false;
    bool m_moving = false;
    QPointer<TabViewItem> m_tabItemToOpen;
    QSizeF m_currentScreenSize;
    QPointer<QScrollArea> m_backgroundView;
    QPointer<BackgroundBox> m_backgroundBox;
    QPointer<KavelInfoButtonView> m_infoButtonView;
};
