#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <array>

class QFrame;
class QWidget;

// A panel that slides out of one edge of a window: a frameless tool window that stays against
// that edge while the window moves, resizes, hides and shows. Along the edge it spans the window
// less a leading offset (from the window's top, or its left for the top and bottom edges) and a
// trailing offset; across the edge it is as deep as its content asks. It opens on its preferred
// edge, or on the opposite one when only that one fits on the screen. The drawers of one window
// never cover each other: one that opens takes an edge none of them holds where it fits, and else
// lies beyond those already open on its edge, which close up when an inner one shuts.
class Drawer : public QObject {
    Q_OBJECT
public:
    enum class Edge { Left, Right, Top, Bottom };

    // The drawer belongs to the window and is closed at first. The depth is the content's extent
    // across the edge.
    Drawer(QWidget* parentWindow, Edge preferredEdge, int depth = 240);
    ~Drawer() override;

    QWidget* parentWindow() const { return m_parentWindow; }
    // The drawer's own window, and the empty view inside it that the owner fills.
    QWidget* drawerWindow() const;
    QWidget* contentView() const { return m_content; }

    Edge preferredEdge() const { return m_preferredEdge; }
    void setPreferredEdge(Edge edge);
    // The edge the drawer is open on, or would open on now.
    Edge edge() const;

    // The content's size; only its extent across the edge counts, the window decides the rest.
    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize& size);
    int leadingOffset() const { return m_leading; }
    int trailingOffset() const { return m_trailing; }
    void setLeadingOffset(int offset);
    void setTrailingOffset(int offset);

    bool isOpen() const { return m_open; }

    // The drawer's frame beside a window's frame, on one edge: depth across the edge (the whole
    // drawer window's), the window's extent less the offsets along it, pushed outwards past the
    // drawers that lie between it and the window.
    static QRect placement(const QRect& parentFrame, Edge edge, int depth, int leading = 0, int trailing = 0,
                           int outward = 0);
    // How deep the window's other open drawers are on each edge, indexed by Edge.
    using EdgeDepths = std::array<int, 4>;
    // The edge a drawer of that depth opens on within the screen's free area, beside the other
    // drawers already open: first an edge of its own that fits (the preferred one, then the
    // opposite), then one it shares that still fits, and with no room anywhere the one that leaves
    // the least of it off the screen.
    static Edge fittingEdge(const QRect& parentFrame, Edge preferred, int depth, const QRect& screen,
                            const EdgeDepths& taken = {});
    static Edge opposite(Edge edge);

public slots:
    void open();
    // Opens on that edge whether or not it fits.
    void openOnEdge(Edge edge);
    void close();
    void toggle();

signals:
    void openChanged(bool open);
    // Sent from the event loop once the drawer has opened or closed, never from inside open() or
    // close(), so a handler may open or close it again; a change undone before then sends none.
    void didOpen();
    void didClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOpen(bool open);
    void noticeLater(bool open);
    void place();
    void placeSiblings();
    QList<Drawer*> openSiblings() const;
    EdgeDepths takenDepths() const;
    int outwardOffset() const;
    Edge choiceOfEdge() const;
    void showIfOpen();
    int windowDepth() const;
    int border() const;
    QRect screenArea() const;

    QPointer<QWidget> m_parentWindow;
    Edge m_preferredEdge;
    Edge m_openEdge;
    bool m_edgeForced = false;
    QSize m_contentSize;
    int m_leading = 0;
    int m_trailing = 0;
    QPointer<QFrame> m_window;
    QWidget* m_content;
    bool m_open = false;
    // When it last opened: drawers opened earlier lie nearer the window.
    quint64 m_openedAt = 0;
};
