#pragma once

#include "KavelSkinController.h"
#include "MetalPlacement.h"
#include "MetalVariant.h"

#include "KavelInfoButtonView.h"
#include "KavelTabButtonMatrix.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

class MetalPanelLayout;
class MetalResizeImageView;
class MetalSlide;
class MetalTabColumn;
class MetalTabImageView;
class MetalWindow;
class OneShotTimer;
class QPropertyAnimation;

// The metal edge panel: a title-less panel that docks at a screen edge and slides shut there to a
// strip with its edge tab, or floats; its tabs are buttons in a scrolling column beside the tab
// view. One class serves every metal skin; the variant says which.
class MetalWindowController final : public KavelSkinController
{
    Q_OBJECT
public:
    using Location = MetalPlacement::Location;

    static inline const QString kLocation = QStringLiteral("location");
    static inline const QString kOpenStatus = QStringLiteral("openStatus");
    static inline const QString kLocationDictionary = QStringLiteral("locationDictionary");

    explicit MetalWindowController(const MetalVariant& variant);
    ~MetalWindowController() override;

    const MetalVariant& variant() const { return m_variant; }

    QObject* initWithData(const KavelSkinDataPtr& windowData) override;
    void updateSkinData(const KavelSkinDataPtr& windowData) override;
    void setDocument(DocumentBase* document) override;
    void addTabData(const KavelViewDataPtr& tabData) override;
    void deleteTabData(const KavelViewDataPtr& tabData) override;
    void updateTabOrder(const KavelViewDataPtr& tabData, qint32 index) override;
    void openTabDataPref(const KavelViewDataPtr& tabData) override;
    void openItemDataPref(const KavelItemDataPtr& itemData) override;
    void openSkinDataPref(QObject* sender) override;

    Q_INVOKABLE QString getLocation() const { return MetalPlacement::toString(m_location); }
    Location location() const { return m_location; }
    Q_INVOKABLE void setLocationPreference(const QString& location);
    Q_INVOKABLE bool isOpen() const { return m_open; }
    Q_INVOKABLE bool panelOpen() const { return m_panelOpen; }
    Q_INVOKABLE void setPanelOpen(bool open);

    // The add-tab sheet, with the panel held open while it shows.
    Q_INVOKABLE void openAddTab();
    void addNewTabFromSheet();

    Q_INVOKABLE void toggleWindow();
    Q_INVOKABLE void autoclose();
    Q_INVOKABLE void setAutocloseTimer();
    Q_INVOKABLE void stopAutocloseTimer();
    Q_INVOKABLE bool isAutocloseScheduled() const;
    void loadTabs(Location previous);
    void loadResize();
    Q_INVOKABLE void updateWindowLocation();
    Q_INVOKABLE void checkAndSetWindowLocation();
    Q_INVOKABLE void rememberWindowLocation();
    void windowResize();
    Q_INVOKABLE void setScrollButtons();
    Q_INVOKABLE void scrollTop();
    Q_INVOKABLE void scrollBottom();
    Q_INVOKABLE void loadButtonMatrix();
    void switchViews(ButtonCell* cell);
    Q_INVOKABLE void setFileName();
    Q_INVOKABLE void windowDidBecomeKey();
    Q_INVOKABLE void notActive();

    // The panel's frame and its screen in the bottom-left form.
    QRectF panelFrame() const;
    MetalPlacement::Screen panelScreen() const;
    // Puts the window at a frame; animated when the window is on screen.
    void setPanelFrame(const QRectF& frame, bool animate = false);
    // The same in the screen's own form, at once.
    QRect panelGeometry() const;
    void setPanelGeometry(const QRect& geometry);
    // Ends a running slide at its end.
    Q_INVOKABLE void finishSlide();
    QPropertyAnimation* slideAnimation() const;
    // The increment a resize drag grows by: the shown tab's view's, at least one point.
    QSizeF resizeIncrement() const;

    KavelTabButtonMatrix* buttonMatrix() const;
    KavelInfoButtonView* infoButtonView() const { return m_infoButtonView; }
    Q_INVOKABLE int firstShownRow() const;
    Q_INVOKABLE int shownRows() const;
    QToolButton* scrollTopButton() const;
    QToolButton* scrollBottomButton() const;
    MetalTabImageView* edgeTab(MetalPlacement::Tab tab) const;
    MetalResizeImageView* resizeView(MetalPlacement::Corner corner) const;
    QLabel* titleField() const { return m_titleTF; }
    QImage defaultImage() const { return m_defaultImage; }

    void tabViewDidSelectTabViewItem(TabViewItem* item) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void refreshTab(TabViewItem* item) override;
    void didCreateTab(TabViewItem* item) override;
    std::unique_ptr<KavelItemPrefsController> makeItemPrefsController(QObject* viewController,
                                                                      const KavelViewDataPtr& viewData) override;
    std::unique_ptr<KavelTabPrefsController> makeTabPrefsController(QObject* viewController) override;
    std::unique_ptr<KavelSkinPrefsController> makeSkinPrefsController() override;

private:
    void storePreference(const QString& key, const QVariant& value);
    QVariantMap skinPreferences() const;
    void layoutBox();
    void applyTabFont();
    void holdOpenWhileSheetShows();
    void rebuildSelectedView();
    QImage bundleImage(const QString& name, const QString& type) const;

    const MetalVariant& m_variant;
    QImage m_defaultImage;
    Location m_location = Location::Unset;
    bool m_open = false;
    bool m_panelOpen = false;
    QPointF m_endMovePoint;
    bool m_startupActivation = true;
    // The window build is over: from then on a docked panel keeps to its edge whatever fits it.
    bool m_built = false;

    QPointer<MetalWindow> m_window;
    MetalPanelLayout* m_layout = nullptr;
    MetalTabColumn* m_column = nullptr;
    MetalSlide* m_slide = nullptr;
    QPointer<KavelInfoButtonView> m_infoButtonView;
    QPointer<QLabel> m_titleTF;
    OneShotTimer* m_autocloseTimer = nullptr;
};
