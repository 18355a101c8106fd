#pragma once

#include <QButtonGroup>
#include <QWidget>

class QRadioButton;

// A group of radio cells, each carrying a tag; the selection is read by tag.
class RadioMatrix : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Horizontal, Vertical };

    explicit RadioMatrix(Direction direction = Direction::Vertical, QWidget* parent = nullptr);

    QRadioButton* addCell(const QString& title, int tag);
    QRadioButton* cellWithTag(int tag) const;
    // The selected cell's tag; -1 when no cell is selected.
    int selectedTag() const;
    // Selects the cell with the tag without emitting changed(); an unknown tag clears the selection.
    void selectCellWithTag(int tag);

signals:
    // A person (or a test clicking a cell) changed the selection.
    void changed();

private:
    QButtonGroup m_group;
    Direction m_direction;
};
