/*
 * Gives the Dock host the launcher's menu and tile. initWithBundle() must come first, as it makes
 * the actions, the default image and the tile's view. After that isMenuChanged() refreshes the
 * tile and compares the present state with what menu() recorded at its last build, and menu()
 * builds afresh at each call. Both work on the one shared item collection.
 */
#include "WimbleDockling.h"

#include "Bundle.h"
#include "DocklingGlue.h"
#include "ItemCollection.h"
#include "NotificationCenter.h"
#include "PictureFile.h"
#include "WimbleIconView.h"
#include "WimbleLog.h"
#include "WimbleMenuWidgets.h"

#include <QMenu>

SUITE_DOCKLING_CLASSES({"WimbleDockling", nullptr, []() -> QObject* { return new WimbleDockling; }})

namespace {

// Set by collection(). Without it, unloading would ask for the shared collection just to remove an
// observer, even if this code had never used it.
bool collectionMade = false;

// The shared collection lives as long as the bundle's code; when the host unloads the bundle its
// observer must leave the host's notification centre, whose code stays.
struct ForgetCollectionAtUnload
{
    ~ForgetCollectionAtUnload()
    {
        if (collectionMade)
            NotificationCenter::defaultCenter().removeObserver(&ItemCollection::sharedItemCollection());
    }
} forgetCollectionAtUnload;

} // namespace

WimbleDockling::WimbleDockling() = default;

WimbleDockling::~WimbleDockling() = default;

ItemCollection& WimbleDockling::collection() const
{
    collectionMade = true;
    return ItemCollection::sharedItemCollection();
}

void WimbleDockling::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    // The window is moved away here, so the code from here on reaches it through window().
    Dockling::initWithBundle(bundle, std::move(window));
    const QString bundlePath = this->bundle() ? this->bundle()->bundlePath() : QString();
    m_actions = std::make_unique<LauncherActions>(bundlePath, LauncherActions::OnFailedOpen::TryEditorThenAlert);
    const QString builtIn = this->bundle() ? this->bundle()->pathForResource(QStringLiteral("WimbleIcon"), QStringLiteral("png"))
                                           : QString();
    // Must be ready before handleImageInstallation() below, which may put it on the tile at once.
    m_defaultImage = builtIn.isEmpty() ? WimbleMenuWidgets::defaultImage(WimbleIconView::kImageSize) : PictureFile::read(builtIn);
    handleImageInstallation();
    collection().setAutoReloads(true);
}

void WimbleDockling::handleImageInstallation()
{
    qCDebug(wimbleLog) << "handleImageInstallation called";
    DocklingWindow* tile = window();
    if (!tile)
        return;
    // The view is made on the first call with a tile and reused later. Its redisplay callback
    // holds the bare tile pointer, so it must not run after the window is gone.
    if (!m_dockView) {
        m_dockView = new WimbleIconView(QRect(QPoint(0, 0), tile->frame().size()));
        m_dockView->redisplay = [tile] { tile->display(); };
        tile->setContentView(m_dockView);
    }
    ItemCollection& items = collection();
    if (items.hasPreferences()) {
        qCDebug(wimbleLog) << "handleImageInstallation we have preferences";
        // The picture is read only after a change, since this runs at every menu check. A
        // preference file without an image path brings back the default.
        if (items.prefsChanged()) {
            qCDebug(wimbleLog) << "handleImageInstallation they have changed";
            const std::optional<QString> path = items.imagePath();
            if (path) {
                qCDebug(wimbleLog).noquote() << "Current Image Path is" << *path;
                // An unreadable image (a pipe, a giant) leaves the tile empty, as the user chose no other.
                m_dockView->setImage(PictureFile::read(*path));
            } else {
                m_dockView->setImage(m_defaultImage);
            }
        }
    } else if (!m_alreadySetImage) {
        qCDebug(wimbleLog) << "handleImageInstallation no prefs installing default";
        m_dockView->setImage(m_defaultImage);
        // Keeps later checks from setting the same default picture again.
        m_alreadySetImage = true;
    }
}

bool WimbleDockling::isMenuChanged() const
{
    auto* self = const_cast<WimbleDockling*>(this);
    // Done before the early return, so the tile is refreshed even when no menu has been built yet.
    self->handleImageInstallation();
    if (!m_built)
        return true;
    // A menu built with the settings submenu shown counts as changed once the preference is off,
    // even if the items are the same.
    return collection().itemCollectionUpdated() || collection().showsPreferences() != m_builtShowsPreferences;
}

std::shared_ptr<QMenu> WimbleDockling::menu()
{
    WimbleMenuSources sources = WimbleMenuSources::fromDesktop(false);
    sources.showsPreferences = collection().showsPreferences();
    m_entries = WimbleMenu::build(collection(), sources);
    // Records the very value the entries were built with; asking the collection again could give a
    // newer one and hide a change from isMenuChanged().
    m_builtShowsPreferences = sources.showsPreferences;
    m_built = true;
    auto built = std::make_shared<QMenu>();
    // The menu's callback keeps this bare pointer, so its entries must not be triggered after this
    // object is destroyed. It is null when initWithBundle() has not run, and entries then do
    // nothing.
    LauncherActions* actions = m_actions.get();
    WimbleMenuWidgets::populate(built.get(), m_entries, [actions](const WimbleMenuEntry& entry) {
        if (actions)
            actions->perform(entry);
    }, WimbleMenuWidgets::Fill::Now); // the host is handed the whole menu as a description
    setMenu(built);
    return Dockling::menu();
}
