#pragma once

#include "LoadedDockling.h"
#include "ServerPlacement.h"
#include "TileView.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

// The stand-in Dock's window: an always-on-top strip along one screen edge with one tile per
// dockling. It loads the bundles, tells the tile registry where the strip and its tiles are,
// drives each dockling through its entry points, and builds the tile menus from their menu
// descriptions.
class DockHost : public QWidget
{
    Q_OBJECT
public:
    explicit DockHost(int32_t orientation = 2, QWidget* parent = nullptr);
    ~DockHost() override;

    // The "*.dockling" folders in a folder, sorted by name.
    static QStringList docklingsIn(const QString& folder);

    // Loads a bundle and gives it a tile; false, with the reason, when it cannot be loaded.
    bool addDockling(const QString& bundlePath, QString* error = nullptr);
    // Gives a bundle a tile and leaves loading its shared object to the start; false, with the
    // reason, when the folder is no dockling bundle or names no executable.
    bool addBundle(const QString& bundlePath, QString* error = nullptr);
    // Places the strip, loads the docklings added as bundles and calls DocklingInit of every
    // dockling not started yet. A dockling that does not load or whose init fails is unloaded and
    // loses its tile; its failure is reported in errors. Returns how many docklings run.
    int start(QStringList* errors = nullptr);
    // The same start, one dockling at a time in the strip's order, once the strip has painted
    // (or a second has passed without a paint): the strip shows before the docklings' libraries
    // load. Reports each failure with docklingFailed and the end with started. A dockling's menu
    // or toggle asked for earlier starts the docklings up to it at once.
    void startAfterFirstPaint();
    // DocklingTerminate of every dockling, and only then unloads them.
    void shutdown();

    int count() const { return int(m_docklings.size()); }
    LoadedDockling* docklingAt(int index) const;
    TileView* tileAt(int index) const;
    int32_t orientation() const { return m_orientation; }

    // The tile's menu, built anew from the dockling's description, followed by the host's Quit.
    std::unique_ptr<QMenu> menuFor(int index);
    // What choosing an action of that menu does: the dockling's command, or quitting.
    void choose(int index, QAction* action);
    void toggle(int index);

signals:
    void quitRequested();
    // After startAfterFirstPaint, right before the first dockling's library loads.
    void docklingsLoading();
    void docklingFailed(const QString& reason);
    // After startAfterFirstPaint, once every dockling has loaded or failed: how many run.
    void started(int running);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Slot
    {
        std::unique_ptr<LoadedDockling> dockling;
        TileView* tile = nullptr;
        bool started = false;
    };

    int indexOf(const TileView* tile) const;
    void addSlot(std::unique_ptr<LoadedDockling> dockling);
    // Loads and starts the dockling at index; false when it failed and lost its tile.
    bool startAt(int index, QString* error);
    // Starts the docklings not started yet up to the tile's own; false when the tile is gone.
    bool startThrough(const TileView* tile);
    int firstPending() const;
    void queueStart();
    void startNextPending();
    void announceLoading();
    void removeAt(int index);
    void layoutTiles();
    void place();
    void publishGeometry();
    void showMenu(TileView* tile, const QPoint& globalPos);

    int32_t m_orientation;
    std::vector<Slot> m_docklings;
    ServerPlacement* m_placement;
    QAction* m_quitAction = nullptr;
    bool m_startArmed = false;
    bool m_startQueued = false;
    bool m_painted = false;
    bool m_loadingAnnounced = false;
    bool m_inStart = false;
};
