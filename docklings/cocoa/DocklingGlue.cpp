/*
 * Carries requests from the Dock to one dockling object and turns its QMenu into plain numbered
 * data. init opens the bundle, warns if the running version is too new, then creates the object
 * from the class table; menuDescription and copyMenu describe its menu, and doMenuCommand turns a
 * number back into an action. The numbers are positions in m_currentMenuItems, so they hold only
 * until the next rebuild. terminate drops everything, and init calls it first when a dockling
 * still exists.
 */
#include "DocklingGlue.h"

#include "Bundle.h"
#include "Dockling.h"
#include "PropertyList.h"
#include "SystemVersion.h"
#include "UserDefaults.h"
#include "UserNotice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QtDebug>

#include <plist/plist.h>

#include <algorithm>

namespace {

const QString kClassKey = QStringLiteral("DocklingClass");
const QString kWarningVersionKey = QStringLiteral("DocklingWarningVersion");
const QString kOlderWarningVersionKey = QStringLiteral("WarningVersion");
const char* const kWarningWindowName = "DocklingWarning";
constexpr int kMaxMenuDepth = 16;

// The bundle's own domain; none for a bundle without an identifier.
std::unique_ptr<UserDefaults> domainOf(const Bundle* bundle)
{
    if (!bundle || bundle->identifier().isEmpty())
        return nullptr;
    return std::make_unique<UserDefaults>(bundle->identifier());
}

int32_t int32Of(const QVariant& value)
{
    // A value that is not a number gives 0, which cannot raise the allowed version; 5000000000 is
    // cut to 2147483647.
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return 0;
    return int32_t(std::clamp<qint64>(number, INT32_MIN, INT32_MAX));
}

} // namespace

DocklingGlue::DocklingGlue(Build build, const PluginClassTable* classes) : m_build(build), m_classes(classes) {}

DocklingGlue::~DocklingGlue()
{
    // At process exit, after the application is gone, widgets may not be deleted any more.
    if (QCoreApplication::instance())
        terminate();
    else
        (void)m_dockling.release();
}

QString DocklingGlue::warningMessage()
{
    return QStringLiteral(
        "This dock extra may not be compatible with the version of MacOS X you are running.  If it does not function "
        "correctly, please contact the developer of the dockling for an updated version.  Please do not contact "
        "Apple, as they will be unable to help you with this problem.");
}

QWidget* DocklingGlue::warningWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(kWarningWindowName) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

int32_t DocklingGlue::init(int32_t windowID, const char* bundleURL)
{
    if (m_dockling)
        terminate();

    std::shared_ptr<Bundle> bundle;
    if (bundleURL) {
        const QUrl url(QString::fromUtf8(bundleURL));
        if (url.isLocalFile())
            bundle = Bundle::open(url.toLocalFile());
    }
    const int32_t running = SystemVersion::current();

    // With nothing declared or stored and 0x1006 running, allowed is 0x1004, so the warning comes
    // and 0x1006 is saved. The next start reads 0x1006 back and stays quiet. A bundle without an
    // identifier has no domain to remember this in, and no bundle at all warns at any version.
    if (m_build == Build::Current) {
        int32_t allowed = kLowestAllowedVersion;
        if (bundle) {
            allowed = std::max(allowed, int32Of(bundle->objectForInfoDictionaryKey(kWarningVersionKey)));
            if (std::unique_ptr<UserDefaults> domain = domainOf(bundle.get())) {
                domain->synchronize();
                // The older build's key counts too, so a version remembered there is not warned
                // about again here.
                allowed = std::max({allowed, int32Of(domain->objectForKey(kWarningVersionKey)),
                                    int32Of(domain->objectForKey(kOlderWarningVersionKey))});
                // Remembered at every start, so the warning comes once per newer version.
                domain->setInteger(kWarningVersionKey, std::max(running, allowed));
                domain->synchronize();
            }
        }
        if (running > allowed || !bundle)
            displayWarning(running, bundle.get());
    } else if (running > kOlderBuildThreshold) {
        displayWarning(running, bundle.get());
    }

    const QString className = bundle ? bundle->objectForInfoDictionaryKey(kClassKey).toString() : QString();
    const PluginClassEntry* entry = nullptr;
    // The ABI version is compared before the entries are read, since their layout is only known
    // when it matches. The first usable entry of that name wins.
    if (!className.isEmpty() && m_classes && m_classes->abiVersion == kPluginAbiVersion && m_classes->classes) {
        for (quint32 i = 0; i < m_classes->classCount; ++i) {
            const PluginClassEntry& candidate = m_classes->classes[i];
            if (candidate.name && candidate.create && className == QLatin1String(candidate.name)) {
                entry = &candidate;
                break;
            }
        }
    }
    if (!entry) {
        qWarning().noquote() << QStringLiteral("Error: dockling class %1 could not be found")
                                    .arg(className.isEmpty() ? QStringLiteral("(none)") : className);
        return -1;
    }
    QObject* object = entry->create();
    auto* dockling = qobject_cast<Dockling*>(object);
    // The cast fails for a null object as well, and deleting null does nothing.
    if (!dockling) {
        delete object;
        qWarning().noquote() << QStringLiteral("Error: dockling class %1 is no Dockling").arg(className);
        return -1;
    }
    m_dockling.reset(dockling);
    m_dockling->initWithBundle(bundle, std::make_unique<DocklingWindow>(windowID, QRect(0, 0, kTileSize, kTileSize)));
    return 0;
}

void DocklingGlue::displayWarning(int32_t version, const Bundle* bundle)
{
    if (m_build == Build::Current) {
        UserNotice::display(kNoticeTimeout, QStringLiteral("Note"), warningMessage(), QStringLiteral("OK"));
        return;
    }
    if (std::unique_ptr<UserDefaults> domain = domainOf(bundle)) {
        domain->synchronize();
        // Any stored value silences this build for good: with 0x1003 remembered, 0x1005 brings no
        // window. Without a domain the window comes at each init on a newer platform.
        if (domain->objectForKey(kOlderWarningVersionKey).isValid())
            return;
        domain->setInteger(kOlderWarningVersionKey, version);
    }
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QLatin1String(kWarningWindowName));
    // Nothing here keeps the window; it deletes itself and its label when closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Warning"));
    window->setFixedSize(350, 150);
    auto* text = new QLabel(warningMessage(), window);
    text->setGeometry(0, 0, 350, 150);
    text->setWordWrap(true);
    text->setMargin(8);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

QVariantList DocklingGlue::buildMenu(QMenu* menu, QList<QPointer<QAction>>& items)
{
    return buildMenu(menu, items, 0);
}

// Entries A, B holding B1 and B2, then C are numbered 1, 2, 3, 4, 5. All levels append to the same
// list, so its size plus one is the next number, and item n stays at index n - 1.
QVariantList DocklingGlue::buildMenu(QMenu* menu, QList<QPointer<QAction>>& items, int depth)
{
    QVariantList description;
    if (!menu)
        return description;
    const QList<QAction*> actions = menu->actions();
    description.reserve(actions.size());
    for (QAction* item : actions) {
        QVariantMap entry;
        // Taken before the entries of its own submenu are numbered.
        const qint64 number = items.size() + 1;
        items.append(item);
        if (item->isSeparator()) {
            entry.insert(QStringLiteral("separator"), true);
        } else {
            entry.insert(QStringLiteral("enabled"), item->isEnabled());
            switch (Dockling::state(item)) {
            case Dockling::OnState:
                entry.insert(QStringLiteral("mark"), qint64(2));
                break;
            case Dockling::MixedState:
                entry.insert(QStringLiteral("mark"), qint64(3));
                break;
            // An item that is off gets no mark key at all.
            case Dockling::OffState:
                break;
            }
            entry.insert(QStringLiteral("name"), item->text());
            if (QMenu* submenu = item->menu<QMenu*>()) {
                entry.insert(QStringLiteral("menu"), number);
                // A menu that holds itself would never end.
                entry.insert(QStringLiteral("sub"), depth < kMaxMenuDepth ? buildMenu(submenu, items, depth + 1) : QVariantList());
            } else {
                entry.insert(QStringLiteral("command"), number);
            }
        }
        description.append(entry);
    }
    return description;
}

// The old menu stays in m_heldMenu until the new one is described, so both may exist for a moment.
// The flag is cleared last; a class whose isMenuChanged is always true is rebuilt at each request
// regardless.
void DocklingGlue::reloadMenu()
{
    m_currentMenuItems.clear();
    m_currentMenu.clear();
    std::shared_ptr<QMenu> menu = m_dockling->menu();
    m_currentMenu = buildMenu(menu.get(), m_currentMenuItems);
    m_heldMenu = std::move(menu);
    m_hasMenu = true;
    m_dockling->setMenuChanged(false);
}

QVariantList DocklingGlue::menuDescription()
{
    if (!m_dockling)
        return {};
    // m_hasMenu forces a first build even if the dockling reports no change.
    if (m_dockling->isMenuChanged() || !m_hasMenu)
        reloadMenu();
    return m_currentMenu;
}

plist_t DocklingGlue::copyMenu()
{
    const QVariantList description = menuDescription();
    QString error;
    plist_t node = PropertyList::toPlist(description, &error);
    // A failed conversion gives an empty array, so the caller still gets a node to free.
    if (!node) {
        qWarning().noquote() << "dockling glue: menu description not made:" << error;
        return plist_new_array();
    }
    return node;
}

void DocklingGlue::doMenuCommand(int32_t command)
{
    if (command < 1 || command > m_currentMenuItems.size())
        return;
    // Null once the action has been deleted, since the list holds QPointers. A number left from an
    // earlier description may name a different item by now.
    QAction* item = m_currentMenuItems.at(command - 1);
    if (!item || item->isSeparator() || item->menu<QMenu*>())
        return;
    // Sent as it is: neither the item's enabled state nor its check mark change on the way.
    emit item->triggered(item->isChecked());
}

// Works without a dockling too. The held menu goes before the dockling, so a menu the dockling
// still stores is freed by its destructor while window and bundle exist. Clearing m_hasMenu makes
// sure the next dockling is asked for its menu.
void DocklingGlue::terminate()
{
    m_currentMenuItems.clear();
    m_currentMenu.clear();
    m_hasMenu = false;
    m_heldMenu.reset();
    m_dockling.reset();
}
