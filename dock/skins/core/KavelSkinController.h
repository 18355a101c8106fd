#pragma once

#include "DocumentBase.h"
#include "KavelNotifications.h"
#include "KavelSkinData.h"
#include "SkinController.h"

#include "TabView.h"

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class KLButtonManager;
class KavelItemPrefsController;
class KavelSkinPrefsController;
class KavelTabPrefsController;
class ViewController;
struct Notification;

// The core every skin bundle carries: a dock window with a tab view whose tab items hold one
// tab-view controller each (from the plug-in the tab's view type names), the bookkeeping of the
// tab list in the document's data (add, delete, reorder, renumber), lazy rebuilding of tab
// views, the add-tab sheet, Services links, and change tracking through KavelNotifications::NeedToSave.
//
// A skin derives from it, makes its window in loadWindow() and arranges the window build in
// windowDidLoad() from the steps below. The window is built when the controller first gets its
// document (or is first shown without one).
class KavelSkinController : public DocumentWindowController, public SkinController
{
    Q_OBJECT
    Q_INTERFACES(SkinController)
public:
    static inline const QString& kNeedToSave = KavelNotifications::NeedToSave;
    static inline const QString& kToggleTooltips = KavelNotifications::ToggleTooltips;
    static inline const QString kShowTooltips = QStringLiteral("KLShowTooltips");

    explicit KavelSkinController(const QString& skinName);
    ~KavelSkinController() override;

    // SkinController
    QObject* initWithData(const KavelSkinDataPtr& windowData) override;
    bool loadViewData(QObject*) override { return true; }
    QObject* getViewControllerForData(const KavelViewDataPtr& tabData) override;
    QObject* getViewControllerForTab(const QString& label) override;
    void updateTabData(const KavelViewDataPtr& tabData, bool andItems) override;
    void addTabData(const KavelViewDataPtr& tabData) override;
    void deleteTabData(const KavelViewDataPtr& tabData) override;
    void updateTabOrder(const KavelViewDataPtr& tabData, qint32 index) override;
    void updateSkinData(const KavelSkinDataPtr&) override {}
    void updateItemData(const KavelItemDataPtr& itemData, QObject* viewController) override;
    void openTabDataPref(const KavelViewDataPtr& tabData) override;
    void openItemDataPref(const KavelItemDataPtr& itemData) override;
    void openSkinDataPref(QObject* sender) override;
    KLButtonManager* getButtonManager() override { return m_buttonManager.get(); }
    QImage displayImage() override;
    QString skinDescription() override;
    void addEmailLink(const QString& link, const QString& display, const QString& tabLabel) override;
    void addWebLink(const QString& link, const QString& display, const QString& tabLabel) override;
    // The screens changed: the window is brought wholly inside its screen's free area again; a
    // window kept against a screen edge stays against that edge (see ScreenGeometry::keptOnScreen).
    void resetWindowLocation() override;

    void setDocument(DocumentBase* document) override;

    // Skins whose window slides away (edge panels) keep it out while a sheet or question is up;
    // the others ignore it.
    virtual void setPanelOpen(bool) {}
    // Asks the document to draw the window again with the skin its data now names; done once
    // the caller has returned, as the document replaces this controller.
    void changeSkins();

    // The sheets shown last (nullptr before the first of its kind).
    KavelItemPrefsController* itemPrefsController() const { return m_itemPrefsController.get(); }
    KavelTabPrefsController* tabPrefsController() const { return m_tabPrefsController.get(); }
    KavelSkinPrefsController* skinPrefsController() const { return m_skinPrefsController.get(); }

    KavelSkinDataPtr getSkinData() const { return m_windowData; }
    KavelSkinController* getWindowController() { return this; }
    QString skinName() const { return m_skinName; }
    TabView* tabView() const { return m_tabView; }
    QDialog* addTabWindow() const { return m_addTabWindow; }
    QLineEdit* tabLabelTextField() const { return m_tabLabelTextField; }
    bool isStartup() const { return m_startup; }

    // Makes a tab for the data (a new tab for none) from its view plug-in and puts it in the tab
    // view; with add, the data also joins the window's tabs. A view type that names no installed
    // plug-in gives a placeholder tab that keeps the data and its place.
    void createTab(const KavelViewDataPtr& data, bool add);
    // The first tab item with that label, nullptr when none.
    TabViewItem* getTabViewItem(const QString& label) const;
    void saveNewData(const KavelViewDataPtr& data);
    void setDataOrder();
    void needToSave();
    void markWindowToSave(const Notification& notification);
    void processNewWindows(const Notification& notification);
    void toggleTooltips(const Notification& notification);
    virtual void updateTabDefaults();
    void setToRedraw(TabViewItem* item, bool redraw);
    bool needToRedraw(TabViewItem* item) const;
    void setAllToRedraw();
    virtual void tabViewDidSelectTabViewItem(TabViewItem* item);
    virtual void openSkinPrefs();
    void documentShouldClose(bool shouldClose);

    // The add-tab sheet.
    void openAddTabWindow();
    void addNewTab();
    void cancelAddTabWindow();
    void closeSheet();
    void getSkinPref();

    // The tab's view controller when the item's identifier adopts the protocol; nullptr else.
    static ViewController* viewControllerOf(const TabViewItem* item);
    // The tab data an item stands for (also of a placeholder tab).
    static KavelViewDataPtr dataOf(const TabViewItem* item);

    // The folder of the skin bundle this code is compiled into.
    static QString skinBundlePath();

    // The main bundle's text for a key; the key itself when it has none.
    static QString localized(const QString& key);
    static QString tooltipText();

protected:
    // Makes the window, the tab view (setTabView) and the add-tab sheet (setAddTabWindow).
    virtual void loadWindow() = 0;
    // The skin's sheets: by default the core's, named "<Skin>ItemPrefs", "<Skin>ViewPrefs" and
    // "<Skin>Prefs"; a skin makes its own classes here.
    virtual std::unique_ptr<KavelItemPrefsController> makeItemPrefsController(QObject* viewController,
                                                                              const KavelViewDataPtr& viewData);
    virtual std::unique_ptr<KavelTabPrefsController> makeTabPrefsController(QObject* viewController);
    virtual std::unique_ptr<KavelSkinPrefsController> makeSkinPrefsController();
    // Every sheet the controller begins ends here (the sheet's end handler).
    virtual void sheetDidEnd(int) {}
    void beginPrefsSheet(QDialog* sheet);
    // The window build; the core's steps in order.
    virtual void windowDidLoad();
    // Where a new tab item goes: after the existing ones; skins with fixed items put it before them.
    virtual int tabInsertionIndex() const;
    virtual void didCreateTab(TabViewItem*) {}
    // The last step of updateTabData: the core marks the tab for a rebuild at its next showing.
    virtual void refreshTab(TabViewItem* item);

    void setTabView(TabView* tabView);
    void setAddTabWindow(QDialog* sheet, QLineEdit* labelField);

    // Window-build steps for the skins.
    void noteLoadDate();
    void applyTooltip();
    void applyFrameName();
    void buildTabs();
    void selectTabAtStoredIndex(int index);
    void saveIfEdited();

    // Fits the window to the view controller's layout.
    void fitWindowToView(ViewController* controller);
    QRect tabContentRect() const;
    void layoutWindow();
    QList<KavelViewDataPtr>& tabObjects() { return m_windowData->getTabData(); }
    bool isWindowLoaded() const { return m_windowLoaded; }
    void loadWindowIfNeeded();

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Remembers the free area of the window's screen, the one a screen change starts from.
    void noteScreenArea();

    KavelSkinDataPtr m_windowData;
    bool m_startup = false;
    QDateTime m_loadDate;

private:
    QString m_skinName;
    QPointer<TabView> m_tabView;
    QPointer<QLineEdit> m_tabLabelTextField;
    QPointer<QDialog> m_addTabWindow;
    std::unique_ptr<KLButtonManager> m_buttonManager;
    std::unique_ptr<KavelSkinPrefsController> m_skinPrefsController;
    std::unique_ptr<KavelTabPrefsController> m_tabPrefsController;
    std::unique_ptr<KavelItemPrefsController> m_itemPrefsController;
    QHash<QString, QString> m_redrawDictionary;
    bool m_windowLoaded = false;
    bool m_loading = false;
    QRect m_screenArea;
};
