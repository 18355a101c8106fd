#pragma once

#include "KLDrawerSkinController.h"
#include "KavelInfoButtonView.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>

class KLMiniDockWindowController;

// The strip's handle at its inner end: a click slides the strip in or out, a drag resizes it (or
// moves a shut strip along its edge), and a drag arriving over a shut strip opens it.
class MiniDockHandle : public QWidget
{
    Q_OBJECT
public:
    MiniDockHandle(QWidget* parent, KLMiniDockWindowController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    KLMiniDockWindowController* m_controller;
    bool m_dragged = false;
    bool m_pressed = false;
};

// The mini-dock skin: a dock as a strip 30 points high pinned to the left or right edge of the
// screen, with one button per tab in a scrolling row. A button opens the tab in a drawer below
// (or above) the strip. The strip slides off the screen but for its handle, slides shut by
// itself 10 seconds after the application goes inactive, and is resized in steps of 91 points
// by dragging the handle. Preferences under "KLMiniDock": "location", "drawerDirection",
// "openStatus", "stayOpen", "windowWidth", "background".
class KLMiniDockWindowController final : public KLDrawerSkinController
{
    Q_OBJECT
public:
    static inline const QString kSkinName = QStringLiteral("KLMiniDock");
    static constexpr int kAutocloseMs = 10000;

    KLMiniDockWindowController();
    ~KLMiniDockWindowController() override;

    // A tab whose label is taken is refused with an alert that keeps the strip out while it is up.
    void addTabData(const KavelViewDataPtr& tabData) override;
    void updateTabOrder(const KavelViewDataPtr& tabData, qint32 index) override;
    void updateSkinData(const KavelSkinDataPtr& windowData) override;
    void resetWindowLocation() override;
    // The sheets run at the normal level with the drawer closed and the strip kept out.

    Q_INVOKABLE void openClose();
    // Scrolls the row of buttons until a button focused by the keys is shown.
    void showButton(ButtonCell* cell);
    Q_INVOKABLE void scrollLt();
    Q_INVOKABLE void scrollRt();
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void notActive();
    Q_INVOKABLE void autoclose();
    void setAutocloseTimer();
    void cancelAutocloseTimer() { m_autocloseTimer.stop(); }
    bool autocloseTimerActive() const { return m_autocloseTimer.isActive(); }
    void setScrollButtons();
    void loadLeft();
    void loadRight();
    DrawerGeometry::DrawerFit getDrawerSize(const KavelViewDataPtr& tab);
    QSize getWindowSize() const;
    void windowResize();
    void checkAndSetWindowLocation();
    bool isOpen() const { return m_open; }
    bool opensUp() const { return m_openUp; }
    QString getLocation() const { return m_locationPreference; }

    QWidget* matrixBox() const { return m_matrixBox; }
    QToolButton* scrollLtButton() const { return m_scrollLt; }
    QToolButton* scrollRtButton() const { return m_scrollRt; }
    MiniDockHandle* handle() const { return m_handle; }
    KavelInfoButtonView* infoButtonView() const { return m_infoButtonView; }

    // The handle's drag, pointer in screen coordinates of the bottom-left form.
    void handlePressed(const QPointF& pointer);
    void handleDragged(const QPointF& pointer);

protected:
    void loadWindow() override;
    void applicationResignedActive() override { notActive(); }
    void windowDidLoad() override;
    bool tabsInRows() const override { return false; }
    void toggleDrawer(ButtonCell* cell) override;
    void drawerDidOpen() override;
    void buttonMatrixDidLoad() override;
    QWidget* matrixBackgroundView() const override { return m_backgroundView; }
    std::unique_ptr<KavelItemPrefsController> makeItemPrefsController(QObject* viewController,
                                                                      const KavelViewDataPtr& viewData) override;
    std::unique_ptr<KavelTabPrefsController> makeTabPrefsController(QObject* viewController) override;
    std::unique_ptr<KavelSkinPrefsController> makeSkinPrefsController() override;
    // Every sheet and alert of the window ends here: back to the floating level, in front, and
    // the strip free to slide again.
    void sheetDidEnd(int returnCode) override;

private:
    void layoutStrip(bool left);
    void applyDrawerSize(TabViewItem* item);
    void applyEdge();
    void placeAtEdge();
    void sheetWillOpen(bool closingDrawer) override;

    bool m_open = true;
    bool m_openUp = false;
    bool m_autoclose = true;
    bool m_dragged = false;
    QString m_locationPreference = QStringLiteral("Right");
    QTimer m_autocloseTimer;
    QPointF m_startPoint;
    QPointer<QWidget> m_backgroundView;
    QPointer<QWidget> m_closeBox;
    QPointer<QWidget> m_controlBox;
    QPointer<QWidget> m_buttonBox;
    QPointer<QWidget> m_matrixBox;
    QPointer<QToolButton> m_scrollLt;
    QPointer<QToolButton> m_scrollRt;
    QPointer<QToolButton> m_menuButton;
    QPointer<MiniDockHandle> m_handle;
    QPointer<KavelInfoButtonView> m_infoButtonView;
};
