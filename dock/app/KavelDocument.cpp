/*
 * Holds one dock as window data, reads and writes it as an archive file, and shows it through a
 * window controller made by a skin bundle. A load checks and, where needed, converts the decoded
 * data before it replaces the window data, which makeWindowControllers then hands to the skin.
 * Changing skins and reverting add the new window before closing the old one, and tell success by
 * the number of controllers having grown. UserDefaults sets the autosave timer, while
 * notifications mark the dock as changed, restart the timer or stop it.
 */
#include "KavelDocument.h"

#include "ArchiveReader.h"
#include "AtomicFile.h"
#include "ArchiveWriter.h"
#include "Bundle.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocumentHost.h"
#include "KavelPanels.h"
#include "KavelWindowData.h"
#include "LargePageHeap.h"
#include "NotificationCenter.h"
#include "PluginLoader.h"
#include "SkinController.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kAutoSave = QStringLiteral("KLAutoSave");
const QString kSaveTimeCheck = QStringLiteral("KLSaveTimeCheck");
const QString kInstalled = QStringLiteral("KLInstalled");
// Despite its wording, this is the tab location of window data that loadDataRepresentation takes
// as it is; data with another value goes through convertBeta1.
const QString kThisFormat = QStringLiteral("Obsolete");

// Below this (a few hundred thousand items) large pages gave no gain that could be measured.
constexpr qsizetype kLargeBlock = qsizetype(128) << 20;
// Caps the heap asked for ahead of a large load, which is otherwise twice the block: 200 MiB asks
// for 400 MiB, but 600 MiB asks for 1 GiB rather than 1.2.
constexpr qint64 kLargestReserve = qint64(1) << 30;

QString notADockFile()
{
    return QObject::tr("It is not a valid dock file.");
}

} // namespace

KavelDocument::KavelDocument(KavelDocumentHost& host, QObject* parent) : DocumentBase(parent), m_host(host)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Writes the starting preferences once, autosave on and every 10 minutes, and then sets the
    // flag so that later documents leave the person's choices alone. This must come before the
    // constructor reads kAutoSave below.
    if (!defaults.boolForKey(kInstalled)) {
        defaults.setBool(kAutoSave, true);
        defaults.setFloat(kSaveTimeCheck, 10.0f);
        defaults.setBool(kInstalled, true);
    }

    // The other methods use m_windowData without a null test, so it is set here and replaced only
    // by another object, never by null.
    m_windowData = KavelSkinData::create();
    m_windowData->setTabData({});

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // No sender is named here, so the handlers for one window compare the notification's object
    // with this dock's own window. The lambdas hold a plain this, which the destructor has to
    // unregister.
    center.addObserver(this, kNeedToSave, nullptr, [this](const Notification& n) { markWindowToSave(n); });
    center.addObserver(this, kToggleAutosave, nullptr, [this](const Notification& n) { toggleAutosave(n); });
    center.addObserver(this, DocumentWindowController::windowWillCloseNotification, nullptr,
                       [this](const Notification& n) { checkIfWindowClosed(n); });

    if (defaults.boolForKey(kAutoSave))
        startTimerFromDefaults();

    m_skinManager = m_host.getSkinManager();
}

KavelDocument::~KavelDocument()
{
    // Without this, a later notification would call a lambda whose document is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Turns the preference in minutes into a timer interval. Zero means no timer; 10 gives 600000 ms,
// while 0.5 and -3 both give 60000 ms.
std::optional<std::chrono::milliseconds> KavelDocument::autosaveInterval(float minutes)
{
    if (minutes == 0.0f)
        return std::nullopt;
    // A timer of under a minute would save while the user is still working, and a negative one
    // would fire without pause; the longest interval is what a timer can hold.
    constexpr double kLongestMinutes = double(std::numeric_limits<int>::max()) / 60000.0;
    // NaN is tested first because std::clamp would pass it through and llround has no defined
    // result for it. The upper limit is about 35791 minutes, the most milliseconds an int can
    // hold.
    double clamped = std::isnan(minutes) ? 1.0 : std::clamp(double(minutes), 1.0, kLongestMinutes);
    return std::chrono::milliseconds(qint64(std::llround(clamped * 60000.0)));
}

void KavelDocument::startTimerFromDefaults()
{
    const float minutes = UserDefaults::standard().floatForKey(kSaveTimeCheck);
    // Kept in seconds and before clamping: 10 minutes gives 600.
    m_autosaveTimeCheck = minutes * 60.0f;
    if (const std::optional<std::chrono::milliseconds> interval = autosaveInterval(minutes))
        startAutosaveTimer(*interval);
}

// Adds a window controller for the skin that the window data names, falling back to kFallbackSkin
// when that skin is not found. It reports no failure to the caller: changeSkins and revertFromFile
// compare the number of controllers before and after to learn whether a window was made.
void KavelDocument::makeWindowControllers()
{
    if (m_windowData->getType().isEmpty())
        m_windowData->setType(m_host.getSkinType());
    std::shared_ptr<Bundle> bundle = m_skinManager ? m_skinManager->getSkin(m_windowData->getType()) : nullptr;
    if (!bundle) {
        // The type changes in the window data too, so the dock names the skin it is really shown
        // with.
        m_windowData->setType(kFallbackSkin);
        bundle = m_skinManager ? m_skinManager->getSkin(kFallbackSkin) : nullptr;
    }
    if (!bundle) {
        qWarning().noquote() << "KavelDocument: no skin named" << m_windowData->getType() << "is installed";
        return;
    }
    if (const PluginClass* principal = bundle->principalClass()) {
        QObject* object = principal->instantiate();
        // The plugin's object has to be both a skin and a window controller. A null object fails
        // both casts and ends in the else branch, where deleting it does nothing.
        auto* skin = qobject_cast<SkinController*>(object);
        auto* controller = qobject_cast<DocumentWindowController*>(object);
        if (skin && controller) {
            skin->initWithData(m_windowData);
            addWindowController(controller);
            controller->setDocument(this);
            m_host.dressWindow(controller->window(), this);
        } else {
            qWarning().noquote() << "KavelDocument: the principal class of" << bundle->bundlePath()
                                 << "is not a skin window controller";
            delete object;
        }
    }
    m_bundleList.append(bundle->bundlePath());
}

void KavelDocument::removeWindowController(DocumentWindowController* controller)
{
    // Asked before the base class takes the controller off the list, since afterwards the answer
    // would be false for our own. deleteLater keeps the object alive until the event loop runs, so
    // controller code still on the call stack can finish.
    const bool ours = windowControllers().contains(controller);
    DocumentBase::removeWindowController(controller);
    if (ours)
        controller->deleteLater();
}

void KavelDocument::changeSkins()
{
    // A copy from before the switch, needed to find the old window and to see whether the new skin
    // added one.
    const QList<DocumentWindowController*> before = windowControllers();
    DocumentWindowController* old = before.isEmpty() ? nullptr : before.first();
    QWidget* panel = m_host.getChangingSkinsPanel();
    if (panel) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
        panel->show();
        panel->raise();
    }
    if (old && old->window())
        old->window()->hide();

    makeWindowControllers();

    if (old) {
        // The old window closes only once the new one is on the list. checkIfWindowClosed acts
        // only on a dock's sole window, so this order keeps the autosave timer running through a
        // change of skin.
        if (windowControllers().size() > before.size()) {
            old->close();
        } else {
            // The new skin made no window: keep the old one rather than lose the dock.
            old->showWindow();
        }
    }
    showWindows();
    updateChangeCount(ChangeDone);
    if (panel)
        panel->hide();
}

bool KavelDocument::revertToSaved()
{
    // Comes before fileName so that the path read next is the one the file has now.
    followRename();
    const QString path = fileName();
    if (path.isEmpty() || !isDocumentEdited())
        return false;
    const QList<DocumentWindowController*> before = windowControllers();
    QWidget* window = before.isEmpty() ? nullptr : before.first()->window();
    if (!KavelPanels::shared().confirm(window, tr("Revert to Saved"),
                                       tr("Do you want to revert to the most recently saved version of \u201c%1\u201d? "
                                          "Your current changes will be lost.")
                                           .arg(displayName()),
                                       tr("Revert"), tr("Cancel")))
        return false;
    return revertFromFile(path);
}

// Replaces the content without asking; revertToSaved does the asking. When the read fails the
// windows stay as they are, and when the new content gets no window the old ones are kept open.
bool KavelDocument::revertFromFile(const QString& path)
{
    const QList<DocumentWindowController*> before = windowControllers();
    if (!readFromFile(path))
        return false;
    // The saved dock gets a window of its own; the old one goes without a question.
    makeWindowControllers();
    if (windowControllers().size() > before.size()) {
        for (DocumentWindowController* old : before)
            old->close();
    }
    showWindows();
    return true;
}

void KavelDocument::setWindowData(const KavelSkinDataPtr& windowData)
{
    // The document takes a copy of its own, and null gives fresh, empty window data. Windows
    // already made were handed the earlier object, so call this before makeWindowControllers.
    m_windowData = windowData ? windowData->copy() : KavelSkinData::create();
}

// Both ways of saving go through here, so they write the same layout. The order is fixed:
// loadDataRepresentation requires exactly two blocks and decodes the second one as the window.
void KavelDocument::encodeDocument(ArchiveWriter& writer)
{
    // The file is an array of two archives kept as data, the bundles' and the window's, both
    // built in place in the file's bytes.
    if (writer.beginArray(2)) {
        writer.encodeArchiveData(QVariant(m_bundleList));
        writer.encodeArchiveData(m_windowData);
        writer.endArray();
    }
}

bool KavelDocument::writeRepresentation(AtomicFile& file, const QString&, QString* error)
{
    // The archive goes into the file in pieces as it is made: a dock of megabytes is on its way
    // to the disk before its last items are archived, and never whole in memory.
    class FileSink final : public ArchiveWriter::Sink
    {
    public:
        explicit FileSink(AtomicFile& file) : m_file(file) {}
        bool append(const char* bytes, qsizetype size) override { return check(m_file.write(bytes, size)); }
        bool overwrite(qint64 offset, const char* bytes, qsizetype size) override
        {
            // Lets the writer go back and change bytes that have already left its buffer for the
            // file.
            return check(m_file.writeAt(offset, bytes, size));
        }
        bool failed() const { return m_failed; }

    private:
        bool check(bool done)
        {
            // A failure sticks even if a later write succeeds, so that writeRepresentation can
            // tell a file error from an archiving error after finish.
            m_failed = m_failed || !done;
            return done;
        }
        AtomicFile& m_file;
        bool m_failed = false;
    };
    constexpr qsizetype kPieceSize = 2 << 20;

    FileSink sink(file);
    ArchiveWriter writer;
    writer.setSink(&sink, kPieceSize);
    encodeDocument(writer);
    QString why;
    if (writer.finish(&why)) {
        // Not kept: a file this large would not open again.
        if (writer.size() > kMaxFileSize) {
            *error = tooLargeToBeADocument();
            return false;
        }
        m_lastFileSize = writer.size();
        return true;
    }
    // Tested before the archive's own reason, because a failed write also makes finish fail and
    // the file's error is what the person needs to read.
    if (sink.failed()) {
        *error = file.errorString();
        return false;
    }
    qWarning().noquote() << "KavelDocument: cannot archive the dock:" << why;
    *error = tr("Its content could not be archived.");
    return false;
}

std::optional<QByteArray> KavelDocument::dataRepresentationOfType(const QString&, QString* error)
{
    // The bytes are about as many as the last time.
    QString why;
    ArchiveWriter writer;
    // Room for the last known size plus an eighth, so 8 MiB reserves 9 MiB and modest growth needs
    // no reallocation. The size comes from the last load or successful save.
    writer.reserve(m_lastFileSize + m_lastFileSize / 8);
    encodeDocument(writer);
    std::optional<QByteArray> file = writer.take(&why);
    if (!file) {
        qWarning().noquote() << "KavelDocument: cannot archive the dock:" << why;
        if (error)
            *error = tr("Its content could not be archived.");
        return file;
    }
    m_lastFileSize = file->size();
    return file;
}

bool KavelDocument::loadDataRepresentation(const QByteArray& data, const QString& type, QString* error)
{
    // A skin bundle is accepted with nothing read from it, and any other foreign type is refused.
    if (type != kDocumentType && type != kOtherDocumentType)
        return type == kSkinType;

    // Logs the technical reason, gives the person a plainer message, and returns false so that
    // each check can end in one return statement.
    const auto refuse = [error](const QString& why, const QString& forUser) {
        qWarning().noquote() << "KavelDocument: not a dock file:" << why;
        if (error)
            *error = forUser;
        return false;
    };

    QString why;
    // The two blocks are read here and dropped: they need not be copies of the file's bytes.
    const std::optional<QVariant> root = ArchiveReader::unarchiveReferringToData(data, {}, &why);
    if (!root)
        return refuse(why, notADockFile());
    if (root->metaType().id() != QMetaType::QVariantList)
        return refuse(QStringLiteral("its root is not an array"), notADockFile());
    const QVariantList blocks = root->toList();
    // The count is checked before at(1) is used below; the type check that follows ensures
    // toByteArray gives the block's real bytes.
    if (blocks.size() != 2)
        return refuse(QStringLiteral("its root array holds %1 blocks, not 2").arg(blocks.size()), notADockFile());
    for (const QVariant& block : blocks) {
        if (block.metaType().id() != QMetaType::QByteArray)
            return refuse(QStringLiteral("a block of its root array is not data"), notADockFile());
    }

    // The items of a dock of a million fill most of a gigabyte of fresh heap: grown ahead in large
    // pages, that is a page fault per 2 MB instead of per 4 KB, and fewer address-translation misses.
    if (const qsizetype block = blocks.at(1).toByteArray().size(); block > kLargeBlock)
        LargePageHeap::enable(std::size_t(std::min<qint64>(2 * qint64(block), kLargestReserve)));
    // The names of the first format are allowed as well, since convertBeta1 needs those objects
    // decoded before it can convert them.
    const ArchiveObjectPtr object = ArchiveReader::unarchiveObjectOf<ArchiveObject>(
        blocks.at(1).toByteArray(), KavelArchiving::allowedClasses() + KavelFirstFormat::classNames(), &why);
    if (!object)
        return refuse(QStringLiteral("its window block: ") + why, notADockFile());
    KavelSkinDataPtr window = std::dynamic_pointer_cast<KavelSkinData>(object);
    if (window)
        window = window->copy();
    // The cast gives null for an object of the older window class. That object, or window data
    // with another tab location, is rebuilt from the decoded original.
    if (!window || window->getTabLocation() != kThisFormat) {
        QString conversionError;
        window = convertBeta1(object, &conversionError);
        if (!window)
            return refuse(QStringLiteral("its window block holds no window data"), conversionError);
    }

    // Nothing below can refuse the file, so a failed load leaves the earlier window data and size
    // in place.
    m_lastFileSize = data.size();
    m_windowData = window->copy();
    const QString version = m_windowData->getVersion();
    // Converted data arrives here with version 2, so it also gets its links sorted and leaves with
    // 2.1. A file that already says 2.1 skips this step.
    if (version.isEmpty() || version == QLatin1String("2"))
        updateAppInfo(m_windowData);
    return true;
}

namespace {

// The two item classes name their link type accessor differently; these overloads let the one
// template below serve both.
QString linkTypeOf(const KavelItemData& item)
{
    return item.getType();
}

QString linkTypeOf(const KavelLauncherData& item)
{
    return item.getLinkType();
}

// The conversion reads the old window through the accessors the two window classes share.
template<class Window>
KavelSkinDataPtr convertWindow(Window& old)
{
    // Builds a new window and leaves the old one unchanged. Null tabs and items are dropped, so
    // the result holds none.
    auto window = KavelSkinData::create();
    window->setWindowFrameName(old.getWindowFrameName());
    window->setType(old.getType());
    window->setWindowColor(old.getWindowColor());
    window->setCanModifyBackground(old.getCanModifyBackground());
    window->setUsingDefaultColor(old.getUsingDefaultColor());
    window->setNotes(old.getNotes());
    window->setDefaultColor(old.getDefaultColor());
    window->setCurrentView(old.getCurrentView());
    window->setSkinName(old.getSkinName());
    window->setTabViewLabelFont(old.getTabViewLabelFont());
    window->setButtonSizeName(old.getButtonSizeName());
    window->setSpacing(old.getSpacing());

    QList<KavelViewDataPtr> tabs;
    for (const auto& oldTab : old.getTabData()) {
        if (!oldTab)
            continue;
        auto tab = KavelViewData::create();
        tab->setLabel(oldTab->getLabel());
        tab->setNotes(oldTab->getNotes());
        tab->setType(oldTab->getType());
        tab->setColorPath(oldTab->getColorPath());
        tab->setTabColor(oldTab->getTabColor());
        tab->setOrder(oldTab->getOrder());
        tab->setDefaultFont(oldTab->getDefaultFont());
        tab->setDefaultSound(oldTab->getDefaultSound());
        tab->setSpacing(oldTab->getSpacing());
        tab->setButtonSizeName(oldTab->getButtonSizeName());
        tab->setSoundChoice(oldTab->getSoundChoice());
        QList<KavelItemDataPtr> items;
        for (const auto& oldItem : oldTab->getItemData()) {
            if (!oldItem)
                continue;
            // Icon, click sound, label font and sizes are left behind: the item starts plain.
            auto item = KavelItemData::create();
            item->setLabel(oldItem->getLabel());
            item->setRawLink(oldItem->getRawLink());
            item->setNotes(oldItem->getNotes());
            item->setLaunchApp(oldItem->getLaunchApp());
            item->setCustomFont(false);
            item->setKlItemType(oldItem->getKlItemType());
            item->setType(linkTypeOf(*oldItem));
            item->setNotFound(oldItem->getNotFound());
            item->setSoundChoice(oldItem->getSoundChoice());
            items.append(item);
        }
        tab->setItemData(items);
        tabs.append(tab);
    }
    window->setTabData(tabs);
    // Version 2 makes loadDataRepresentation run updateAppInfo on the result.
    window->setVersion(QStringLiteral("2"));
    return window;
}

} // namespace

// Accepts either window class, the second being current window data with another tab location.
// Anything else, null included, gives null and a message when error is set.
KavelSkinDataPtr KavelDocument::convertBeta1(const ArchiveObjectPtr& oldData, QString* error)
{
    if (auto old = std::dynamic_pointer_cast<KavelWindowData>(oldData))
        return convertWindow(*old);
    if (auto old = std::dynamic_pointer_cast<KavelSkinData>(oldData))
        return convertWindow(*old);
    if (error)
        *error = notADockFile();
    return nullptr;
}

// Looks again at items linked as files and marks those whose link is an application as App; other
// link types stay untouched. It changes the given object, and the new version keeps a saved dock
// from going through this again.
void KavelDocument::updateAppInfo(const KavelSkinDataPtr& windowData)
{
    const Workspace& workspace = Workspace::shared();
    for (const KavelViewDataPtr& tab : windowData->getTabData()) {
        if (!tab)
            continue;
        for (const KavelItemDataPtr& item : tab->getItemData()) {
            if (item && item->getType() == KavelLinkType::File)
                item->setType(workspace.isApplication(item->getRawLink()) ? KavelLinkType::App : KavelLinkType::File);
        }
    }
    windowData->setVersion(QStringLiteral("2.1"));
}

// The suffix is compared without regard to case, and an unknown one gives an empty string.
QString KavelDocument::fileTypeForPath(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(kExtension, Qt::CaseInsensitive) == 0)
        return kDocumentType;
    if (suffix.compare(QLatin1String("klskin"), Qt::CaseInsensitive) == 0)
        return kSkinType;
    return {};
}

void KavelDocument::markWindowToSave(const Notification& notification)
{
    const QList<DocumentWindowController*> controllers = windowControllers();
    // A null object is turned away before the comparison, as it would otherwise match a controller
    // that has no window.
    if (controllers.isEmpty() || !notification.object || notification.object != controllers.first()->window())
        return;
    updateChangeCount(ChangeDone);
}

void KavelDocument::toggleAutosave(const Notification&)
{
    // Stopping first covers both cases: switched off, no timer remains; still on, it starts afresh
    // with the interval now in the preferences.
    stopAutosaveTimer();
    if (UserDefaults::standard().boolForKey(kAutoSave))
        startTimerFromDefaults();
}

void KavelDocument::checkIfWindowClosed(const Notification& notification)
{
    const QList<DocumentWindowController*> controllers = windowControllers();
    // Only the closing of the dock's last window counts. With two controllers, as during a change
    // of skin, the dock lives on and needs its timer.
    if (controllers.size() != 1 || !notification.object || controllers.first()->window() != notification.object)
        return;
    controllers.first()->saveWindowFrame();
    stopAutosaveTimer();
}

void KavelDocument::autosave()
{
    // A dock without windows is not autosaved, and the timer stops itself here if it is still
    // running.
    if (windowControllers().isEmpty()) {
        stopAutosaveTimer();
        return;
    }
    DocumentBase::autosave();
}
