/*
 * Shows the launcher's items in an editable outline and writes them back on Apply or when the
 * window closes. Buttons and most menu entries meet in userClickedButton, which changes the
 * collection, rebuilds the outline and then sets Apply by whether there are unsaved edits. Two
 * file stamps guard against another program's writes: m_known is the file as last read or written
 * here, m_keptTheirs a foreign version the person chose not to replace. A foreign change is loaded
 * at once while there are no edits; otherwise it waits for writeItems to settle it.
 */
#include "ConfigWindow.h"

#include "ConfigPanels.h"
#include "WimbleConstants.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Wimble;

namespace {

const QString kSetDockImage = QStringLiteral("Set Dock Image...");
const QString kRemoveDockImage = QStringLiteral("Remove Dock Image");
const QString kShowPreferenceMenu = QStringLiteral("Show Preference Menu");
const QString kHidePreferenceMenu = QStringLiteral("Hide Preference Menu");

// The type column's pop-up: Application or Document, committed as soon as one is chosen.
class TypeDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The parent owns the combo box. The choice is sent on through commitData, a non-const signal,
    // which is why this const method casts itself.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems({LP_APPLICATION_TYPE, LP_DOCUMENT_TYPE});
        // The choice counts at once; the pop-up closes when the outline takes the focus back.
        connect(combo, &QComboBox::activated, this,
                [this, combo] { emit const_cast<TypeDelegate*>(this)->commitData(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Selects the entry with the item's current type; a text that matches neither entry leaves
        // the first one selected.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

ConfigWindow::ConfigWindow(ItemCollection& collection, QWidget* parent)
    : QMainWindow(parent), m_collection(collection)
{
    setWindowTitle(QStringLiteral("Wimble Config"));
    // The window decides itself when to read the file again, in reloadIfChangedOnDisk, which holds
    // off while there are unsaved edits.
    m_collection.setAutoReloads(false);
    m_model = new ItemOutlineModel(m_collection, this);
    connect(m_model, &ItemOutlineModel::edited, this, &ConfigWindow::updateApply);

    m_outline = new QTreeView;
    m_outline->setModel(m_model);
    // The view does not take ownership of a delegate, so the outline is made its parent.
    m_outline->setItemDelegateForColumn(ItemOutlineModel::TypeColumn, new TypeDelegate(m_outline));
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outline->setDragDropMode(QAbstractItemView::DragDrop);
    m_outline->setDefaultDropAction(Qt::MoveAction);
    m_outline->setDragEnabled(true);
    m_outline->setAcceptDrops(true);
    m_outline->setDropIndicatorShown(true);
    m_outline->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
    m_outline->header()->setStretchLastSection(true);
    m_outline->setColumnWidth(ItemOutlineModel::NameColumn, 240);
    m_outline->setColumnWidth(ItemOutlineModel::TypeColumn, 120);

    struct ButtonSpec
    {
        ButtonTag tag;
        QString title;
    };
    const ButtonSpec specs[] = {{AddTag, tr("Add...")},      {DeleteTag, tr("Delete")},
                                {NewGroupTag, tr("New Group")}, {NewWorksetTag, tr("New Workset")},
                                {ApplyTag, tr("Apply")}};
    auto* buttons = new QHBoxLayout;
    for (const ButtonSpec& spec : specs) {
        auto* button = new QPushButton(spec.title);
        button->setProperty("tag", int(spec.tag));
        // The tag is captured by value, since spec is gone when the constructor returns. The same
        // tag is the button's index in m_buttons.
        connect(button, &QPushButton::clicked, this, [this, tag = spec.tag] { userClickedButton(tag); });
        m_buttons[spec.tag] = button;
        if (spec.tag == ApplyTag)
            buttons->addStretch();
        buttons->addWidget(button);
    }
    button(ApplyTag)->setDefault(true);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_outline);
    layout->addLayout(buttons);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Add Items..."), QKeySequence::Open, this, [this] { userClickedButton(AddTag); });
    // Adding a folder has no button tag, so this entry updates Apply itself.
    file->addAction(tr("Add Folder..."), this, [this] { addFolder(); updateApply(); });
    file->addAction(tr("New Group"), QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { userClickedButton(NewGroupTag); });
    file->addAction(tr("New Workset"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
                    [this] { userClickedButton(NewWorksetTag); });
    QAction* remove = file->addAction(tr("Delete"), this, [this] { userClickedButton(DeleteTag); });
    remove->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    // The keys work while the outline or a widget inside it has the focus; adding the action to
    // the outline ties them to it.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_outline->addAction(remove);
    file->addSeparator();
    file->addAction(tr("Apply"), QKeySequence::Save, this, [this] { userClickedButton(ApplyTag); });
    file->addSeparator();
    file->addAction(tr("Close"), QKeySequence::Close, this, &QWidget::close);
    // Closing the windows, rather than quitting outright, sends this one through closeEvent, where
    // unsaved edits are written first.
    file->addAction(tr("Quit"), QKeySequence::Quit, qApp, &QApplication::closeAllWindows);

    QMenu* launcher = menuBar()->addMenu(tr("&Launcher"));
    m_dockImage = launcher->addAction(kSetDockImage, this, [this] { setDockIcon(); });
    m_preferenceMenu = launcher->addAction(kShowPreferenceMenu, this, [this] { togglePreferenceItem(); });
    connect(launcher, &QMenu::aboutToShow, this, &ConfigWindow::validateMenus);
    validateMenus();

    resize(640, 440);
    // Needs the Apply button, so it comes after the buttons are made.
    updateApply();

    m_known = FileStamp::of(ItemCollection::dataPath());
    // The folder is watched: a save elsewhere replaces the file, which a watch on it would lose.
    auto* watcher = new QFileSystemWatcher(this);
    watcher->addPath(ItemCollection::folderPath());
    // The signal comes for any change in the folder, this window's own save included; comparing
    // stamps sorts out those that matter.
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reloadIfChangedOnDisk(); });
}

bool ConfigWindow::reloadIfChangedOnDisk()
{
    const FileStamp now = FileStamp::of(ItemCollection::dataPath());
    // A missing file does not empty the outline, and unsaved edits are not overwritten. With edits
    // pending m_known stays as it was, so writeItems still sees that the file differs.
    if (!now.exists || now == m_known || m_collection.isDirty())
        return false;
    m_collection.loadWimbleItems();
    // This stamp was taken before the load. If the file changes again in between, the next check
    // finds a different stamp and loads once more.
    m_known = now;
    m_keptTheirs.reset();
    reload();
    updateApply();
    return true;
}

void ConfigWindow::changeEvent(QEvent* event)
{
    // The event comes both when the window gains and when it loses activation; the file is checked
    // on gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        reloadIfChangedOnDisk();
    QMainWindow::changeEvent(event);
}

QPushButton* ConfigWindow::button(ButtonTag tag) const
{
    return m_buttons[tag];
}

void ConfigWindow::userClickedButton(int tag)
{
    switch (tag) {
    case AddTag: addItem(); break;
    case DeleteTag: deleteItem(); break;
    case NewGroupTag: newGroup(); break;
    case ApplyTag:
        // Asked for: a change the user chose to keep is asked about again.
        m_keptTheirs.reset();
        saveContents();
        break;
    case NewWorksetTag: newWorkset(); break;
    default: return;
    }
    updateApply();
}

void ConfigWindow::updateApply()
{
    button(ApplyTag)->setEnabled(m_collection.isDirty());
}

void ConfigWindow::reload()
{
    // Keep the open groups open across the rebuild.
    QSet<const WimbleItem*> open;
    // Goes down into expanded rows only, so a group left open inside a closed one is not
    // remembered. Items are noted by address, because the model's indexes do not outlast its
    // reload.
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            if (m_outline->isExpanded(index)) {
                open.insert(m_model->itemAt(index));
                collect(index);
            }
        }
    };
    collect({});
    m_model->reload();
    // Expands a row before looking at its children, following the same path down as the collecting
    // pass.
    std::function<void(const QModelIndex&)> reopen = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            if (open.contains(m_model->itemAt(index))) {
                m_outline->expand(index);
                reopen(index);
            }
        }
    };
    reopen({});
}

void ConfigWindow::addItem()
{
    const std::optional<QStringList> paths = ConfigPanels::shared().chooseItems(this);
    if (!paths)
        return;
    // A false result can still leave some of the paths added, so the outline is rebuilt after the
    // alert as well.
    if (!m_collection.addItemPaths(*paths))
        ConfigPanels::shared().alert(this, tr("Some items were not added."),
                                     tr("Their file names hold characters the launcher cannot keep."));
    reload();
}

void ConfigWindow::addFolder()
{
    const std::optional<QString> path = ConfigPanels::shared().chooseFolder(this);
    if (!path)
        return;
    m_collection.addItemPaths({*path});
    reload();
}

void ConfigWindow::deleteItem()
{
    // The items are gathered before any is removed, since the indexes come from the current
    // outline. Holding shared pointers keeps an item alive when its group is selected too and goes
    // first.
    QList<WimbleItem::Ptr> doomed;
    for (const QModelIndex& index : m_outline->selectionModel()->selectedRows(0)) {
        if (WimbleItem::Ptr item = m_model->sharedItemAt(index))
            doomed.append(item);
    }
    for (const WimbleItem::Ptr& item : std::as_const(doomed))
        item->removeFromParentGroup();
    m_outline->selectionModel()->clear();
    reload();
}

void ConfigWindow::newGroup()
{
    m_collection.addNewGroupNamed(QStringLiteral("Untitled Group"));
    reload();
}

void ConfigWindow::newWorkset()
{
    m_collection.addNewWorksetNamed(QStringLiteral("Untitled Workset"));
    reload();
}

// Say the file was read as version A and another program has since written B. The first try asks;
// if the person keeps B, it is remembered, and closing the window then returns KeptTheirs without
// asking again. Apply forgets that answer first and so asks anew, as does a later version C, which
// no longer matches B.
ConfigWindow::SaveOutcome ConfigWindow::writeItems(QString* error)
{
    // Without edits nothing is written, so closing an unchanged window leaves another program's
    // file alone.
    if (!m_collection.isDirty())
        return SaveOutcome::Saved;
    const FileStamp now = FileStamp::of(ItemCollection::dataPath());
    if (now.exists && now != m_known) {
        if (m_keptTheirs == now)
            return SaveOutcome::KeptTheirs;
        if (!ConfigPanels::shared().confirm(
                this, tr("The launcher items were changed by another program."),
                tr("Replace them with the items shown here? Their changes will be lost."), tr("Replace"))) {
            m_keptTheirs = now;
            return SaveOutcome::KeptTheirs;
        }
    }
    if (!m_collection.save(error))
        return SaveOutcome::Failed;
    // Stamped again after the save, so that the window's own write is not taken for another
    // program's change.
    m_known = FileStamp::of(ItemCollection::dataPath());
    m_keptTheirs.reset();
    return SaveOutcome::Saved;
}

bool ConfigWindow::saveContents()
{
    QString error;
    switch (writeItems(&error)) {
    case SaveOutcome::Saved: return true;
    // No alert here: keeping the other version was the person's own choice, and the edits stay
    // unsaved in the window.
    case SaveOutcome::KeptTheirs: return false;
    case SaveOutcome::Failed: break;
    }
    ConfigPanels::shared().alert(this, tr("The launcher items could not be saved."), error);
    return false;
}

void ConfigWindow::setDockIcon()
{
    m_collection.prefsChanged();
    QString error;
    bool written = true;
    // One menu entry does both jobs: without an image it asks for one, and with an image it clears
    // it. Cancelling the choice writes nothing.
    if (!m_collection.imagePath()) {
        const std::optional<QString> path = ConfigPanels::shared().chooseImage(this);
        if (!path)
            return;
        written = m_collection.setWimbleImagePath(*path, &error);
    } else {
        written = m_collection.setWimbleImagePath(std::nullopt, &error);
    }
    if (!written)
        ConfigPanels::shared().alert(this, tr("The launcher preferences could not be saved."), error);
    validateMenus();
}

void ConfigWindow::togglePreferenceItem()
{
    // The new value is the opposite of the current one, so the preferences are brought up to date
    // before it is read.
    m_collection.prefsChanged();
    QString error;
    if (!m_collection.setWimbleShowsPreferences(!m_collection.showsPreferences(), &error))
        ConfigPanels::shared().alert(this, tr("The launcher preferences could not be saved."), error);
    // Runs after a failed write too, so the menu texts follow what the collection holds.
    validateMenus();
}

void ConfigWindow::validateMenus()
{
    // The preference file is written whole at each toggle: what another program wrote is read first.
    m_collection.prefsChanged();
    m_dockImage->setText(m_collection.imagePath() ? kRemoveDockImage : kSetDockImage);
    m_preferenceMenu->setText(m_collection.showsPreferences() ? kHidePreferenceMenu : kShowPreferenceMenu);
}

// Calls writeItems rather than saveContents, so a failed save brings one question instead of an
// alert followed by a question. The question is put on failure alone; saved edits, or another
// program's version that was kept, let the window close directly.
void ConfigWindow::closeEvent(QCloseEvent* event)
{
    QString error;
    // Edits the person chose not to write over another program's change with go with the window.
    if (writeItems(&error) != SaveOutcome::Failed
        || ConfigPanels::shared().closeWithoutSaving(this, tr("The launcher items could not be saved."), error)) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Still open with the edits; Apply tries again.
    event->ignore();
    updateApply();
}
