#pragma once

#include "ButtonMatrix.h"
#include "Drawer.h"
#include "DrawerGeometry.h"
#include "KavelSkinController.h"
#include "PatternColor.h"
#include "WindowService.h"

#include <QColor>
#include <QToolButton>
#include <QPointer>
#include <QVariant>

class KavelInfoButtonView;

// What the mini-dock and drawer skins share: a window of tab buttons whose tab view lives in a
// drawer, the rebuilding of the buttons from the tabs, tab deletion that closes the drawer, the
// two windows' levels, the skin's preferences dictionary (every change marks the dock edited),
// the background of the buttons and the sheet flag that keeps the window from sliding away.
class KLDrawerSkinController : public KavelSkinController
{
    Q_OBJECT
public:
    explicit KLDrawerSkinController(const QString& skinName);
    ~KLDrawerSkinController() override;

    // Starts up, and from then on hears when the application goes to the background.
    QObject* initWithData(const KavelSkinDataPtr& windowData) override;
    void updateTabData(const KavelViewDataPtr& tabData, bool andItems) override;
    void addTabData(const KavelViewDataPtr& tabData) override;
    void deleteTabData(const KavelViewDataPtr& tabData) override;
    void tabViewDidSelectTabViewItem(TabViewItem* item) override;
    // One sheet at a time; the skin gets its window ready first (sheetWillOpen).
    void openTabDataPref(const KavelViewDataPtr& tabData) override;
    void openItemDataPref(const KavelItemDataPtr& itemData) override;
    void openSkinDataPref(QObject* sender) override;

    Drawer* drawer() const { return m_drawer; }
    ButtonMatrix* buttonMatrix() const { return m_matrix; }

    // The skin's dictionary in the dock's data, and one value of it. Storing a different value
    // marks the dock edited.
    QVariantMap skinPrefs() const;
    QVariant preference(const QString& key) const;
    Q_INVOKABLE void setPreference(const QString& key, const QVariant& value);

    // One opaque button per tab, titled with its label; the rest transparent. The button of the
    // previously selected tab stays selected.
    void loadButtonMatrix();
    static TabViewItem* tabItemOf(const ButtonCell* cell);
    ButtonCell* cellOfItem(const TabViewItem* item) const;
    ButtonCell* selectedButton() const { return m_selectedCell; }
    TabViewItem* selectedButtonItem() const { return tabItemOf(m_selectedCell); }
    void setSelectedButton(ButtonCell* cell);
    int opaqueCellCount() const;

    // Only the floating and the normal levels; others are ignored.
    void setWindowLevel(WindowLevel level);
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool open) { m_panelOpen = open; }

    // A colour, or a pattern tiled over its colour.
    void setButtonMatrixBackground(const PatternColor& background);
    PatternColor buttonMatrixBackground() const { return m_background; }

    // The tab's template button size (for no particular skin) and the window-wide spacing.
    QSizeF buttonSizeFor(const KavelViewDataPtr& tab) const;
    QSizeF windowSpacing() const { return m_windowData->getSpacing(); }
    // Rebuilds the tab's view at the tab view's content size when it is marked for a rebuild.
    void rebuildViewIfMarked(TabViewItem* item);
    // Rebuilds the tab's view for the drawer's present size (after the drawer was resized).
    void rebuildViewForDrawer(TabViewItem* item);
    Q_INVOKABLE void closeDrawer();
    // A click on the button of the tab with that label.
    Q_INVOKABLE void toggleTab(const QString& label);
    // The background a stored "background" stands for: a colour or a pattern colour; white for
    // anything else.
    static PatternColor backgroundFromPreference(const QVariant& value);
    // How a background is stored: a plain colour as a colour, a pattern as a pattern colour.
    static QVariant backgroundPreference(const PatternColor& background);

protected:
    // Before a sheet comes up: the skin sheet (closingDrawer) also shuts the drawer.
    virtual void sheetWillOpen(bool closingDrawer) = 0;

    // The application went to the background.
    virtual void applicationResignedActive() {}
    // The matrix's cells run along a row (mini-dock) or down a column (drawer).
    virtual bool tabsInRows() const = 0;
    // A click on an opaque tab button.
    virtual void toggleDrawer(ButtonCell* cell) = 0;
    // From the event loop, after the drawer opened / closed.
    // The tab buttons were made again (their number may have changed).
    virtual void buttonMatrixDidLoad() {}
    virtual void drawerDidOpen() {}
    virtual void drawerDidClose();
    // The widget that shows the background colour behind the buttons.
    virtual QWidget* matrixBackgroundView() const = 0;

    void setButtonMatrix(ButtonMatrix* matrix);
    void setDrawer(Drawer* drawer);
    // The drawer on the window's edge, holding the tab view: the window's buttons are the tabs,
    // so the drawer shows only the tab's view.
    void makeDrawer(QWidget* window, Drawer::Edge edge);
    // The application's menus behind a "≡" button: the window has no room for a bar of its own.
    QToolButton* makeMenuButton(QWidget* parent) const;
    // The info target: its button opens the skin sheet; a tab or an item dropped on it, its own.
    KavelInfoButtonView* makeInfoButtonView(QWidget* parent, const QString& text);
    void didCreateTab(TabViewItem*) override {}
    void refreshTab(TabViewItem* item) override;
    void unhighlightAll();

private:
    QPointer<Drawer> m_drawer;
    QPointer<ButtonMatrix> m_matrix;
    ButtonCell* m_selectedCell = nullptr;
    PatternColor m_background = QColor(Qt::white);
    bool m_panelOpen = false;
};
