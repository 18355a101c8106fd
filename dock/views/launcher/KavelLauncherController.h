#pragma once

#include "KavelItemData.h"
#include "KavelViewData.h"
#include "ButtonMatrix.h"
#include "KavelLauncherMatrix.h"
#include "ViewController.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

class DragPasteboard;
class KLButtonManager;
class KLButtonTemplate;
class KavelLauncherCell;

// Flinger's view controller: shows a tab's items as a vertically scrolling grid of buttons
// dressed by the skin's button templates, opens or launches an item on a click (offering to
// locate or delete a missing one), and adds files and links to the tab without duplicates.
// Its item list is the tab data's own list. Every change ends in KavelNotifications::NeedToSave
// about the skin's window.
class KavelLauncherController final : public QObject, public ViewController
{
    Q_OBJECT
    Q_INTERFACES(ViewController)
public:
    KavelLauncherController();
    ~KavelLauncherController() override;

    // ViewController
    QObject* initWithData(const KavelViewDataPtr& tabData, QObject* skinController) override;
    KavelViewDataPtr getData() override { return m_tab; }
    void deleteItem(const KavelItemDataPtr& item) override;
    void reorderDataObjects(const KavelItemDataPtr& moved, const KavelItemDataPtr& target) override;
    bool addDroppedItem(QDropEvent* event) override;
    void updateItemData(const KavelItemDataPtr& item) override;
    QWidget* getView(const QRect& frame) override;
    QSizeF getPreferredViewSize(const QSizeF& size) override;
    QSizeF getResizeAmount() override { return m_adjustment; }
    QSizeF getPreferredResizeIncrement() override;
    bool canSetBackground() override { return true; }
    void setBackground(const QColor& color) override;
    void setBackgroundBrush(const QBrush& brush) override;
    bool addEmailLink(const QString& link, const QString& display, const std::optional<QString>& note, bool isAGroup,
                      bool useIndicators) override;
    bool addWebLink(const QString& link, const QString& display, bool useIndicators) override;
    void setWindowController(QObject* skinController) override;

    // What the matrix and the drop handling use.
    Q_INVOKABLE void addFileButtons(const QStringList& paths);
    // False when the tab has the item's link already (the refusal sheet is shown).
    bool addButton(const KavelItemDataPtr& item);
    // The item with that raw link follows its file, which was moved to the path.
    void itemMoved(const KavelItemDataPtr& item, const QString& path);
    // The sheet "Error!" with a message of KavelDock's strings on the skin's window.
    void showErrorSheet(const QString& message);
    Q_INVOKABLE void reloadMatrix();
    Q_INVOKABLE void needToSave();
    void processClicks(ButtonCell* cell);
    QObject* getWindowController() const { return m_skin; }
    // Both null until the tab is first shown or changed.
    ButtonMatrixScrollView* getFlingerView() const { return m_view; }
    KavelLauncherMatrix* matrix() const { return m_matrix; }

private:
    QList<KavelItemDataPtr>& list() { return m_tab->getItemData(); }
    KLButtonManager* buttonManager() const;
    QWidget* window() const;
    std::shared_ptr<KLButtonTemplate> tabTemplate() const;

    KavelLauncherCell* getNextOpenButton();
    void setButtonAppearance(KavelLauncherCell* cell, bool withFileIcon = true);
    // The file icons of the buttons dressed without them.
    void giveFileIcons();
    void updateLinks(KavelItemData& item) const;
    bool validateFileButton(const QString& rawLink) const;
    void saveLauncherData(const KavelItemDataPtr& item);
    void place(const KavelItemDataPtr& item, bool withFileIcon = true);
    void resizeMarginView();
    void ensureView();
    void makeMatrix(int rows, int columns, const QSize& size);
    void openLocateSheet(const KavelItemDataPtr& item);
    void didEndLocateSheet(int returnCode, const KavelItemDataPtr& item);
    void launch(const KavelItemData& item);

    KavelViewDataPtr m_tab;
    QPointer<QObject> m_skin;
    QPointer<KavelLauncherMatrix> m_matrix;
    QPointer<ButtonMatrixScrollView> m_view;
    QPointer<QWidget> m_margin;
    QSizeF m_spacing;
    QSizeF m_buttonSize;
    QSizeF m_adjustment;
};
