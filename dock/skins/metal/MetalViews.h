#pragma once

#include "KavelDockDrag.h"
#include "KavelSkinWindow.h"
#include "MetalPlacement.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class MetalWindowController;
class QToolButton;

// The panel window: title-less, its background clear so that only the metal box and the edge
// tab show. Closing asks the document first (the close control goes through close()).
class MetalWindow final : public KavelSkinWindow
{
    Q_OBJECT
public:
    MetalWindow();

    void closeWindow();
    void hideWindow();

signals:
    void resizedAny();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Moves the panel by the pointer once it has moved more than 2 points; the move ends in the
// controller's updateWindowLocation. Also the base of the views that move the panel.
class MetalMover : public QWidget
{
    Q_OBJECT
public:
    MetalMover(MetalWindowController* controller, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Where the move takes the window (Qt's top-left position), from the pointer's movement.
    virtual QPoint movedPosition(const QPoint& position, const QPoint& movement) const;
    virtual void clicked() {}

    QPointer<MetalWindowController> m_controller;
    QPointF m_start;
    bool m_pressed = false;
    bool m_moved = false;
};

// The content box: the metal pattern under everything; dragging it moves the panel.
class MetalBox final : public MetalMover
{
    Q_OBJECT
public:
    MetalBox(MetalWindowController* controller, QWidget* parent);
    void setPattern(const QImage& pattern);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_pattern;
};

// The box around the tab buttons: it clips them to whole rows, moves the panel, and keeps a
// tab dragged over it from being deleted.
class MetalButtonMatrixBox final : public MetalMover
{
    Q_OBJECT
public:
    MetalButtonMatrixBox(MetalWindowController* controller, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    KavelDockDrag::PassingVerdict m_verdict;
};

// The window-buttons picture: lit while the pointer is over it; its close and minimise spots are
// buttons of their own.
class MetalButtonsImageView final : public QWidget
{
    Q_OBJECT
public:
    MetalButtonsImageView(const QImage& normal, const QImage& lit, QWidget* parent);
    QToolButton* closeButton() const { return m_close; }
    QToolButton* hideButton() const { return m_hide; }
    bool isLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_normalImage;
    QImage m_litImage;
    bool m_lit = false;
    QToolButton* m_close;
    QToolButton* m_hide;
};

// An edge tab: a click slides the panel open or shut, a drag moves it (along its edge while
// shut), and a drag of something droppable over a shut panel opens it.
class MetalTabImageView final : public MetalMover
{
    Q_OBJECT
public:
    MetalTabImageView(MetalWindowController* controller, const QImage& normal, const QImage& lit, bool showsAtLoad,
                      QWidget* parent);

    bool showsHighlight() const { return m_highlight; }
    bool useHighlight() const { return m_useHighlight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QPoint movedPosition(const QPoint& position, const QPoint& movement) const override;
    void clicked() override;

private:
    void showHighlight(bool lit);

    QImage m_normal;
    QImage m_lit;
    bool m_highlight = false;
    bool m_useHighlight = false;
    // Until the pointer first passes, only Ferrule's tab shows its picture in full.
    bool m_shown;
};

// The rubber-band outline a resize drag shows.
class MetalRubberBandWindow final : public QWidget
{
    Q_OBJECT
public:
    MetalRubberBandWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A resize corner: dragging it shows the outline of the panel grown by whole rows and columns
// of buttons; the panel takes it on release.
class MetalResizeImageView final : public QWidget
{
    Q_OBJECT
public:
    MetalResizeImageView(MetalWindowController* controller, const QImage& image, QWidget* parent);
    ~MetalResizeImageView() override;

    // The outline shown while dragging, nullptr when none.
    MetalRubberBandWindow* outline() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<MetalWindowController> m_controller;
    QImage m_image;
    QPointF m_start;
    bool m_pressed = false;
    bool m_dragged = false;
    QRectF m_kept; // bottom-left form
    QPointer<MetalRubberBandWindow> m_outline;
};
