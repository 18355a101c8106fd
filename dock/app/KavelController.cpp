/*
 * Holds the open docks and the panels they share, and steers the program from start to quit. At
 * start it claims a name on the session bus or hands its files to the process that holds it, then
 * reopens the docks recorded in the settings or shows the skin chooser. Requests from the bus are
 * queued to the event loop and end in the same methods that the menu actions use. Each dock passes
 * through adoptDocument, which lists it, follows its closing and dresses its windows. Quitting
 * records the open paths, asks about unsaved changes and only then closes the docks.
 */
#include "KavelController.h"

#include "AtomicFile.h"
#include "Bundle.h"
#include "DocumentPanels.h"
#include "KLSkinManager.h"
#include "KavelAddLinkPanel.h"
#include "KavelDocument.h"
#include "KavelLinks.h"
#include "KavelMenuBar.h"
#include "KavelPrefsController.h"
#include "KavelResources.h"
#include "KavelServiceProvider.h"
#include "KavelSkinChooser.h"
#include "LibraryPaths.h"
#include "PictureFile.h"
#include "PropertyList.h"
#include "SkinController.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtDebug>

#include <unistd.h>

#include <algorithm>

namespace {

// Set by the constructor, so the controller made last is the shared one; the destructor clears it
// only if it still points to the one being destroyed.
KavelController* g_shared = nullptr;

// The value stored beside each recorded dock path. Reading the record back uses the keys alone.
const QString kNope = QStringLiteral("nope");
// A skin bundle is a few files; deeper or larger trees are not skins and are not copied.
constexpr int kMaxCopyDepth = 32;
// Counts folders, files and links alike over the whole tree, with the top folder as the first
// entry.
constexpr int kMaxCopyEntries = 20000;
constexpr int kMaxHandedOverFiles = 1000;
constexpr int kMaxPathLength = 4096;

// The size has to be settled before the middle is taken. On an available area of 1920 by 1080 at
// the origin the centre is (959, 539); a window of 300 by 200 has its own centre at (149, 99), so
// its corner goes to (810, 440).
void centre(QWidget* window)
{
    window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// Copies a folder tree; symbolic links are copied as links, as a bundle keeps them.
bool copyTree(const QString& from, const QString& to, int depth, int* entries, QString* error)
{
    // The counter is shared by the whole recursion through the pointer, so the limit holds for the
    // tree and not per folder. The caller starts it at 0, and entry 20001 is the first one
    // refused.
    if (depth > kMaxCopyDepth || ++*entries > kMaxCopyEntries) {
        *error = QObject::tr("The skin holds more files than a skin can have.");
        return false;
    }
    const QFileInfo info(from);
    // Has to come before the folder test, because isDir follows links: a link to a folder would
    // otherwise be copied as the folder's contents and could loop.
    if (info.isSymLink()) {
        const QByteArray source = QFile::encodeName(from);
        QByteArray target(4096, '\0');
        // readlink adds no terminating zero and cuts a long target without an error. A result that
        // fills all 4096 bytes may therefore be cut and is refused; a shorter one is trimmed to
        // its length. The target is written unchanged, so a relative link keeps its meaning inside
        // the copy.
        const ssize_t length = ::readlink(source.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length == target.size()) {
            *error = QObject::tr("A link inside it cannot be read.");
            return false;
        }
        target.truncate(length);
        if (::symlink(target.constData(), QFile::encodeName(to).constData()) != 0) {
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        return true;
    }
    if (info.isDir()) {
        if (!QDir().mkdir(to)) {
            *error = QObject::tr("A folder could not be made.");
            return false;
        }
        const QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The first failure ends the copy and leaves what was copied so far in place; installSkin
        // removes it.
        for (const QString& name : names) {
            if (!copyTree(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, depth + 1, entries, error))
                return false;
        }
        return true;
    }
    return AtomicFile::copyFile(from, to, error);
}

// "KLDocsToOpen" keeps each dock by its path. A path the settings file cannot carry as text (a
// control character in a name) would come back as another name, so it alone is kept as a file URL
// with every byte beyond the plain ones percent-encoded; no plain path begins like that.
const QString kEncodedDockPrefix = QStringLiteral("file://");

QString docsToOpenKey(const QString& path)
{
    if (PropertyList::storableText(path) == path)
        return path;
    return kEncodedDockPrefix + QString::fromLatin1(path.toUtf8().toPercentEncoding("/"));
}

QString dockPathOfKey(const QString& key)
{
    // The path recorded is absolute and so begins with a slash, which is why this prefix marks an
    // encoded key without doubt.
    if (!key.startsWith(kEncodedDockPrefix))
        return key;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.mid(kEncodedDockPrefix.size()).toUtf8()));
}

} // namespace

// ---- the bus entry ----

void KavelServiceProvider::AddLink(const QString& text)
{
    // The slot only queues the work, so the bus call is not held up while an alert or a panel is
    // shown. The controller is the timer's context as well, which drops the queued call if the
    // controller is destroyed first.
    QPointer<KavelController> controller(&m_controller);
    // A text too long to be a link is not kept, not even until the event loop gets to it.
    if (text.size() > KavelController::kMaxLinkLength) {
        QTimer::singleShot(0, &m_controller, [controller] {
            if (controller)
                controller->refuseLongLink();
        });
        return;
    }
    // A null text is swapped for one that is not null, because serviceAddLink returns without
    // showing anything when it gets null.
    QTimer::singleShot(0, &m_controller, [controller, text] {
        if (controller)
            controller->serviceAddLink(text.isNull() ? QStringLiteral("") : text);
    });
}

void KavelServiceProvider::OpenFiles(const QStringList& paths)
{
    QPointer<KavelController> controller(&m_controller);
    QTimer::singleShot(0, &m_controller, [controller, paths] {
        if (controller)
            controller->openHandedOverFiles(paths);
    });
}

// ---- KavelController ----

KavelController::KavelController(QObject* parent) : KavelController(std::make_shared<KLSkinManager>(), parent) {}

// The application object has to exist before the controller does: without it neither the hooks
// that record the docks at quit nor the screen signals are connected. The skin manager is used
// without a null check, so it must not be null.
KavelController::KavelController(std::shared_ptr<KLSkinManager> skins, QObject* parent)
    : QObject(parent), m_skinManager(std::move(skins)), m_skinType(QStringLiteral("KLStandard"))
{
    g_shared = this;
    setUpActions();
    watchScreens();
    if (QCoreApplication::instance()) {
        // A quit that did not come through terminate (the last window closed, the session
        // ended) still records what is open then.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            // terminate has recorded the docks before closing them. By now its closing has emptied
            // the list, and recording again would remove the saved paths.
            if (!m_recordedForQuit)
                recordDocsToOpen();
        });
        // A session manager asks for this before the session ends, while the docks are still open.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(gui, &QGuiApplication::commitDataRequest, this, [this] { recordDocsToOpen(); });
    }
}

KavelController::~KavelController()
{
    if (!m_registeredService.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kServicePath);
        bus.unregisterService(m_registeredService);
    }
    // The member list is emptied before the documents are deleted. If one of them reports its
    // closing on the way, documentClosed no longer finds it and does not schedule a second
    // deletion.
    const QList<KavelDocument*> documents = m_documents;
    m_documents.clear();
    qDeleteAll(documents);
    // Panels are made on first use, so some of these may be null; deleting a null pointer does
    // nothing.
    delete m_chooser.data();
    delete m_addLinkPanel.data();
    delete m_changingSkinsPanel.data();
    delete m_prefs;
    delete m_about.data();
    delete m_help.data();
    if (g_shared == this)
        g_shared = nullptr;
}

KavelController* KavelController::shared()
{
    return g_shared;
}

void KavelController::setUpActions()
{
    // make stores an action under its number, for lookup by action. add below does the same and
    // also appends it to the ordered list m_actions, so the order of the add calls is the order of
    // that list.
    const auto make = [this](Action which, const QString& title, const QKeySequence& keys, auto slot) {
        auto* action = new QAction(title, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, slot);
        m_named.insert(int(which), action);
        return action;
    };
    const auto add = [this, make](Action which, const QString& title, const QKeySequence& keys, auto slot) {
        QAction* action = make(which, title, keys, slot);
        m_actions.append(action);
        return action;
    };
    add(Action::New, tr("New Dock…"), QKeySequence(QStringLiteral("Ctrl+N")), [this] { newDocument(); });
    add(Action::Open, tr("Open…"), QKeySequence(QStringLiteral("Ctrl+O")), [this] { openDocument(); });
    add(Action::AddLink, tr("Add Link…"), QKeySequence(QStringLiteral("Ctrl+L")), [this] { getAddLinkPanel(); });
    // The platform's Preferences key is empty on X11 desktops; Ctrl+, is what their programs use.
    add(Action::Preferences, tr("Preferences…"), QKeySequence(QStringLiteral("Ctrl+,")),
        [this] { prefsController()->loadPreferences(); });
    // The lambda holds this and reads m_tooltipItem when it is triggered, by which time the
    // assignment has been made. Capturing the pointer's value here would take it before it is set.
    m_tooltipItem = add(Action::Tooltips, tr("Show Tooltips"), QKeySequence(),
                        [this] { prefsController()->toggleToolTips(m_tooltipItem); });
    m_tooltipItem->setObjectName(QStringLiteral("TooltipMenuItem"));
    add(Action::Quit, tr("Quit KavelDock"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] { terminate(); });
    // Without a role of their own, Qt may sort actions by their text and move items such as Quit
    // or Preferences into the application menu on macOS.
    for (QAction* action : std::as_const(m_actions))
        action->setMenuRole(QAction::NoRole);

    make(Action::About, tr("About KavelDock"), QKeySequence(), [this] { bringToFront(aboutPanel()); });
    make(Action::Help, tr("KavelDock Help"), QKeySequence::HelpContents, [this] { bringToFront(helpPanel()); });
    // The text actions go to the text field (or list) that has the keyboard focus.
    const auto toFocus = [](const char* slot) {
        // The slot is looked up by name at the time of the trigger, so any focused widget that has
        // such a slot can serve. A widget without it makes invokeMethod return false, and nothing
        // else happens. The captured pointer stays valid because string literals are passed.
        return [slot] {
            if (QWidget* focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot);
        };
    };
    make(Action::Cut, tr("Cut"), QKeySequence::Cut, toFocus("cut"));
    make(Action::Copy, tr("Copy"), QKeySequence::Copy, toFocus("copy"));
    make(Action::Paste, tr("Paste"), QKeySequence::Paste, toFocus("paste"));
    make(Action::SelectAll, tr("Select All"), QKeySequence::SelectAll, toFocus("selectAll"));
    // A text field takes its own keys first; the shortcuts serve when the focus is elsewhere.
    for (Action which : {Action::Cut, Action::Copy, Action::Paste, Action::SelectAll})
        action(which)->setShortcutContext(Qt::WindowShortcut);
}

void KavelController::dressWindow(QWidget* window, DocumentBase* document)
{
    // A window controller may have no window to dress. The document may be null too, as it is for
    // the skin chooser.
    if (!window)
        return;
    KavelMenuBar::install(*this, window, document);
}

QWidget* KavelController::aboutPanel()
{
    // Made on the first request and shown again afterwards. It is not modal, so docks can be used
    // while it is open; the help panel works the same way.
    if (!m_about) {
        auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About KavelDock"), tr("KavelDock"), QMessageBox::Ok);
        box->setObjectName(QStringLiteral("AboutPanel"));
        box->setInformativeText(tr("Docks of tabs that hold your files, applications and links."));
        box->setIconPixmap(QPixmap::fromImage(KavelResources::image(QStringLiteral("docksmall"))));
        box->setWindowModality(Qt::NonModal);
        m_about = box;
    }
    return m_about;
}

QWidget* KavelController::helpPanel()
{
    if (!m_help) {
        auto* box = new QMessageBox(QMessageBox::Information, tr("KavelDock Help"), tr("Using a dock"), QMessageBox::Ok);
        box->setObjectName(QStringLiteral("HelpPanel"));
        QString text = Bundle::mainBundle().localizedString(
            QStringLiteral("To add an item drag it from Desktop or other app.\n To delete an item or tab drag it off the window.\n"
                           " To customize an item or tab drag it to the 'info' tab.\n To customize the window click on the 'info' tab.\n"
                           " To add a tab click on the '+' tab."),
            QString());
        box->setInformativeText(text);
        box->setWindowModality(Qt::NonModal);
        m_help = box;
    }
    return m_help;
}

QWidget* KavelController::getChangingSkinsPanel()
{
    if (!m_changingSkinsPanel) {
        auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        panel->setObjectName(QStringLiteral("ChangingSkinsPanel"));
        panel->setWindowTitle(tr("KavelDock"));
        auto* label = new QLabel(tr("Changing skins…"));
        auto* progress = new QProgressBar;
        // A range from 0 to 0 makes Qt show a busy indicator instead of a percentage, as the
        // length of the work is not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        auto* layout = new QVBoxLayout(panel);
        layout->addWidget(label);
        layout->addWidget(progress);
        panel->setMinimumWidth(260);
        panel->adjustSize();
        m_changingSkinsPanel = panel;
    }
    return m_changingSkinsPanel;
}

QString KavelController::libraryFolder()
{
    return LibraryPaths::library() + QLatin1String("/KavelDock");
}

QStringList KavelController::libraryFolders()
{
    const QString root = libraryFolder();
    QStringList folders{root};
    for (const char* name : {"Skins", "SkinsInstalled", "Icons", "Backgrounds", "Sounds"})
        folders.append(root + QLatin1Char('/') + QLatin1String(name));
    return folders;
}

void KavelController::applicationDidFinishLaunching()
{
    createLibraryDirectories();
    // The title names what a click will do, so it has to be matched to the stored setting once
    // before menus are used.
    m_tooltipItem->setText(UserDefaults::standard().boolForKey(kShowTooltips) ? tr("Hide Tooltips")
                                                                               : tr("Show Tooltips"));
    registerServicesProvider();
}

void KavelController::createLibraryDirectories()
{
    // A Linux home has no Library folder of its own at first, so it is made along the way.
    for (const QString& folder : libraryFolders()) {
        // A folder that cannot be made is only logged, and the start goes on with the others.
        if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
            qWarning().noquote() << "KavelDock: could not create" << folder;
    }
}

// Offers the object on the bus and then claims the name. Returns true only when this process holds
// the name, which handOverToRunningInstance takes to mean that no other copy is running. Calling
// it again with the same name is harmless.
bool KavelController::registerServicesProvider(const QString& serviceName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qInfo().noquote() << "KavelDock: no session bus; the add-link entry is not offered";
        return false;
    }
    if (!m_serviceAdaptor) {
        m_serviceAdaptor = new KavelServiceProvider(*this, this);
        // The object is registered before the name, so that a caller who finds the name also finds
        // the object behind it. When this fails the adaptor is deleted and reset, and a later call
        // starts over.
        if (!bus.registerObject(kServicePath, m_serviceAdaptor, QDBusConnection::ExportAllSlots)) {
            qInfo().noquote() << "KavelDock: could not offer the add-link entry:" << bus.lastError().message();
            delete m_serviceAdaptor;
            m_serviceAdaptor = nullptr;
            return false;
        }
    }
    // Asked again at launch after the claim: the name is held already.
    if (m_registeredService == serviceName)
        return true;
    // Fails when another process owns the name. The object stays registered, so a further attempt
    // only has to claim the name.
    if (!bus.registerService(serviceName)) {
        qInfo().noquote() << "KavelDock: the add-link entry" << serviceName
                          << "is taken (is KavelDock running already?)";
        return false;
    }
    m_registeredService = serviceName;
    return true;
}

// True means that another process has taken the files and this one can end. In every other case
// the answer is false and this process goes on as the running copy: without a bus, after claiming
// the name itself, when nobody holds the name, or when the call fails.
bool KavelController::handOverToRunningInstance(const QStringList& files, const QString& serviceName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || registerServicesProvider(serviceName))
        return false;
    QDBusConnectionInterface* names = bus.interface();
    // The claim can fail without another copy running, for instance when the object could not be
    // registered, so the owner is checked before calling it.
    if (!names || !names->isServiceRegistered(serviceName).value())
        return false;
    QStringList absolute;
    for (const QString& file : files)
        absolute.append(QFileInfo(file).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, kServicePath, kServiceInterface,
                                                       QStringLiteral("OpenFiles"));
    call << absolute;
    // The running one answers from its event loop, which may still be starting.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning().noquote() << "KavelDock: the running KavelDock did not take the files:" << reply.errorMessage();
        return false;
    }
    return true;
}

void KavelController::openHandedOverFiles(const QStringList& paths)
{
    int taken = 0;
    // Paths that are skipped count too, so no more than the first 1000 entries are looked at.
    for (const QString& path : paths) {
        // Another process's word: only absolute paths of sane length, and not without end.
        if (++taken > kMaxHandedOverFiles)
            break;
        if (path.size() > kMaxPathLength || !QFileInfo(path).isAbsolute())
            continue;
        openDocumentWithContentsOfFile(path, true);
    }
    if (paths.isEmpty()) {
        // Started again without files: what is open comes to the front.
        if (m_documents.isEmpty())
            getNewSkinWindow();
        else
            m_documents.last()->showWindows();
    }
}

// Reopens the recorded docks and falls back to the skin chooser when none could be opened. A map
// iterates by sorted key, so docks open in the order of their keys and not in the order they were
// recorded.
bool KavelController::applicationOpenUntitledFile()
{
    const QVariantMap docs = UserDefaults::standard().dictionaryForKey(kDocsToOpen);
    bool opened = false;
    for (auto it = docs.cbegin(); it != docs.cend(); ++it) {
        const QString path = dockPathOfKey(it.key());
        // A dock deleted since the last quit is passed over without a word.
        if (!QFileInfo(path).isFile()) {
            qInfo().noquote() << "KavelDock: the dock" << path << "is gone and is not reopened";
            continue;
        }
        if (openDocumentWithContentsOfFile(path, true))
            opened = true;
    }
    // With a dock open the chooser is not shown, so the picture read ahead is dropped. Letting go
    // of a future from std::async waits for its task to finish.
    if (!opened)
        getNewSkinWindow();
    else
        m_pictureReadAhead = {};
    return true;
}

QList<KavelDocument*> KavelController::documents() const
{
    return m_documents;
}

// Call this after makeWindowControllers: only the windows that exist at this moment get their
// menu.
void KavelController::adoptDocument(KavelDocument* document)
{
    m_documents.append(document);
    connect(document, &DocumentBase::documentClosed, this, [this, document] { documentClosed(document); });
    for (DocumentWindowController* controller : document->windowControllers())
        dressWindow(controller->window(), document);
}

void KavelController::documentClosed(KavelDocument* document)
{
    // The document is still sending its signal here, so it is deleted later from the event loop.
    // removeOne makes a repeated signal do nothing.
    if (m_documents.removeOne(document))
        document->deleteLater();
}

KavelDocument* KavelController::makeUntitledDocument()
{
    auto* document = new KavelDocument(*this, this);
    document->makeWindowControllers();
    adoptDocument(document);
    document->showWindows();
    return document;
}

// Returns the dock, whether newly opened or open already, and null otherwise. A skin also gives
// null, even when it was installed, so null alone does not tell a failure.
KavelDocument* KavelController::openDocumentWithContentsOfFile(const QString& given, bool display)
{
    // The dock keeps its path for the next start, which may run in another folder.
    const QString path = given.isEmpty() ? given : QFileInfo(given).absoluteFilePath();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("klskin")) {
        installSkin(path);
        return nullptr;
    }
    if (suffix != KavelDocument::kExtension)
        return nullptr;

    // Resolves links and dots, so one dock reached by two paths is recognized. A missing file
    // gives an empty result, which must not count as a match between two missing files.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (KavelDocument* open : std::as_const(m_documents)) {
        if (!canonical.isEmpty() && QFileInfo(open->fileName()).canonicalFilePath() == canonical) {
            qInfo().noquote() << "KavelDock: the dock" << path << "is open already; it comes to the front";
            if (display)
                open->showWindows();
            return open;
        }
    }

    auto* document = new KavelDocument(*this, this);
    // The document is read before it is adopted, so a failed one can simply be deleted: nothing
    // lists it or listens to it yet.
    if (!document->readFromFile(path)) {
        delete document;
        return nullptr;
    }
    document->makeWindowControllers();
    adoptDocument(document);
    if (display)
        document->showWindows();
    qInfo().noquote() << "KavelDock: opened the dock" << path;
    return document;
}

bool KavelController::installSkin(const QString& bundlePath)
{
    const QFileInfo source(bundlePath);
    const QString name = source.fileName();
    const QString folder = KLSkinManager::installedSkinsFolder();
    const QString destination = folder + QLatin1Char('/') + name;
    QString why;
    // The checks run in turn and the first that fails gives the reason. The destination is tested
    // for being a link as well, because exists() is false for a link whose target is gone, though
    // the name is taken.
    if (!source.isDir()) {
        why = tr("It is not a skin bundle.");
    } else if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
        why = tr("A skin named \u201c%1\u201d is already installed.").arg(source.completeBaseName());
    } else if (!QDir().mkpath(folder)) {
        why = tr("The folder %1 could not be made.").arg(folder);
    } else {
        // Copied beside the destination first, so that a copy that fails half way (a full disk)
        // leaves nothing behind that the registry could list.
        const QString partial = folder + QStringLiteral("/.partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        int entries = 0;
        // Both names lie in the same folder, so putting the copy in place is a rename and not a
        // second copy. The skins are then loaded again, which makes the new one available by name.
        if (copyTree(bundlePath, partial, 0, &entries, &why) && QDir().rename(partial, destination)) {
            m_skinManager->loadSkins();
            return true;
        }
        // copyTree fills in its own reason, so an empty one means that the copy worked and the
        // rename did not.
        if (why.isEmpty())
            why = tr("The copy could not be put in place.");
        QDir(partial).removeRecursively();
    }
    qWarning().noquote() << "KavelDock: could not install the skin" << bundlePath << "-" << why;
    DocumentPanels::shared().alert(nullptr, tr("Error"),
                                   tr("The skin \u201c%1\u201d could not be installed. %2").arg(name, why));
    return false;
}

void KavelController::recordDocsToOpen()
{
    QVariantMap docs;
    for (KavelDocument* document : std::as_const(m_documents)) {
        // Called before the name is read, so the record uses the name the document has afterwards.
        // Docks without a file are left out, as there is nothing to reopen.
        document->followRename();
        const QString file = document->fileName();
        if (!file.isEmpty() && QFileInfo(file).suffix() == KavelDocument::kExtension)
            docs.insert(docsToOpenKey(QFileInfo(file).absoluteFilePath()), kNope);
    }
    UserDefaults& defaults = UserDefaults::standard();
    // With no dock to record the key is removed, so that paths from an earlier run are not opened
    // again.
    if (docs.isEmpty())
        defaults.removeObjectForKey(kDocsToOpen);
    else
        defaults.setObject(kDocsToOpen, docs);
}

// Asks the docks in turn and stops at the first one that may not close. No dock is closed here, so
// a refusal leaves the whole set open.
bool KavelController::reviewUnsavedDocuments()
{
    recordDocsToOpen();
    for (KavelDocument* document : std::as_const(m_documents)) {
        QWidget* window = document->windowControllers().isEmpty() ? nullptr
                                                                   : document->windowControllers().first()->window();
        if (!document->canCloseDocument(window))
            return false;
    }
    return true;
}

void KavelController::terminate()
{
    // The questions about unsaved docks may let further events in, and a second Quit must not
    // start the round again. The flag is reset when the person cancels, so a later Quit works.
    if (m_terminating)
        return;
    m_terminating = true;
    if (!reviewUnsavedDocuments()) {
        m_terminating = false;
        return;
    }
    m_recordedForQuit = true;
    // Closing a dock removes it from m_documents through documentClosed, so the loop runs over a
    // copy.
    const QList<KavelDocument*> documents = m_documents;
    for (KavelDocument* document : documents)
        document->close();
    m_terminating = false;
    QCoreApplication::quit();
}

// ---- new docks and the skin chooser ----

void KavelController::newDocument()
{
    // Reads the folders again, so skins added or removed on disk since the last load are taken
    // into account.
    m_skinManager->loadSkins();
    getNewSkinWindow();
}

void KavelController::openDocument()
{
    // Nothing chosen gives an empty optional, and then nothing is opened.
    const std::optional<QString> path =
        DocumentPanels::shared().chooseFileToOpen(nullptr, {KavelDocument::kExtension});
    if (path)
        openDocumentWithContentsOfFile(*path, true);
}

KavelSkinChooser* KavelController::skinChooser()
{
    if (!m_chooser) {
        m_chooser = new KavelSkinChooser;
        // The chooser is kept when it closes and is shown again for the next new dock.
        m_chooser->setAttribute(Qt::WA_DeleteOnClose, false);
        dressWindow(m_chooser, nullptr);
        // m_chooser is set and the signals are connected before the names go in. A selection
        // reported while the list is filled therefore finds this chooser through skinChooser
        // instead of making another.
        connect(m_chooser, &KavelSkinChooser::selectionChanged, this, &KavelController::selectSkin);
        connect(m_chooser, &KavelSkinChooser::chosen, this, &KavelController::okCreateNewWindow);
        m_chooser->setSkinNames(m_skinManager->availableSkins());
    }
    return m_chooser;
}

QString KavelController::selectedSkinName() const
{
    if (!m_chooser)
        return {};
    const int row = m_chooser->selectedRow();
    const QStringList names = m_skinManager->availableSkins();
    // The row counts into the list of available skins, so the chooser must have been given its
    // names from that same list. With 5 skins the rows 0 to 4 give a name; -1 and 5 give an empty
    // string.
    return row >= 0 && row < names.size() ? names.at(row) : QString();
}

void KavelController::showSkinOfSelectedRow()
{
    KavelSkinChooser* chooser = skinChooser();
    const QString name = selectedSkinName();
    // getSkin returns null for a skin it refuses. The chooser then shows the stock description and
    // picture.
    const std::shared_ptr<Bundle> bundle = name.isEmpty() ? nullptr : m_skinManager->getSkin(name);
    const QString noDescription = tr("No description is available for this skin");
    QString description = noDescription;
    QImage picture;
    QImage shown;
    if (bundle) {
        // Resources are named after the bundle's file name (a skin in a sub-folder has a path
        // for its name).
        const QString fileName = QFileInfo(bundle->bundlePath()).completeBaseName();
        description = bundle->localizedString(QStringLiteral("Description"), noDescription, fileName);
        const QString picturePath = bundle->pathForResource(fileName, QStringLiteral("jpg"));
        if (!picturePath.isEmpty())
            picture = readPicture(picturePath, &shown);
    }
    // Covers a missing bundle, a bundle without a picture and a picture that cannot be read. The
    // prepared image is cleared along with it, so it cannot belong to a different picture.
    if (picture.isNull()) {
        picture = KavelResources::image(QStringLiteral("NoSkinImage.jpg"));
        shown = QImage();
    }
    chooser->setDescription(description);
    chooser->setPicture(picture, shown);
}

bool KavelController::startShowsSkinChooser() const
{
    // A look at the settings file as it is: UserDefaults sets a damaged one aside, which only the
    // KavelDock that goes on running may do.
    const std::optional<QVariant> settings =
        PropertyList::read(LibraryPaths::preferences() + QLatin1Char('/') + UserDefaults::applicationDomain()
                           + QLatin1String(".plist"));
    // Without readable settings there are no docks to reopen, so the chooser will come up.
    if (!settings)
        return true;
    const QVariantMap docs = settings->toMap().value(kDocsToOpen).toMap();
    // An empty record gives true as well. This is a forecast: a dock whose file exists but cannot
    // be read still leads to the chooser later.
    return std::none_of(docs.keyBegin(), docs.keyEnd(),
                        [](const QString& key) { return QFileInfo(dockPathOfKey(key)).isFile(); });
}

void KavelController::loadFirstSkin()
{
    const QStringList names = m_skinManager->availableSkins();
    if (names.isEmpty())
        return;
    // Loads the code ahead of the moment the chooser needs it. The outcome is ignored here,
    // because getSkin makes its own checks when the skin is shown.
    if (const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(m_skinManager->skinPath(names.first())))
        bundle->load();
}

void KavelController::readFirstSkinPictureAhead()
{
    const QStringList names = m_skinManager->availableSkins();
    // A valid future is a read that nobody has collected yet, so a second one is not started.
    if (names.isEmpty() || m_pictureReadAhead.valid())
        return;
    // The worker gets its own copy of the path and runs a static function, so it does not touch
    // the controller or its skin dictionary while the main thread goes on.
    m_pictureReadAhead = std::async(std::launch::async, &KavelController::readSkinPicture,
                                    m_skinManager->skinPath(names.first()));
}

KavelController::SkinPicture KavelController::readSkinPicture(const QString& bundlePath)
{
    // What showSkinOfSelectedRow reads from the bundle, short of its code, which loads on the
    // main thread only.
    SkinPicture result;
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(bundlePath);
    if (!bundle)
        return result;
    const QString fileName = QFileInfo(bundle->bundlePath()).completeBaseName();
    bundle->localizedString(QStringLiteral("Description"), QString(), fileName);
    result.path = bundle->pathForResource(fileName, QStringLiteral("jpg"));
    // An installed skin is the user's copy: a pipe or a giant in its picture's place shows none.
    if (!result.path.isEmpty())
        result.picture = PictureFile::read(result.path);
    // The version for the chooser is prepared on this thread too, which spares the main thread
    // that work. It stays null when the picture could not be read.
    if (!result.picture.isNull())
        result.shown = KavelSkinChooser::shownPicture(result.picture);
    return result;
}

QImage KavelController::readPicture(const QString& path, QImage* shown)
{
    // get() waits for the worker and leaves the future invalid, so the picture read ahead serves
    // at most one request. If it belongs to another path or is null, it is dropped and the file is
    // read directly.
    if (m_pictureReadAhead.valid()) {
        SkinPicture ahead = m_pictureReadAhead.get();
        if (ahead.path == path && !ahead.picture.isNull()) {
            *shown = ahead.shown;
            return ahead.picture;
        }
    }
    *shown = QImage();
    return PictureFile::read(path);
}

void KavelController::getNewSkinWindow()
{
    KavelSkinChooser* chooser = skinChooser();
    // An existing chooser may hold an older list, so the names are set each time before the
    // selected row is turned into a skin.
    chooser->setSkinNames(m_skinManager->availableSkins());
    showSkinOfSelectedRow();
    // Only a hidden chooser is centred; one already on screen stays where the person put it.
    if (!chooser->isVisible())
        centre(chooser);
    bringToFront(chooser);
}

void KavelController::selectSkin()
{
    showSkinOfSelectedRow();
}

void KavelController::okCreateNewWindow()
{
    const QString name = selectedSkinName();
    if (name.isEmpty())
        return;
    // The type is set before the document is made, because the document gets this controller and
    // can ask it for the skin.
    setSkinType(name);
    makeUntitledDocument();
    if (m_chooser)
        m_chooser->close();
}

// ---- the add-link entry ----

KavelAddLinkPanel* KavelController::addLinkPanel()
{
    if (!m_addLinkPanel) {
        m_addLinkPanel = new KavelAddLinkPanel;
        connect(m_addLinkPanel, &KavelAddLinkPanel::dockSelected, this, &KavelController::loadTabColumn);
        connect(m_addLinkPanel, &KavelAddLinkPanel::addRequested, this, &KavelController::addLinkViaService);
    }
    return m_addLinkPanel;
}

void KavelController::serviceAddLink(const QString& text)
{
    // Null means no request at all, while an empty text still opens the panel with an empty field.
    if (text.isNull())
        return;
    // Repeats the check made at the bus entry for callers that come here directly. The field would
    // otherwise cut the text at its maximum length and offer a different link.
    if (text.size() > kMaxLinkLength) {
        refuseLongLink();
        return;
    }
    if (alertNoDocksOpen())
        return;
    KavelAddLinkPanel* panel = addLinkPanel();
    panel->showMessage(QString());
    panel->linkField()->setText(text);
    loadDockColumn();
    if (!panel->isVisible())
        centre(panel);
    bringToFront(panel);
}

// Returns true when the alert was shown, and the caller then stops.
bool KavelController::alertNoDocksOpen()
{
    if (!m_documents.isEmpty())
        return false;
    DocumentPanels::shared().alert(nullptr, tr("Error"), tr("Sorry but no docks are open.  You cannot add a link to KavelDock."));
    return true;
}

void KavelController::refuseLongLink()
{
    if (alertNoDocksOpen())
        return;
    KavelAddLinkPanel* panel = addLinkPanel();
    // The refused text is not shown, not even in part, and a link left from an earlier request
    // goes as well. The message survives the clearing, since only typing hides it.
    panel->linkField()->clear();
    loadDockColumn();
    panel->showMessage(tr("The text is too long to be a link: a link has at most %1 characters.").arg(kMaxLinkLength));
    if (!panel->isVisible())
        centre(panel);
    bringToFront(panel);
}

void KavelController::getAddLinkPanel()
{
    // Opened from the menu, the panel starts with an empty field. It comes up even with no dock
    // open, and both columns are then empty.
    KavelAddLinkPanel* panel = addLinkPanel();
    panel->linkField()->clear();
    loadDockColumn();
    if (!panel->isVisible())
        centre(panel);
    bringToFront(panel);
}

void KavelController::loadDockColumn()
{
    KavelAddLinkPanel* panel = addLinkPanel();
    QListWidget* docks = panel->dockColumn();
    // Clearing the list and setting its row would each report a row change and load tabs while
    // m_browserDocuments is only partly filled. The signals stay blocked to the end, and the tabs
    // are loaded once by the direct call below.
    const QSignalBlocker blocker(docks);
    docks->clear();
    m_browserDocuments.clear();
    const QIcon icon(QPixmap::fromImage(KavelResources::image(QStringLiteral("docksmall"))));
    for (KavelDocument* document : std::as_const(m_documents)) {
        const QString name = document->displayName();
        docks->addItem(new QListWidgetItem(icon, name.isEmpty() ? tr("Untitled") : name));
        // Row n of the column stands for entry n here, so the two are always filled together.
        // Names would not do as a key, because two docks can share one.
        m_browserDocuments.append(document);
    }
    if (docks->count() > 0)
        docks->setCurrentRow(0);
    // With no docks the row is -1, which empties the tab column.
    loadTabColumn(docks->currentRow());
    docks->setFocus();
}

void KavelController::loadTabColumn(int dockRow)
{
    QListWidget* tabs = addLinkPanel()->tabColumn();
    tabs->clear();
    // The column has been cleared already, so a row out of range or a document that is gone leaves
    // it empty instead of showing another dock's tabs.
    if (dockRow < 0 || dockRow >= m_browserDocuments.size() || !m_browserDocuments.at(dockRow))
        return;
    const KavelSkinDataPtr windowData = m_browserDocuments.at(dockRow)->getWindowData();
    if (!windowData)
        return;
    const QIcon icon(QPixmap::fromImage(KavelResources::image(QStringLiteral("dir"))));
    for (const KavelViewDataPtr& tab : windowData->getTabData())
        tabs->addItem(new QListWidgetItem(icon, tab ? tab->getLabel() : QString()));
}

void KavelController::addLinkViaService()
{
    KavelAddLinkPanel* panel = addLinkPanel();
    QListWidgetItem* tabCell = panel->tabColumn()->currentItem();
    const int dockRow = panel->dockColumn()->currentRow();
    const QString text = panel->linkField()->text();
    // An item can be current without being selected, for example when the list has merely received
    // the focus. Only a tab the person really picked counts; otherwise the panel stays open for
    // another try.
    if (!tabCell || !tabCell->isSelected() || text.isEmpty())
        return;
    // The dock the person picked, not every dock that happens to share its name.
    KavelDocument* document =
        dockRow >= 0 && dockRow < m_browserDocuments.size() ? m_browserDocuments.at(dockRow).data() : nullptr;
    // The dock may have been closed since the column was filled. A closed document lives on until
    // its deferred deletion, so the pointer alone is not enough and it must still be in
    // m_documents.
    if (document && m_documents.contains(document) && !document->windowControllers().isEmpty()) {
        if (auto* skin = qobject_cast<SkinController*>(document->windowControllers().first())) {
            // Only the first line of the text is made into a link. The tab is handed on by its
            // label, not by its row.
            const KavelLinks::Link link = KavelLinks::linkFor(KavelLinks::firstLine(text));
            if (link.email)
                skin->addEmailLink(link.link, link.display, tabCell->text());
            else
                skin->addWebLink(link.link, link.display, tabCell->text());
        }
    }
    // Reached even when the dock was gone and nothing was added. Hiding the panel also clears the
    // field.
    panel->close();
}

// ---- screens ----

void KavelController::watchScreens()
{
    // Gives null when there is no application or one without a GUI, and then there are no screens
    // to follow.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui)
        return;
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &KavelController::applicationDidChangeScreenParameters);
        connect(screen, &QScreen::availableGeometryChanged, this, &KavelController::applicationDidChangeScreenParameters);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // The lambda keeps its own copy of watch, since the local one is gone when this method
    // returns. A new screen is watched first, so its later changes are not missed.
    connect(gui, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        applicationDidChangeScreenParameters();
    });
    connect(gui, &QGuiApplication::screenRemoved, this, &KavelController::applicationDidChangeScreenParameters);
    connect(gui, &QGuiApplication::primaryScreenChanged, this, &KavelController::applicationDidChangeScreenParameters);
}

void KavelController::applicationDidChangeScreenParameters()
{
    for (KavelDocument* document : std::as_const(m_documents)) {
        if (document->windowControllers().isEmpty())
            continue;
        // Only a dock's first window controller is asked, and the cast skips one that is not a
        // skin controller.
        if (auto* skin = qobject_cast<SkinController*>(document->windowControllers().first()))
            skin->resetWindowLocation();
    }
}

KavelPrefsController* KavelController::prefsController()
{
    // Made when first needed and then kept; the destructor deletes it.
    if (!m_prefs)
        m_prefs = new KavelPrefsController(*this);
    return m_prefs;
}
