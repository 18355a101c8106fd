#pragma once

#include "Dockling.h"
#include "LauncherActions.h"
#include "WimbleMenu.h"

#include <QImage>

#include <memory>

class ItemCollection;
class WimbleIconView;

// The launcher in the Dock: the launcher menu (the same as the tray launcher's, without Quit) and
// a tile showing the image chosen in Wimble Config or the built-in one. The menu is rebuilt when
// the item file or the settings-submenu preference changed; the tile follows the preference file
// at every menu request.
class WimbleDockling : public Dockling
{
    Q_OBJECT
public:
    WimbleDockling();
    ~WimbleDockling() override;

    void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window) override;
    std::shared_ptr<QMenu> menu() override;
    // Brings the tile image up to date, then answers whether the items (or the settings-submenu
    // preference) changed since the menu was built.
    bool isMenuChanged() const override;

    void handleImageInstallation();
    WimbleIconView* dockView() const { return m_dockView; }
    QList<WimbleMenuEntry> entries() const { return m_entries; }

private:
    ItemCollection& collection() const;

    std::unique_ptr<LauncherActions> m_actions;
    QList<WimbleMenuEntry> m_entries;
    QImage m_defaultImage;
    WimbleIconView* m_dockView = nullptr;
    bool m_alreadySetImage = false;
    bool m_built = false;
    bool m_builtShowsPreferences = true;
};
