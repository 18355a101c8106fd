#pragma once

#include "DocklingWindow.h"

#include <QAction>
#include <QObject>

#include <memory>

class Bundle;
class QMenu;

// The base of every dockling class the dockling glue creates (see DocklingGlue.h). The glue makes
// the object through the bundle's class table, then calls initWithBundle once; a subclass that
// overrides it calls the base first. From then on the glue asks menu() for the menu to show
// whenever isMenuChanged() says so, and sends a chosen item's triggered() signal to whoever it is
// connected to (setTarget), with the item as argument.
//
// Item state: a check mark is an item that is checkable and checked; mixed (a dash) is set with
// setState. The represented object of an item is its data().
class Dockling : public QObject
{
    Q_OBJECT
public:
    enum ItemState { MixedState = -1, OffState = 0, OnState = 1 };

    Dockling();
    ~Dockling() override;

    // Keeps the bundle and the window (the window from now on belongs to the dockling) and marks
    // the menu as changed.
    virtual void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window);

    // The menu to show. The base returns the menu last given to setMenu (none at first);
    // subclasses that build their menu anew do so here, hand it to setMenu and return the base's.
    virtual std::shared_ptr<QMenu> menu();
    // Another menu replaces the stored one; the same one again changes nothing.
    void setMenu(std::shared_ptr<QMenu> menu);

    virtual bool isMenuChanged() const { return m_menuChanged; }
    virtual void setMenuChanged(bool changed) { m_menuChanged = changed; }

    std::shared_ptr<Bundle> bundle() const { return m_bundle; }
    DocklingWindow* window() const { return m_window.get(); }

    // Choosing the item calls target->action(item).
    template <class Target>
    static void setTarget(QAction* item, Target* target, void (Target::*action)(QAction*))
    {
        QObject::connect(item, &QAction::triggered, target, [target, action, item] { (target->*action)(item); });
    }
    static void setState(QAction* item, ItemState state);
    static ItemState state(const QAction* item);

protected:
    // Shows the bundle's picture "<name>.<type>" on the tile, scaled to fit, on a clear background;
    // a missing picture leaves the tile empty. False when there was nothing to show.
    bool showTilePicture(const QString& name, const QString& type);

private:
    std::shared_ptr<Bundle> m_bundle;
    std::unique_ptr<DocklingWindow> m_window;
    std::shared_ptr<QMenu> m_menu;
    bool m_menuChanged = false;
};
