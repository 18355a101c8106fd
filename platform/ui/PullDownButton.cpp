/*
 * Keeps the titles as the one source and rebuilds the whole menu from them after each change. A
 * triggered action goes through selectItem(), as a call from code does, so both store the index
 * and emit activated().
 */
#include "PullDownButton.h"

#include <QMenu>

PullDownButton::PullDownButton(QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this))
{
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void PullDownButton::removeAllItems()
{
    m_titles.clear();
    rebuildMenu();
}

void PullDownButton::insertItem(const QString& title, int index)
{
    // Clamped: with 3 titles, -1 inserts first and 9 inserts last.
    m_titles.insert(qBound(0, index, int(m_titles.size())), title);
    rebuildMenu();
}

void PullDownButton::setItemTitles(const QStringList& titles)
{
    m_titles = titles;
    rebuildMenu();
}

void PullDownButton::selectItem(int index)
{
    if (index < 1 || index >= m_titles.size())
        return;
    m_selected = index;
    emit activated(index);
}

void PullDownButton::rebuildMenu()
{
    // Deletes the old actions too, and with them the connections that captured old indexes.
    m_menu->clear();
    setText(m_titles.value(0));
    for (int i = 1; i < m_titles.size(); ++i) {
        QAction* action = m_menu->addAction(m_titles.at(i));
        connect(action, &QAction::triggered, this, [this, i] { selectItem(i); });
    }
}
