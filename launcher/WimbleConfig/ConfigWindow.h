#pragma once

#include "FileStamp.h"
#include "ItemOutlineModel.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QPushButton;
class QTreeView;

// Wimble Config's window: the outline of the launcher's items with the buttons Add, Delete,
// New Group, New Workset and Apply, and the menu entries for the same and for the tile image and
// the settings submenu. Edits change the collection at once; Apply, closing the window and
// quitting write the item file. The item file is the window's as it was read: changed on disk by
// someone else, it is read again while nothing here is unsaved, and otherwise the user is asked
// before it is written over.
class ConfigWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The buttons' tags, as userClickedButton: dispatches them.
    enum ButtonTag { AddTag = 0, DeleteTag = 1, NewGroupTag = 2, ApplyTag = 3, NewWorksetTag = 4 };

    explicit ConfigWindow(ItemCollection& collection, QWidget* parent = nullptr);

    QTreeView* outline() const { return m_outline; }
    ItemOutlineModel* model() const { return m_model; }
    QPushButton* button(ButtonTag tag) const;
    QAction* dockImageAction() const { return m_dockImage; }
    QAction* preferenceMenuAction() const { return m_preferenceMenu; }

    void userClickedButton(int tag);
    void addItem();
    void addFolder();
    void deleteItem();
    void newGroup();
    void newWorkset();
    // Writes the items when they changed; a failure is shown. True when nothing is left unsaved.
    bool saveContents();
    // Writes the items when they changed, asking first (once per change) when another program
    // changed the file; KeptTheirs when the person chose to keep that change.
    enum class SaveOutcome { Saved, KeptTheirs, Failed };
    SaveOutcome writeItems(QString* error);
    void setDockIcon();
    void togglePreferenceItem();
    // Brings the two toggling titles up to date.
    void validateMenus();
    // Reads the item file again when someone else changed it and nothing here is unsaved; true
    // when it did.
    bool reloadIfChangedOnDisk();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();
    void updateApply();

    ItemCollection& m_collection;
    ItemOutlineModel* m_model;
    QTreeView* m_outline;
    QPushButton* m_buttons[5] = {};
    QAction* m_dockImage = nullptr;
    QAction* m_preferenceMenu = nullptr;
    // The item file as this window last read or wrote it, and the change the user chose not to
    // write over (asked once per change).
    FileStamp m_known;
    std::optional<FileStamp> m_keptTheirs;
};
