/*
 * Builds a window's menus and wires them to the right target: shared actions come from the
 * controller, while close, save and revert actions are made anew for each window. The finished bar
 * is remembered in a property of the window, which makes a second install return the same bar. The
 * Window menu is rebuilt each time it opens, so it follows the open documents. At the end the
 * menus go either into the window's layout or behind its tool button.
 */
#include "KavelMenuBar.h"

#include "DocumentBase.h"
#include "KavelController.h"
#include "KavelDocument.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace {

// Key under which install() stores the bar and of() finds it again.
const char* const kBarProperty = "kavelMenuBar";

// The title is translated but the object name is not, so an action can be found by name in any
// language. An empty key sequence leaves the action without a shortcut.
QAction* documentAction(QMenu* menu, const QString& title, const QKeySequence& keys, const QString& name)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcut(keys);
    // Each window has its own: the keys act on the document of the window in front.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Starts from an empty menu on every call; clearing also deletes the old entries the menu owns,
// and their connections go with them.
void fillWindowMenu(KavelController& controller, QMenu* menu, QWidget* window)
{
    menu->clear();
    QAction* minimize = menu->addAction(QObject::tr("Minimize"));
    minimize->setObjectName(QStringLiteral("Minimize"));
    QObject::connect(minimize, &QAction::triggered, window, [window] { window->showMinimized(); });
    menu->addSeparator();
    for (KavelDocument* document : controller.documents()) {
        QAction* entry = menu->addAction(document->displayName());
        entry->setCheckable(true);
        const QList<DocumentWindowController*> controllers = document->windowControllers();
        QWidget* docWindow = controllers.isEmpty() ? nullptr : controllers.first()->window();
        // Marks the document shown in this very window. A document without a controller gives a
        // null window, which matches nothing. Clicking an entry toggles its mark, but the next
        // rebuild sets it right.
        entry->setChecked(docWindow == window);
        // The entry can outlive its document until the menu is next rebuilt, so the handler holds
        // a guarded pointer and does nothing once the document is gone.
        QPointer<KavelDocument> target(document);
        QObject::connect(entry, &QAction::triggered, menu, [target] {
            if (target)
                target->showWindows();
        });
    }
}

} // namespace

namespace KavelMenuBar {

QMenuBar* of(QWidget* window)
{
    return window ? window->property(kBarProperty).value<QMenuBar*>() : nullptr;
}

QMenuBar* install(KavelController& controller, QWidget* window, DocumentBase* document)
{
    if (!window)
        return nullptr;
    // The existing bar is returned untouched, so it stays tied to the document of the first call
    // and the one passed now is ignored.
    if (QMenuBar* existing = of(window))
        return existing;
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("KavelMenuBar"));
    window->setProperty(kBarProperty, QVariant::fromValue(bar));

    QMenu* app = bar->addMenu(QObject::tr("KavelDock"));
    app->setObjectName(QStringLiteral("KavelDockMenu"));
    app->addAction(controller.action(KavelController::Action::About));
    app->addSeparator();
    app->addAction(controller.action(KavelController::Action::Preferences));
    app->addAction(controller.action(KavelController::Action::AddLink));
    app->addSeparator();
    app->addAction(controller.action(KavelController::Action::Quit));

    QMenu* file = bar->addMenu(QObject::tr("File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(controller.action(KavelController::Action::New));
    file->addAction(controller.action(KavelController::Action::Open));
    file->addSeparator();
    QAction* close = documentAction(file, QObject::tr("Close"), QKeySequence(QStringLiteral("Ctrl+W")), QStringLiteral("Close"));
    QObject::connect(close, &QAction::triggered, window, [window] { window->close(); });
    QAction* save = documentAction(file, QObject::tr("Save"), QKeySequence(QStringLiteral("Ctrl+S")), QStringLiteral("Save"));
    QAction* saveAs = documentAction(file, QObject::tr("Save As…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                                     QStringLiteral("SaveAs"));
    QAction* revert = documentAction(file, QObject::tr("Revert to Saved"), QKeySequence(), QStringLiteral("Revert"));
    // Null for no document and for a document of another class; in both cases save and revert end
    // up disabled.
    auto* kavelDocument = qobject_cast<KavelDocument*>(document);
    if (kavelDocument) {
        QPointer<KavelDocument> target(kavelDocument);
        // The document is the context object of these three connections, so they end when it is
        // destroyed. That is why the handlers use target without testing it.
        QObject::connect(save, &QAction::triggered, kavelDocument, [target] { target->saveDocument(); });
        QObject::connect(saveAs, &QAction::triggered, kavelDocument, [target] { target->saveDocumentAs(); });
        QObject::connect(revert, &QAction::triggered, kavelDocument, [target] { target->revertToSaved(); });
        // Revert needs a saved file and changes since.
        const auto updateRevert = [revert, target] {
            revert->setEnabled(target && !target->fileName().isEmpty() && target->isDocumentEdited());
        };
        // The signals below report later changes only, so the starting state is set by hand. A new
        // dock without a file name begins with revert disabled.
        updateRevert();
        // Here the action is the context, so the handler goes away with the menu; it tests target
        // itself because the document has its own lifetime.
        QObject::connect(kavelDocument, &DocumentBase::editedChanged, revert, updateRevert);
        QObject::connect(kavelDocument, &DocumentBase::fileNameChanged, revert, updateRevert);
    } else {
        for (QAction* action : {save, saveAs, revert})
            action->setEnabled(false);
    }

    QMenu* edit = bar->addMenu(QObject::tr("Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    for (KavelController::Action action : {KavelController::Action::Cut, KavelController::Action::Copy,
                                           KavelController::Action::Paste, KavelController::Action::SelectAll})
        edit->addAction(controller.action(action));

    QMenu* view = bar->addMenu(QObject::tr("View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    view->addAction(controller.action(KavelController::Action::Tooltips));

    QMenu* windows = bar->addMenu(QObject::tr("Window"));
    windows->setObjectName(QStringLiteral("WindowMenu"));
    // Guards against the controller being destroyed while the window and its menu still exist.
    QPointer<KavelController> owner(&controller);
    QObject::connect(windows, &QMenu::aboutToShow, windows, [owner, windows, window] {
        if (owner)
            fillWindowMenu(*owner, windows, window);
    });
    // Filled once now so that the menu has entries before it is first opened.
    fillWindowMenu(controller, windows, window);

    QMenu* help = bar->addMenu(QObject::tr("Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(controller.action(KavelController::Action::Help));

    if (QToolButton* button = window->findChild<QToolButton*>(QStringLiteral("MenuButton"))) {
        // A panel without a title bar offers the menus through its own button: a bar inside it
        // would lie over its strips and edge tabs.
        bar->setNativeMenuBar(false);
        // Hidden but not deleted: the bar still owns the menus that the button shows, so it must
        // live as long as they are in use.
        bar->hide();
        // A menu the button already has is reused, but its earlier entries are cleared. The button
        // then shows the bar's own top-level actions, not copies, so a change in a submenu appears
        // in both places.
        QMenu* menus = button->menu();
        if (!menus) {
            menus = new QMenu(button);
            button->setMenu(menus);
        }
        menus->clear();
        menus->addActions(bar->actions());
        button->setPopupMode(QToolButton::InstantPopup);
        // The keys of a hidden bar are dead: the window holds its entries so they still work.
        for (QAction* top : bar->actions())
            if (QMenu* menu = top->menu())
                for (QAction* item : menu->actions())
                    if (!item->isSeparator() && !item->shortcut().isEmpty())
                        window->addAction(item);
    } else if (QLayout* layout = window->layout()) {
        // A desktop with a global menu takes the bar there; everywhere else it sits in the window.
        layout->setMenuBar(bar);
    }
    // A window with neither the button nor a layout still gets its bar as a child, but nothing
    // here positions it.
    return bar;
}

} // namespace KavelMenuBar
