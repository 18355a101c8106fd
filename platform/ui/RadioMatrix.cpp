/*
 * Lays out radio buttons in a column or row and leaves the selection to an exclusive button group,
 * whose ids are the tags. Cells must be added before they can be selected by tag.
 */
#include "RadioMatrix.h"

#include <QBoxLayout>
#include <QRadioButton>

RadioMatrix::RadioMatrix(Direction direction, QWidget* parent)
    : QWidget(parent), m_group(this), m_direction(direction)
{
    auto* layout = direction == Direction::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                                    : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(direction == Direction::Vertical ? 0 : 6);
    m_group.setExclusive(true);
    // idClicked comes from clicks, not from setChecked(), so selecting in code stays silent.
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int) { emit changed(); });
}

QRadioButton* RadioMatrix::addCell(const QString& title, int tag)
{
    auto* cell = new QRadioButton(title, this);
    // The group replaces a tag of -1 with an id of its own, so -1 can stand for no selection.
    m_group.addButton(cell, tag);
    layout()->addWidget(cell);
    return cell;
}

QRadioButton* RadioMatrix::cellWithTag(int tag) const
{
    return qobject_cast<QRadioButton*>(m_group.button(tag));
}

int RadioMatrix::selectedTag() const
{
    return m_group.checkedId();
}

void RadioMatrix::selectCellWithTag(int tag)
{
    if (auto* cell = m_group.button(tag)) {
        // The exclusive group unchecks the previous cell by itself.
        cell->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last cell.
    m_group.setExclusive(false);
    for (auto* cell : m_group.buttons())
        cell->setChecked(false);
    m_group.setExclusive(true);
}
