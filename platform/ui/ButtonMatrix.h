#pragma once

#include "ArchivedSound.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ButtonMatrix;
class QPainter;

// One button of a ButtonMatrix. A transparent cell is a free place: it draws nothing and takes no
// clicks. An opaque cell draws its image and title with its looks and plays its sound when
// clicked. Numbers follow the old platform's cell numbering, which the dock's templates store:
//   gradient 0 none, 1 concave weak, 2 concave strong, 3 convex weak, 4 convex strong
//   bezel 1 rounded, 2 regular square, 3 thick square, 4 thicker square
//   image position 0 none, 1 image only, 2 left of the title, 3 right, 4 below, 5 above, 6 overlaps
class ButtonCell
{
public:
    enum ImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4, ImageAbove = 5,
                         ImageOverlaps = 6 };

    ButtonCell() = default;
    virtual ~ButtonCell();
    ButtonCell(const ButtonCell&) = delete;
    ButtonCell& operator=(const ButtonCell&) = delete;

    ButtonMatrix* matrix() const { return m_matrix; }

    bool isTransparent() const { return m_transparent; }
    virtual void setTransparent(bool transparent);
    QString title() const { return m_title; }
    virtual void setTitle(const QString& title);
    QImage image() const { return m_image; }
    virtual void setImage(const QImage& image);
    std::optional<QFont> font() const { return m_font; }
    virtual void setFont(const std::optional<QFont>& font);
    ArchivedSound sound() const { return m_sound; }
    virtual void setSound(const ArchivedSound& sound);
    int imagePosition() const { return m_imagePosition; }
    virtual void setImagePosition(int position);
    Qt::Alignment titleAlignment() const { return m_alignment; }
    void setTitleAlignment(Qt::Alignment alignment);
    bool isBordered() const { return m_bordered; }
    virtual void setBordered(bool bordered);
    int bezelStyle() const { return m_bezel; }
    virtual void setBezelStyle(int bezel);
    int gradientType() const { return m_gradient; }
    virtual void setGradientType(int gradient);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text) { m_toolTip = text; }
    QVariant representedObject() const { return m_represented; }
    void setRepresentedObject(const QVariant& object) { m_represented = object; }

    // Draws the cell into its frame; a transparent cell draws nothing.
    virtual void draw(QPainter& painter, const QRect& frame, const QWidget* view) const;

    // The lines a title is drawn as in a width: the whole title when it fits; else, with room
    // for two lines, broken after a space or a link separator with the rest cut at its end;
    // else the title cut at its end with "…". A cut falls after the last whole word that fits
    // (unless that leaves less than half the room used).
    static QStringList titleLines(const QString& title, const QFontMetrics& metrics, int width, int maxLines);
    // The lines this cell shows in a frame.
    QStringList shownTitle(const QRect& frame, const QWidget* view) const;
    // Whether the title shows cut in a frame (its tooltip then gives it whole).
    bool isTitleCut(const QRect& frame, const QWidget* view) const;

    // Where the image and the title go inside a frame, by the image position.
    void layout(const QRect& frame, const QSize& imageSize, const QFontMetrics& metrics, QRect* imageRect,
                QRect* titleRect) const;

protected:
    void changed();

private:
    friend class ButtonMatrix;

    ButtonMatrix* m_matrix = nullptr;
    bool m_transparent = true;
    QString m_title;
    QImage m_image;
    std::optional<QFont> m_font;
    ArchivedSound m_sound;
    int m_imagePosition = NoImage;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    bool m_bordered = false;
    int m_bezel = 1;
    int m_gradient = 0;
    bool m_highlighted = false;
    QString m_toolTip;
    QVariant m_represented;
};

// A grid of button cells of one size with fixed spacing between them, filled row by row. Cells
// come from the cell factory (transparent, free cells by default); rows are added on demand.
// A press on an opaque cell selects and highlights it; a release over it clicks it: its sound
// plays (SoundService) and cellClicked is emitted. Presses on free cells and on the spacing do
// nothing. With keyboard focus (a focus policy the owner sets; none by default) one opaque cell
// shows a focus frame once keys are used: the arrows, Home and End move it, Return, Enter and
// Space click it. Main thread only.
class ButtonMatrix : public QWidget
{
    Q_OBJECT
public:
    using CellFactory = std::function<std::unique_ptr<ButtonCell>()>;

    explicit ButtonMatrix(QWidget* parent = nullptr);
    ~ButtonMatrix() override;

    // New cells are made by the factory (the old platform's prototype cell).
    void setCellFactory(CellFactory factory);

    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return m_columns; }
    // Every cell is replaced by a fresh one, in a grid of that shape.
    void renewRows(int rows, int columns);
    void addRow();
    void removeRow(int row);

    ButtonCell* cellAt(int row, int column) const;
    // Row by row, left to right.
    QList<ButtonCell*> cells() const;
    // False when the cell is not in the matrix.
    bool getRowColumn(const ButtonCell* cell, int* row, int* column) const;
    // The cell under a point of the widget and its place; nullptr over the spacing or outside.
    ButtonCell* cellAtPoint(const QPoint& point, int* row = nullptr, int* column = nullptr) const;
    QRect cellFrame(int row, int column) const;

    QSizeF cellSize() const { return m_cellSize; }
    void setCellSize(const QSizeF& size);
    QSizeF intercellSpacing() const { return m_spacing; }
    void setIntercellSpacing(const QSizeF& spacing);
    // The widget takes the size its rows and columns need.
    void sizeToCells();
    QSize cellsSize() const;

    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    ButtonCell* selectedCell() const { return m_selected; }
    void selectCell(ButtonCell* cell);
    // What a click does: highlight briefly, play the cell's sound, emit cellClicked.
    void performClick(ButtonCell* cell);

    // The opaque cell the keyboard acts on: the one last focused or clicked, else the last opaque
    // cell before it (its item may have gone), else the first; nullptr when all are free.
    ButtonCell* focusedCell() const;
    // Ignored for a transparent cell or one of another matrix.
    void setFocusedCell(ButtonCell* cell);

    // Redraws one cell.
    void updateCell(const ButtonCell* cell);

    QSize sizeHint() const override;

signals:
    void cellClicked(ButtonCell* cell);
    // The keys moved the focus to a cell: owners that scroll the matrix their own way show it.
    void focusMoved(ButtonCell* cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

    std::unique_ptr<ButtonCell> makeCell() const;
    // What Return, Enter or Space does to the focused cell: a click, where a mouse click does more.
    virtual void keyClicked(ButtonCell* cell) { performClick(cell); }

private:
    int focusedIndex() const;
    // The opaque cell an arrow, Home or End leads to from the focused one; -1 when none.
    int focusTarget(int key) const;
    void moveFocusTo(int index);
    // Scrolls an enclosing scroll area to show the cell.
    void ensureCellVisible(int index);
    void clearKeyPress();

    std::vector<std::unique_ptr<ButtonCell>> m_cells; // row by row
    int m_rows = 0;
    int m_columns = 0;
    QSizeF m_cellSize = QSizeF(80, 60);
    QSizeF m_spacing = QSizeF(5, 5);
    bool m_drawsBackground = true;
    QColor m_background;
    ButtonCell* m_selected = nullptr;
    ButtonCell* m_pressed = nullptr;
    // Held down by Space; it clicks when the key comes up.
    ButtonCell* m_keyPressed = nullptr;
    int m_focusIndex = -1;
    // The frame shows once the keyboard is in use, not for a focus the window gave on activation.
    bool m_showFocus = false;
    CellFactory m_factory;
};

// A view that scrolls its document view vertically only, with the vertical scroll bar always
// shown, over a background colour of its own. It takes no keyboard focus itself.
class ButtonMatrixScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ButtonMatrixScrollView(QWidget* parent = nullptr);

    // The scroll view takes the document view; an earlier one is deleted.
    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return widget(); }
    // The visible part of the document, in the scroll view's coordinates.
    QRect contentViewFrame() const;

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    // A background that may be a tiled picture; a plain colour replaces it.
    QBrush backgroundBrush() const { return m_backgroundBrush; }
    void setBackgroundBrush(const QBrush& brush);
    void setDrawsBackground(bool draws);
    void scrollToTop();

private:
    QColor m_background;
    QBrush m_backgroundBrush;
    bool m_drawsBackground = true;
};
