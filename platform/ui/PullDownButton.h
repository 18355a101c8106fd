#pragma once

#include <QStringList>
#include <QToolButton>

class QMenu;

// A button that pulls down a menu. Item 0 is the title shown on the button; choosing item n
// (n >= 1) makes it the selected item and emits activated(n).
class PullDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit PullDownButton(QWidget* parent = nullptr);

    void removeAllItems();
    void insertItem(const QString& title, int index);
    // All the items at once, item 0 first: the menu is built once, not once per item.
    void setItemTitles(const QStringList& titles);
    QStringList itemTitles() const { return m_titles; }
    int numberOfItems() const { return int(m_titles.size()); }
    // The last chosen item; -1 before any choice.
    int indexOfSelectedItem() const { return m_selected; }
    // Chooses an item as a person would from the menu.
    void selectItem(int index);

signals:
    void activated(int index);

private:
    void rebuildMenu();

    QMenu* m_menu;
    QStringList m_titles;
    int m_selected = -1;
};
