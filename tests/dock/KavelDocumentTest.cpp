/*
 * Runs a dock document through its life against real files in a fresh home folder, with a fake
 * host and fake panels in place of the application and the person at it. A test makes a document,
 * with its skin window where it needs one, changes the window data, marks the change through the
 * notification centre and then saves, reads, autosaves, changes skins or closes. Results are read
 * back from the files on disk, the change count, the window and the panels' record of questions
 * and alerts. An edit and its mark are separate steps, so tests that save an edit post NeedToSave
 * for the window first.
 */
#include "KavelDocument.h"
#include "KavelNotifications.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "AtomicFile.h"
#include "DockDataComparisons.h"
#include "DockTestSupport.h"
#include "HostileFiles.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "NotificationCenter.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <iostream>
#include <optional>

using namespace std::chrono_literals;
using DockTestSupport::makeSkinBundle;

namespace {

// Holds what the tests share. The documents are locals of the test bodies, so they are gone before
// the host they were given by reference. Members are destroyed in reverse order: the panels first,
// then the host, and the folder with the skins after both.
class KavelDocumentTest : public ::testing::Test
{
protected:
    // The order matters: path() builds on home, and the skin bundles are written before the
    // manager is constructed on their folder, so it finds them whenever it looks. Pretender is a
    // bundle like the others except for the class it names, which lets tests reach the case of a
    // skin that is found but makes no window.
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        builtInSkins = plugIns.path() + "/Skins";
        makeSkinBundle(builtInSkins, "KLStandard", "TestSkinController");
        makeSkinBundle(builtInSkins, "Nocturne", "TestSkinController");
        makeSkinBundle(builtInSkins, "Pretender", "ClaimsToBeASkin");
        host = std::make_unique<FakeDocumentHost>(std::make_shared<KLSkinManager>(plugIns.path()));
    }

    // Gives a document without a window. Tests use it for the data alone, because no skin has run
    // yet and so no skin has added a first tab.
    std::unique_ptr<KavelDocument> newDocument() { return std::make_unique<KavelDocument>(*host); }

    // A document with its skin window, as the application makes one.
    std::unique_ptr<KavelDocument> openDocument()
    {
        // makeWindowControllers is the step that picks the skin, loads it and fills in the window
        // data. The size check fails the test here when the skin gave no window, before a later
        // step relies on one.
        auto document = newDocument();
        document->makeWindowControllers();
        EXPECT_EQ(document->windowControllers().size(), 1);
        return document;
    }

    // Null when the document has no window controller, so callers that need a window either assert
    // on it or have come through openDocument(). The pointer is fetched anew after a skin change
    // or a revert, because those replace the window.
    QWidget* windowOf(KavelDocument& document)
    {
        return document.windowControllers().isEmpty() ? nullptr : document.windowControllers().first()->window();
    }

    QString path(const QString& name) const { return home + "/" + name; }

    // Returns void because the ASSERT macros leave the function with a plain return, which also
    // means a failed open ends this helper and not the test. The bytes are flushed when the QFile
    // goes out of scope, so the file is complete once the call returns.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Marks an edit the way a skin window does: the window is the notification's object, and a
    // document counts the change if that object is its own window. Passing null or a foreign
    // widget is allowed and should count for none.
    static void needToSave(QObject* window)
    {
        NotificationCenter::defaultCenter().postNotification(KavelNotifications::NeedToSave, window);
    }

    QString home;
    QTemporaryDir plugIns;
    QString builtInSkins;
    std::unique_ptr<FakeDocumentHost> host;
    // Puts fake panels in place of the real ones while the fixture lives. Through panels.fake a
    // test sets the answers (savePath, review) and reads what was asked (savePanelRuns, reviews,
    // alerts). The records add up within a test, so loops clear the alerts each round.
    PanelsInstaller panels;
};

// The defaults are empty in a fresh home, so constructing the document is what sets KLInstalled,
// KLAutoSave and ten minutes. The timer then starts from those same values, and writing them does
// not count as an edit of the document.
TEST_F(KavelDocumentTest, TheFirstDocumentWritesTheFirstRunDefaultsAndStartsTheTimer)
{
    auto document = newDocument();
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("KLInstalled"));
    EXPECT_TRUE(defaults.boolForKey("KLAutoSave"));
    EXPECT_EQ(defaults.floatForKey("KLSaveTimeCheck"), 10.0f);
    EXPECT_TRUE(document->isAutosaveTimerRunning());
    EXPECT_EQ(document->autosaveTimerInterval(), 10min);
    EXPECT_TRUE(document->getWindowData()->getTabData().isEmpty());
    EXPECT_FALSE(document->isDocumentEdited());
}

// KLInstalled is what tells a first run from a later one. With it set beforehand the constructor
// leaves the other two settings alone; without it, false and 3 would be replaced by true and 10.
TEST_F(KavelDocumentTest, LaterDocumentsKeepTheUsersAutosaveSettings)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool("KLInstalled", true);
    defaults.setBool("KLAutoSave", false);
    defaults.setFloat("KLSaveTimeCheck", 3.0f);
    auto document = newDocument();
    EXPECT_FALSE(defaults.boolForKey("KLAutoSave"));
    EXPECT_EQ(defaults.floatForKey("KLSaveTimeCheck"), 3.0f);
    EXPECT_FALSE(document->isAutosaveTimerRunning());
}

// Covers the rule twice: first as the pure function from minutes to an interval, then through the
// defaults a new document reads when it starts its timer.
TEST_F(KavelDocumentTest, AutosaveIntervalsAreAtLeastOneMinuteAndZeroIsOff)
{
    struct Case
    {
        float minutes;
        std::optional<std::chrono::milliseconds> interval;
    };
    // Zero gives no interval at all, while anything else below one minute, negative or not a
    // number becomes one minute. Fractions count: 2.5 minutes are 150 seconds. The last value is
    // held to 35791 * 60000 + 23647 = 2147483647 milliseconds, the largest a 32-bit int holds, or
    // about 24.8 days.
    const Case cases[] = {
        {0.0f, std::nullopt}, {10.0f, 10min}, {1.0f, 1min},  {2.5f, 150s},
        {0.5f, 1min},         {-3.0f, 1min},  {NAN, 1min},   {1e30f, std::chrono::milliseconds(35791 * 60000 + 23647)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(KavelDocument::autosaveInterval(c.minutes), c.interval);
    }

    // KLInstalled has to be set before the first document is made, or its constructor would put
    // the first-run ten minutes over the zero under test.
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool("KLInstalled", true);
    defaults.setBool("KLAutoSave", true);
    defaults.setFloat("KLSaveTimeCheck", 0.0f);
    // Zero minutes keeps the timer off even though KLAutoSave is true. The document is a temporary
    // and is destroyed at the end of this statement, so it has no part in what follows.
    EXPECT_FALSE(newDocument()->isAutosaveTimerRunning());
    defaults.setFloat("KLSaveTimeCheck", -5.0f);
    auto document = newDocument();
    EXPECT_TRUE(document->isAutosaveTimerRunning());
    EXPECT_EQ(document->autosaveTimerInterval(), 1min);
}

// The document reads the settings when it is made and again when ToggleAutosave is posted, so code
// that changes them has to post the notification afterwards. It carries no window, unlike
// NeedToSave. The three rounds cover a new interval, switching off and switching on again from the
// stopped state.
TEST_F(KavelDocumentTest, ToggleAutosaveRestartsTheTimerFromTheDefaults)
{
    auto document = newDocument();
    UserDefaults& defaults = UserDefaults::standard();
    NotificationCenter& center = NotificationCenter::defaultCenter();

    defaults.setFloat("KLSaveTimeCheck", 3.0f);
    center.postNotification("ToggleAutosave");
    EXPECT_TRUE(document->isAutosaveTimerRunning());
    EXPECT_EQ(document->autosaveTimerInterval(), 3min);

    defaults.setBool("KLAutoSave", false);
    defaults.setFloat("KLSaveTimeCheck", 0.0f);
    center.postNotification("ToggleAutosave");
    EXPECT_FALSE(document->isAutosaveTimerRunning());

    defaults.setBool("KLAutoSave", true);
    defaults.setFloat("KLSaveTimeCheck", 10.0f);
    center.postNotification("ToggleAutosave");
    EXPECT_EQ(document->autosaveTimerInterval(), 10min);
}

// A new dock has no skin of its own, so it takes the host's skinType when its window is made. The
// name is written into the window data and the bundle's path into the bundle list, and both are
// saved with the dock.
TEST_F(KavelDocumentTest, ANewDockTakesTheApplicationsSkinAndTheSkinResolvesTheHostsClasses)
{
    host->skinType = "Nocturne";
    auto document = openDocument();
    EXPECT_EQ(document->getWindowData()->getType(), "Nocturne");
    EXPECT_EQ(document->getBundleList(), QStringList{plugIns.path() + "/Skins/Nocturne.klskin"});
    QWidget* window = windowOf(*document);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), "TestSkinWindow");
    // The skin made the first tab with the host's own class.
    ASSERT_EQ(document->getWindowData()->getTabData().size(), 1);
    EXPECT_EQ(document->getWindowData()->getTabData().first()->getType(), "Flinger");
}

// The skin name comes from the dock's data and so from whatever file was opened. It has to be
// looked up among the known skins, not joined to a folder, and a name that is not found is
// replaced in the data by KLStandard.
TEST_F(KavelDocumentTest, AnUnknownSkinNameFallsBackToTheStandardSkinAndNeverBecomesAPath)
{
    QTemporaryDir elsewhere;
    makeSkinBundle(elsewhere.path(), "Evil", "TestSkinController");
    // One plain unknown name and two that would lead to a real, loadable bundle if used as a path:
    // an absolute one and one that climbs out of the installed skins folder. Evil has the same
    // working class as the good skins, so loading it by mistake would succeed and show up in the
    // type and the bundle list.
    for (const QString& name : {QStringLiteral("Missing"), elsewhere.path() + "/Evil",
                                QDir(KLSkinManager::installedSkinsFolder()).relativeFilePath(elsewhere.path() + "/Evil")}) {
        SCOPED_TRACE(name.toStdString());
        auto document = newDocument();
        document->getWindowData()->setType(name);
        document->makeWindowControllers();
        EXPECT_EQ(document->getWindowData()->getType(), "KLStandard");
        EXPECT_EQ(document->getBundleList(), QStringList{plugIns.path() + "/Skins/KLStandard.klskin"});
        EXPECT_EQ(document->windowControllers().size(), 1);
    }
}

// Two different ways to end without a window. Pretender is found, so its bundle is recorded, but
// its class gives no window and there is no fall back to the standard skin. In the second half
// nothing is found at all, so the bundle list stays empty.
TEST_F(KavelDocumentTest, WithoutAUsableSkinTheDocumentHasNoWindow)
{
    auto pretender = newDocument();
    pretender->getWindowData()->setType("Pretender");
    pretender->makeWindowControllers();
    EXPECT_TRUE(pretender->windowControllers().isEmpty());
    EXPECT_EQ(pretender->getBundleList(), QStringList{plugIns.path() + "/Skins/Pretender.klskin"});

    // Takes away the skin that unknown names fall back to. The manager was built while the bundle
    // existed, so it has to load its list again before the next document is made.
    QFile::remove(builtInSkins + "/KLStandard.klskin/Contents/Info.plist");
    QDir(builtInSkins + "/KLStandard.klskin").removeRecursively();
    host->skins->loadSkins();
    auto nothing = newDocument();
    nothing->getWindowData()->setType("Missing");
    nothing->makeWindowControllers();
    EXPECT_TRUE(nothing->windowControllers().isEmpty());
    EXPECT_TRUE(nothing->getBundleList().isEmpty());
}

// The notification goes out through one shared centre, so with several documents open each has to
// compare the window with its own. The windowless document covers the case where there is nothing
// to compare with.
TEST_F(KavelDocumentTest, NeedToSaveCountsOnlyForTheDocumentsOwnWindow)
{
    auto document = openDocument();
    auto other = openDocument();
    auto windowless = newDocument();
    QWidget* window = windowOf(*document);
    QWidget stranger;

    // "[*]" is Qt's placeholder in a window title: it shows the modified mark while
    // isWindowModified() is true and nothing otherwise. The title therefore stays the same as the
    // document goes from clean to edited.
    EXPECT_EQ(window->windowTitle(), document->displayName() + "[*]");
    EXPECT_FALSE(window->isWindowModified());
    // Changes are counted, not just flagged, so two posts give two. The edited state and the
    // window's modified mark both follow from the count being above zero.
    needToSave(window);
    needToSave(window);
    EXPECT_EQ(document->changeCount(), 2);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(other->changeCount(), 0);
    EXPECT_EQ(windowless->changeCount(), 0);

    // Neither a widget that belongs to no document nor a missing object may touch the count, which
    // stays at 2. The post for the other document's window then moves that one from 0 to 1 and
    // leaves this one alone.
    needToSave(&stranger);
    needToSave(nullptr);
    EXPECT_EQ(document->changeCount(), 2);
    needToSave(windowOf(*other));
    EXPECT_EQ(document->changeCount(), 2);
    EXPECT_EQ(other->changeCount(), 1);
}

// The first save of a dock without a file name goes through the save panel and fixes the name; the
// second uses that name, so savePanelRuns stays at 1. A backup needs a previous file, so there is
// none after the first save.
TEST_F(KavelDocumentTest, SavingAsksForAFileOnceThenKeepsABackupOfThePreviousFile)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Work.kldock");
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
    EXPECT_EQ(document->fileName(), path("Work.kldock"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(windowOf(*document)->windowTitle(), "Work[*]");
    EXPECT_FALSE(windowOf(*document)->isWindowModified());
    const QByteArray first = TestEnvironment::readFile(path("Work.kldock"));
    EXPECT_FALSE(QFile::exists(path("Work~.kldock")));

    // The second save has to leave two versions side by side: Work~.kldock with the exact bytes of
    // the first save and Work.kldock with the new ones. The bytes kept in first are what tells
    // them apart.
    document->getWindowData()->setNotes("changed");
    needToSave(windowOf(*document));
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
    EXPECT_EQ(TestEnvironment::readFile(path("Work~.kldock")), first);
    EXPECT_NE(TestEnvironment::readFile(path("Work.kldock")), first);
    EXPECT_TRUE(panels.fake->alerts.isEmpty());
}

// A full disk (made on purpose here; a real small tmpfs where the machine allows it): the file
// and its backup keep their old bytes, the user sees the system's reason, the changes stay.
TEST_F(KavelDocumentTest, ASaveOntoAFullDiskKeepsTheOldFileAndTheBackup)
{
    // The same steps run twice, first with a write error injected into AtomicFile and then on a
    // file system that is really full. Where mounting is not allowed only the second round is
    // skipped, so the rule is still tested there.
    for (const bool realDisk : {false, true}) {
        SCOPED_TRACE(realDisk ? "tmpfs" : "injected");
        TestEnvironment::SmallFileSystem disk(256);
        if (realDisk && !disk.isMounted()) {
            std::cout << "[ SKIPPED  ] the small tmpfs: this machine does not allow mounting\n";
            continue;
        }
        const QString folder = realDisk ? disk.path() : path("");
        auto document = openDocument();
        needToSave(windowOf(*document));
        panels.fake->savePath = folder + "/Work.kldock";
        // Two saves are needed before the failure: the first makes the file, the second turns it
        // into the backup and writes a new one. With a single save there would be no backup whose
        // survival could be checked.
        ASSERT_TRUE(document->saveDocument());
        document->getWindowData()->setNotes("second");
        needToSave(windowOf(*document));
        ASSERT_TRUE(document->saveDocument());
        const QByteArray saved = TestEnvironment::readFile(folder + "/Work.kldock");
        const QByteArray backup = TestEnvironment::readFile(folder + "/Work~.kldock");
        ASSERT_FALSE(saved.isEmpty());

        document->getWindowData()->setNotes(QString(200000, 'n'));
        needToSave(windowOf(*document));
        panels.fake->alerts.clear();
        {
            // The fault lasts as long as its object, so the inner block ends it straight after the
            // save and later file work is not affected. It sits in an optional because the real
            // disk round needs none.
            std::optional<AtomicFile::FaultForTesting> fault;
            if (realDisk)
                ASSERT_TRUE(disk.fill());
            else
                fault.emplace(AtomicFile::Step::Write);
            EXPECT_FALSE(document->saveDocument());
        }
        EXPECT_EQ(TestEnvironment::readFile(folder + "/Work.kldock"), saved);
        EXPECT_EQ(TestEnvironment::readFile(folder + "/Work~.kldock"), backup);
        EXPECT_TRUE(document->isDocumentEdited());
        // Exactly one alert, checked with ASSERT because the next line indexes the list. The
        // reason is compared with strerror(ENOSPC) and not with a fixed text, so the test holds in
        // whatever language the system reports it.
        ASSERT_EQ(panels.fake->alerts.size(), 1);
        EXPECT_TRUE(panels.fake->alerts[0].message.contains(QString::fromLocal8Bit(strerror(ENOSPC))))
            << panels.fake->alerts[0].message.toStdString();
    }
}

// A dock of megabytes goes into its file in pieces as it is archived: the file holds exactly the
// bytes the dock archives to in memory and reads back whole; a disk that fills after the first
// pieces keeps the old file and says why.
TEST_F(KavelDocumentTest, ALargeDockGoesToItsFileInPiecesAsExactlyTheBytesItArchivesTo)
{
    auto document = openDocument();
    KavelSkinDataPtr data = document->getWindowData();
    data->setNotes("large");
    // Builds 60 tabs of 200 items, 12,000 in all, to reach a size that cannot pass as one small
    // write. Within a tab 20 items get a font of their own and 10 an icon, so fonts and pictures
    // also fall across the pieces.
    for (int t = 0; t < 60; ++t) {
        auto tab = KavelViewData::create();
        tab->setLabel(QString("Tab %1").arg(t));
        tab->setOrder(t);
        for (int i = 0; i < 200; ++i) {
            auto item = KavelItemData::create();
            item->setLabel(QString("Item %1-%2 \u00e9").arg(t).arg(i));
            item->setType(i % 3 ? "File" : "Web Link");
            item->setRawLink(QString("/home/jo/Documents/Project %1/File %2.txt").arg(t).arg(i));
            if (i % 10 == 0) {
                item->setCustomFont(true);
                item->setLabelFont(QFont("DejaVu Sans", 9 + i % 7));
            }
            if (i % 20 == 0) {
                QImage icon(32, 32, QImage::Format_ARGB32);
                // The tab number goes into red and the item number into green, both below 256, so
                // each of the 600 icons has a different colour. A picture that landed on the wrong
                // item would show in the comparison after reading.
                icon.fill(qRgba(t, i, 7, 200));
                icon.setPixel(i % 32, t % 32, qRgba(255, 0, 0, 255));
                item->setCustomIcon(true);
                item->setIconPicture(icon);
            }
            tab->getItemData().append(item);
        }
        data->getTabData().append(tab);
    }
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Large.kldock");
    ASSERT_TRUE(document->saveDocument());
    const QByteArray saved = TestEnvironment::readFile(path("Large.kldock"));
    // Guards the test itself: below 4 MiB the dock might no longer exercise writing in pieces, and
    // the comparison that follows would prove little.
    ASSERT_GT(saved.size(), 4 << 20);
    const std::optional<QByteArray> inMemory = document->dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
    ASSERT_TRUE(inMemory);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays, megabytes each, on a
    // failure. The two sizes are enough to see whether the file was cut short or differs in
    // content.
    EXPECT_TRUE(saved == *inMemory) << saved.size() << " bytes saved, " << inMemory->size() << " archived";

    auto reopened = newDocument();
    ASSERT_TRUE(reopened->readFromFile(path("Large.kldock")));
    expectSameArchivedWindow(*document->getWindowData(), *reopened->getWindowData());

    // Only the part with a disk that really fills needs the mount, so the test ends early here
    // without failing once the earlier checks are done.
    TestEnvironment::SmallFileSystem disk(3 << 10);
    if (!disk.isMounted()) {
        std::cout << "[ SKIPPED  ] the small tmpfs: this machine does not allow mounting\n";
        return;
    }
    // Puts a small dock on the disk first, so there is an old file that the failed save must leave
    // as it was. It is saved just once and therefore has no backup beside it.
    auto small = openDocument();
    needToSave(windowOf(*small));
    panels.fake->savePath = disk.path() + "/Large.kldock";
    ASSERT_TRUE(small->saveDocument());
    const QByteArray before = TestEnvironment::readFile(disk.path() + "/Large.kldock");
    // The large dock read back above is now pointed at the small dock's file. It was read without
    // a window and needs one before needToSave can reach it; setFileName then lets the save go to
    // the small disk without the panel.
    reopened->makeWindowControllers();
    reopened->setFileName(disk.path() + "/Large.kldock");
    needToSave(windowOf(*reopened));
    panels.fake->alerts.clear();
    EXPECT_FALSE(reopened->saveDocument());
    EXPECT_EQ(TestEnvironment::readFile(disk.path() + "/Large.kldock"), before);
    EXPECT_TRUE(reopened->isDocumentEdited());
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_TRUE(panels.fake->alerts[0].message.contains(QString::fromLocal8Bit(strerror(ENOSPC))))
        << panels.fake->alerts[0].message.toStdString();
    // The old file has to be the one thing left: no half-written temporary file and no backup.
    // Hidden and system entries are listed too, because a leftover could have a name starting with
    // a dot.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1)
        << QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(' ').toStdString();
}

// Cancelling and failing both return false and keep the document edited, but they differ for the
// person: a cancel was their own choice and shows no alert, a failure shows one that names the
// file.
TEST_F(KavelDocumentTest, ACancelledOrFailedSaveKeepsTheChanges)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath.reset();
    EXPECT_FALSE(document->saveDocument());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(panels.fake->alerts.isEmpty());

    // The cancelled save left the document without a name, so this save asks again and gets a path
    // in a folder that does not exist. The missing folders are not created for it; the save fails
    // instead.
    panels.fake->savePath = path("no/such/folder/Dock.kldock");
    EXPECT_FALSE(document->saveDocument());
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_EQ(panels.fake->alerts[0].title, "Error");
    EXPECT_TRUE(panels.fake->alerts[0].message.contains("Dock.kldock"));
}

// A dock file its owner made read-only is not replaced: the save is refused with the reason and
// the changes stay; once the owner allows it again, the same save goes through.
TEST_F(KavelDocumentTest, ASaveOntoADockFileItsOwnerMadeReadOnlyIsRefusedWithTheReason)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Locked.kldock");
    ASSERT_TRUE(document->saveDocument());
    const QByteArray saved = TestEnvironment::readFile(path("Locked.kldock"));
    // Replacing a file by renaming another over it needs permission on the folder, not on the
    // file, so mode 0444 would not stop such a save by itself. The mode of the existing file has
    // to be looked at for the refusal to happen.
    ASSERT_EQ(::chmod(QFile::encodeName(path("Locked.kldock")).constData(), 0444), 0);

    document->getWindowData()->setNotes("changed");
    needToSave(windowOf(*document));
    panels.fake->alerts.clear();
    EXPECT_FALSE(document->saveDocument());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(TestEnvironment::readFile(path("Locked.kldock")), saved);
    // The refusal comes before the backup step has left a trace: a save that does not happen must
    // not leave a copy of the file either.
    EXPECT_FALSE(QFile::exists(path("Locked~.kldock")));
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_TRUE(panels.fake->alerts[0].message.contains("Locked.kldock"));
    EXPECT_TRUE(panels.fake->alerts[0].message.contains("read-only")) << panels.fake->alerts[0].message.toStdString();

    // The same document is saved again with no new edit in between. It still counts as changed
    // from the refused save, which is why this one writes.
    ASSERT_EQ(::chmod(QFile::encodeName(path("Locked.kldock")).constData(), 0644), 0);
    EXPECT_TRUE(document->saveDocument());
    EXPECT_NE(TestEnvironment::readFile(path("Locked.kldock")), saved);
}

// Goes from a dock to its file, to a second document and to a second file. The first tab comes
// from the skin and Links is added after it, so current view 1, counted from zero, is the added
// tab.
TEST_F(KavelDocumentTest, AWholeDockFileRoundTrips)
{
    auto document = openDocument();
    KavelSkinDataPtr data = document->getWindowData();
    data->setWindowFrameName("Dock 7");
    data->setNotes("notes");
    data->setCurrentView(1);
    data->setWindowColor(QColor(12, 34, 56));
    data->addSkinPrefsData("KLStandard", {{"Location", "Left"}, {"Size", 2.5}});
    auto tab = KavelViewData::create();
    tab->setLabel("Links");
    tab->setOrder(1);
    for (int i = 0; i < 3; ++i) {
        auto item = KavelItemData::create();
        item->setLabel(QString("Item %1").arg(i));
        item->setType("Web Link");
        item->setRawLink(QString("http://example.org/%1").arg(i));
        // Both values describe the moment and not the dock, so they are set here to prove that
        // they do not survive: after reading, notFound is false and the launch link is null again.
        item->setNotFound(true);
        item->setLaunchLink("stale");
        tab->getItemData().append(item);
    }
    data->getTabData().append(tab);
    panels.fake->savePath = path("Round.kldock");
    ASSERT_TRUE(document->saveDocument());

    auto reopened = newDocument();
    ASSERT_TRUE(reopened->readFromFile(path("Round.kldock")));
    EXPECT_EQ(reopened->fileName(), path("Round.kldock"));
    EXPECT_FALSE(reopened->isDocumentEdited());
    KavelSkinDataPtr back = reopened->getWindowData();
    expectSameArchivedWindow(*document->getWindowData(), *back);
    EXPECT_EQ(back->getDefaultColor(), KavelSkinData::systemWindowBackgroundColor());
    // Looks at the last tab because the first is the skin's own; the three items with the stale
    // values are in the one added here.
    for (const KavelItemDataPtr& item : back->getTabData().last()->getItemData()) {
        EXPECT_FALSE(item->getNotFound());
        EXPECT_TRUE(item->getLaunchLink().isNull());
    }

    // The file: an array of two data blocks, the bundle paths first.
    const std::optional<QVariant> root = ArchiveReader::unarchive(TestEnvironment::readFile(path("Round.kldock")), {});
    ASSERT_TRUE(root);
    const QVariantList blocks = root->toList();
    ASSERT_EQ(blocks.size(), 2);
    // Each block is an archive of its own stored as bytes in the outer one, so it takes a second
    // unarchive to see what is inside. The dock used one skin, so the paths are a list of one.
    const std::optional<QVariant> paths = ArchiveReader::unarchive(blocks[0].toByteArray(), {});
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->toList(), (QVariantList{plugIns.path() + "/Skins/KLStandard.klskin"}));

    // Saving what was read gives the same bytes.
    reopened->makeWindowControllers();
    // saveDocumentAs asks for a path although the document has a name, which leaves Round.kldock
    // in place for the comparison. Equal bytes mean that reading loses nothing the writer stores
    // and that the order in the archive is stable.
    panels.fake->savePath = path("Again.kldock");
    ASSERT_TRUE(reopened->saveDocumentAs());
    EXPECT_EQ(TestEnvironment::readFile(path("Again.kldock")), TestEnvironment::readFile(path("Round.kldock")));
}

// Compares what the writer makes now with a file kept in the test data, so a change of the format
// cannot pass unnoticed. The document gets no window on purpose: a skin would add its own tab and
// the path of a temporary folder, which differs on each run.
TEST_F(KavelDocumentTest, ADockFileMatchesItsGoldenFileAndReadsBack)
{
    auto document = newDocument();
    KavelSkinDataPtr data = document->getWindowData();
    // Font, size and colours are given explicitly because they are archived. Values taken from the
    // system could differ between machines and break the comparison byte by byte.
    QFont font("DejaVu Sans");
    font.setPointSizeF(12);
    data->setType("KLStandard");
    data->setWindowFrameName("Golden");
    data->setWindowColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f, 1.0f));
    data->setDefaultColor(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f));
    data->setTabViewLabelFont(font);
    data->addSkinPrefsData("KLStandard", {{"Location", "Right"}});
    auto tab = KavelViewData::create();
    tab->setLabel("Apps");
    tab->setDefaultFont(font);
    tab->setTabColor(Qt::white);
    for (const char* link : {"/Applications/Tallyo.app", "mailto:jo@example.org"}) {
        auto item = KavelItemData::create();
        item->setRawLink(link);
        // Takes the part after the last slash, so the first link gives Tallyo.app. The mail link
        // has no slash and stays whole.
        item->setLabel(QString(link).section('/', -1));
        item->setType(QString(link).startsWith("mailto:") ? "Email" : "App");
        tab->getItemData().append(item);
    }
    data->getTabData().append(tab);
    const std::optional<QByteArray> bytes = document->dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
    ASSERT_TRUE(bytes);

    const QString golden = SUITE_TEST_DATA "/Golden.kldock";
    ASSERT_TRUE(QFile::exists(golden)) << "missing golden file; this build writes:\n" << bytes->toHex().toStdString();
    // Compared as hex so that a difference is readable in the failure output. The golden file is
    // then read back as well, since matching bytes alone would not show that the reader
    // understands them.
    EXPECT_EQ(bytes->toHex().toStdString(), TestEnvironment::readFile(golden).toHex().toStdString());
    auto reopened = newDocument();
    ASSERT_TRUE(reopened->readFromFile(golden));
    expectSameArchivedWindow(*data, *reopened->getWindowData());
}

// A dock written before its icons were stored as compressed pixels (as PNG) reads, and saved
// again keeps the very same picture.
TEST_F(KavelDocumentTest, ADockWhoseIconsArePngReadsAndKeepsItsPictures)
{
    // A picture in which red, green and opacity all change from pixel to pixel, the opacity from
    // 255 down to 143. A swapped axis, a lost alpha channel or rounding from premultiplied colours
    // would each change some pixel.
    QImage expected(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected.setPixel(x, y, qRgba(x * 32, y * 32, 200, 255 - x * 16));
    // Run on the document read from the old file and again on the one read after saving, so both
    // have to pass the same checks. Plain covers an item without a picture, which must not gain
    // one on the way.
    const auto check = [&](KavelDocument& document) {
        const QList<KavelViewDataPtr> tabs = document.getWindowData()->getTabData();
        ASSERT_EQ(tabs.size(), 1);
        const QList<KavelItemDataPtr> items = tabs.first()->getItemData();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items.at(0)->getLabel(), "Painted");
        EXPECT_TRUE(items.at(0)->getCustomIcon());
        EXPECT_TRUE(sameImage(items.at(0)->getIconPicture(), expected));
        EXPECT_EQ(items.at(1)->getLabel(), "Plain");
        EXPECT_TRUE(items.at(1)->getIconPicture().isNull());
    };
    auto before = newDocument();
    ASSERT_TRUE(before->readFromFile(SUITE_TEST_DATA "/PngIcon.kldock"));
    check(*before);
    ASSERT_TRUE(before->saveToFile(path("Now.kldock"), KavelDocument::kDocumentType));
    // A PNG stream carries the letters PNG in its signature, so their absence shows that the
    // picture was stored in the other form and not copied through.
    EXPECT_FALSE(TestEnvironment::readFile(path("Now.kldock")).contains("PNG"));
    auto now = newDocument();
    ASSERT_TRUE(now->readFromFile(path("Now.kldock")));
    check(*now);
}

// A tab's background may be a tiled picture: it is kept with the colour under it, and a dock
// without one is written exactly as older versions wrote it.
TEST_F(KavelDocumentTest, APatternColourIsKeptAndAnOldDockFileWritesBackUnchanged)
{
    const QString golden = SUITE_TEST_DATA "/Golden.kldock";
    auto old = newDocument();
    ASSERT_TRUE(old->readFromFile(golden));
    EXPECT_TRUE(old->getWindowData()->getTabData().first()->getTabPattern().isNull());
    // The old dock archived again before anything is changed. It is the reference for the last
    // check, where the dock has had a pattern and lost it.
    const QByteArray plain = old->dataRepresentationOfType(KavelDocument::kDocumentType, nullptr).value_or(QByteArray());
    EXPECT_FALSE(plain.contains("PatternColor"));

    QImage sand(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            sand.setPixelColor(x, y, QColor(40 * x, 60 * y, 200, 255 - 10 * x));
    // The list holds shared pointers, so changes made through tab reach the document's own data
    // and are in the file that saveToFile writes.
    KavelViewDataPtr tab = old->getWindowData()->getTabData().first();
    tab->setTabColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f));
    tab->setTabPattern(sand);
    tab->setColorPath(home + "/Library/KavelDock/Backgrounds");
    ASSERT_TRUE(old->saveToFile(path("Pattern.kldock"), KavelDocument::kDocumentType));
    auto reopened = newDocument();
    ASSERT_TRUE(reopened->readFromFile(path("Pattern.kldock")));
    const KavelViewDataPtr back = reopened->getWindowData()->getTabData().first();
    // QImage comparison also looks at the format, and the picture may come back in another one, so
    // it is brought to ARGB32 before its pixels are compared. The tile has to keep its 6 by 4 size
    // in the brush too.
    EXPECT_EQ(back->getTabPattern().convertToFormat(QImage::Format_ARGB32), sand);
    EXPECT_EQ(back->getTabColor(), tab->getTabColor());
    EXPECT_EQ(back->getColorPath(), tab->getColorPath());
    EXPECT_EQ(back->getTabBrush().textureImage().size(), QSize(6, 4));

    EXPECT_TRUE(TestEnvironment::readFile(path("Pattern.kldock")).contains("PatternColor"));

    // A plain colour replaces the pattern, and the file is the old form again, byte for byte.
    back->setTabColor(Qt::white);
    back->setColorPath("");
    EXPECT_EQ(reopened->dataRepresentationOfType(KavelDocument::kDocumentType, nullptr).value_or(QByteArray()).toHex(),
              plain.toHex());
}

// Covers a dock that says version 2 and one with no version at all. In both cases the version
// reads 2.1 once the file is open, so later code can rely on the present one.
TEST_F(KavelDocumentTest, ADocumentOfVersionTwoIsBroughtUpToDateWhenRead)
{
    for (const QString& version : {QStringLiteral("2"), QString()}) {
        SCOPED_TRACE(version.toStdString());
        auto document = newDocument();
        document->getWindowData()->setVersion(version);
        panels.fake->savePath = path("Old.kldock");
        ASSERT_TRUE(document->saveDocumentAs());
        auto reopened = newDocument();
        ASSERT_TRUE(reopened->readFromFile(path("Old.kldock")));
        EXPECT_EQ(reopened->getWindowData()->getVersion(), "2.1");
    }
}

// Archives that are not dock files, each refused with an alert naming the file.
TEST_F(KavelDocumentTest, FilesThatAreNotDockArchivesAreRefusedAndLeaveEverythingAsItWas)
{
    QuietLog quiet;
    const auto archive = [](const QVariant& root) { return ArchiveWriter::archive(root).value(); };
    // Wraps a root object in the proper outer form, an array of two blocks with an empty path list
    // first. That way a wrong class or a missing window is found inside an otherwise well-formed
    // file, while the other cases break the outer form itself.
    const auto dockFile = [&](const QVariant& windowBlockRoot) {
        const QByteArray paths = archive(QVariant(QVariantList{}));
        return archive(QVariantList{paths, archive(windowBlockRoot)});
    };
    struct Case
    {
        const char* file;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Empty.kldock", QByteArray()},
        {"Text.kldock", QByteArray("<?xml version=\"1.0\"?><plist/>")},
        {"Truncated.kldock", dockFile(QVariant::fromValue(ArchiveObjectPtr(KavelSkinData::create()))).chopped(9)},
        {"NotAnArray.kldock", archive(QVariant("a string"))},
        {"ThreeBlocks.kldock", archive(QVariantList{QByteArray(), QByteArray(), QByteArray()})},
        {"OneBlock.kldock", archive(QVariantList{QByteArray()})},
        {"NotData.kldock", archive(QVariantList{QByteArray(), QString("x")})},
        {"WrongClass.kldock", dockFile(QVariant::fromValue(ArchiveObjectPtr(KavelViewData::create())))},
        {"NilWindow.kldock", dockFile(QVariant())},
        {"Garbage.kldock", archive(QVariantList{QByteArray(), QByteArray("SARC\x01junk")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        panels.fake->alerts.clear();
        writeFile(path(c.file), c.bytes);
        auto document = newDocument();
        // Comparing the pointers shows more than equal content: after a refusal the document must
        // still hold the very same data object. A reader therefore has to finish checking before
        // it puts anything into the document.
        const KavelSkinDataPtr before = document->getWindowData();
        EXPECT_FALSE(document->readFromFile(path(c.file)));
        EXPECT_EQ(document->getWindowData(), before);
        EXPECT_TRUE(document->fileName().isEmpty());
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(TestEnvironment::readFile(path(c.file)), c.bytes);
        ASSERT_EQ(panels.fake->alerts.size(), 1);
        EXPECT_EQ(panels.fake->alerts[0].title, "Error");
        EXPECT_TRUE(panels.fake->alerts[0].message.contains(c.file)) << panels.fake->alerts[0].message.toStdString();
    }
}

// A dock of a million items cut short: its window block claims 460 MB and the file ends long
// before, once right after the block's start and once as a sparse file larger than 256 MB. Either
// is read, refused with one alert, and the file and the document stay as they were.
TEST_F(KavelDocumentTest, ATruncatedDockOfAMillionItemsIsRefusedAndLeftAsItIs)
{
    QuietLog quiet;
    const QByteArray paths = ArchiveWriter::archive(QVariant(QVariantList{})).value();
    const QByteArray window = ArchiveWriter::archive(ArchiveObjectPtr(KavelSkinData::create())).value();
    const QByteArray whole = ArchiveWriter::archive(QVariantList{paths, window}).value();
    // The window block is the last thing in the file, its length the four bytes before it.
    char claimed[4];
    // 460 << 20 is 482,344,960 bytes, which fits in 32 bits. Only this length is changed; the
    // bytes of the window block behind it stay those of an empty dock.
    qToLittleEndian(quint32(460) << 20, claimed);
    const QByteArray cut = whole.left(whole.size() - window.size() - 4) + QByteArray(claimed, 4) + window;
    struct Case
    {
        const char* file;
        qint64 size;
    };
    // Cut keeps its length, so the file ends where the real block does. Sparse is extended to 300
    // MiB, still less than the 460 MiB claimed, so both files end before the block does. A reader
    // that set aside the claimed size first would pay for it here.
    const Case cases[] = {{"Cut.kldock", cut.size()}, {"Sparse.kldock", qint64(300) << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        panels.fake->alerts.clear();
        writeFile(path(c.file), cut);
        ASSERT_TRUE(QFile::resize(path(c.file), c.size));
        // Taken after the resize, which changes the time itself. Any later difference would come
        // from the reader.
        const QDateTime modified = QFileInfo(path(c.file)).lastModified();
        auto document = newDocument();
        const KavelSkinDataPtr before = document->getWindowData();
        EXPECT_FALSE(document->readFromFile(path(c.file)));
        EXPECT_EQ(document->getWindowData(), before);
        EXPECT_TRUE(document->fileName().isEmpty());
        ASSERT_EQ(panels.fake->alerts.size(), 1);
        const QString message = panels.fake->alerts[0].message;
        EXPECT_TRUE(message.contains(c.file) && message.contains("not a valid dock file")) << message.toStdString();
        QFile file(path(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), c.size);
        // Reads back only the bytes that were written, as the rest of the sparse file is a hole of
        // up to 300 MiB.
        EXPECT_EQ(file.read(cut.size()), cut);
        EXPECT_EQ(QFileInfo(path(c.file)).lastModified(), modified);
    }
}

// A dock file that is a device, a pipe, a folder or a sparse giant is refused at once with one alert.
TEST_F(KavelDocumentTest, ADockFileThatIsNotARegularFileOrTooLargeIsRefusedWithoutReadingIt)
{
    QuietLog quiet;
    // The size is cast before the shift because 4 << 30 does not fit in an int. It is used for the
    // sparse case, whose refusal speaks of the size; the others are refused for not being regular
    // files.
    for (const HostileFiles::Case& c : HostileFiles::make(home + "/hostile", "Dock.kldock", qint64(4) << 30, false)) {
        SCOPED_TRACE(c.name.toStdString());
        panels.fake->alerts.clear();
        auto document = newDocument();
        EXPECT_FALSE(document->readFromFile(c.path));
        EXPECT_TRUE(document->fileName().isEmpty());
        ASSERT_EQ(panels.fake->alerts.size(), 1);
        const QString message = panels.fake->alerts[0].message;
        EXPECT_TRUE(message.contains("Dock.kldock")) << message.toStdString();
        EXPECT_TRUE(c.name.contains("sparse") ? message.contains("too large") : message.contains("not a file"))
            << message.toStdString();
    }
}

// The largest dock the reader takes is the largest the writer makes; the refusal names that size.
TEST_F(KavelDocumentTest, ADockPastTheLargestSizeIsRefusedNamingTheSize)
{
    QuietLog quiet;
    QFile sparse(path("Huge.kldock"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. Resizing an empty file
    // leaves a hole, so no gigabyte has to be written for it.
    ASSERT_TRUE(sparse.resize(DocumentBase::kMaxFileSize + 1));
    sparse.close();
    auto document = newDocument();
    EXPECT_FALSE(document->readFromFile(sparse.fileName()));
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    const QString message = panels.fake->alerts[0].message;
    EXPECT_TRUE(message.contains("too large to be a document of this application: more than 1025 MB"))
        << message.toStdString();
}

TEST_F(KavelDocumentTest, TheAutosaveTimerSavesAnEditedDockAndStopsWithoutAWindow)
{
    auto document = openDocument();
    // The dock gets its file name here, so the timer can save later without a panel; savePanelRuns
    // must still be 1 afterwards.
    panels.fake->savePath = path("Auto.kldock");
    ASSERT_TRUE(document->saveDocument());
    const QByteArray before = TestEnvironment::readFile(path("Auto.kldock"));

    document->getWindowData()->setNotes("typed since the last save");
    needToSave(windowOf(*document));
    // Replaces the interval from the defaults with a short one. Waiting with qWaitFor runs the
    // event loop, without which the timer could not fire. After the save it keeps running for the
    // next edit.
    document->startAutosaveTimer(20ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !document->isDocumentEdited(); }, 5000));
    EXPECT_NE(TestEnvironment::readFile(path("Auto.kldock")), before);
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
    EXPECT_TRUE(document->isAutosaveTimerRunning());

    auto windowless = newDocument();
    // The change is counted directly because NeedToSave finds a document by its window and this
    // one has none. The timer stops itself when it fires, and the unsaved change is kept.
    windowless->updateChangeCount(DocumentBase::ChangeDone);
    windowless->startAutosaveTimer(10ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowless->isAutosaveTimerRunning(); }, 5000));
    EXPECT_TRUE(windowless->isDocumentEdited());
}

// Calls autosave directly instead of waiting for the timer. Without a file name it goes through
// the same save panel as a save by hand, so a person can meet that panel without having asked for
// it.
TEST_F(KavelDocumentTest, AutosaveOfADockNeverSavedAsksForAFile)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Named.kldock");
    document->autosave();
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
    EXPECT_TRUE(QFile::exists(path("Named.kldock")));
    document->autosave(); // nothing changed since: no save, no panel
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
}

TEST_F(KavelDocumentTest, ChangingSkinsReplacesTheWindowAndRecordsEveryBundle)
{
    auto document = openDocument();
    QPointer<QWidget> first = windowOf(*document);
    first->show();
    document->getWindowData()->setType("Nocturne");
    document->changeSkins();
    // The old window is deleted later and not at once, which normally happens in the event loop.
    // Sending those events by hand makes the deletion happen now, and the QPointer turns null to
    // show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The new window is visible because the old one was. Closing the old one must not be taken for
    // the last window closing, or the document would be closed along with it.
    ASSERT_EQ(document->windowControllers().size(), 1);
    EXPECT_TRUE(windowOf(*document)->isVisible());
    EXPECT_EQ(document->changeCount(), 1);
    EXPECT_FALSE(document->isClosed());

    document->getWindowData()->setType("KLStandard");
    document->changeSkins();
    // The list is a history and not a set: each window that is made appends its bundle, so going
    // from KLStandard to Nocturne and back leaves three entries with KLStandard twice. Each change
    // of skin also counts as one edit.
    EXPECT_EQ(document->getBundleList(),
              (QStringList{plugIns.path() + "/Skins/KLStandard.klskin", plugIns.path() + "/Skins/Nocturne.klskin",
                           plugIns.path() + "/Skins/KLStandard.klskin"}));
    EXPECT_EQ(document->changeCount(), 2);
}

// The new window has to exist before the old one is given up. Pretender gives none, so the dock
// keeps the same window object, still visible, and the document stays open.
TEST_F(KavelDocumentTest, ASkinChangeThatMakesNoWindowKeepsTheOldOne)
{
    auto document = openDocument();
    QWidget* window = windowOf(*document);
    window->show();
    document->getWindowData()->setType("Pretender");
    document->changeSkins();
    ASSERT_EQ(document->windowControllers().size(), 1);
    EXPECT_EQ(windowOf(*document), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(document->isClosed());
}

TEST_F(KavelDocumentTest, ClosingTheLastWindowReviewsChangesSavesTheFrameAndStopsTheTimer)
{
    auto document = openDocument();
    QSignalSpy closed(document.get(), &DocumentBase::documentClosed);
    QWidget* window = windowOf(*document);
    window->setGeometry(40, 50, 300, 200);
    window->show();
    needToSave(window);

    // Cancel in the review stops the close as a whole: close() returns false, no signal is sent
    // and the autosave goes on. The document stays edited, so the next attempt asks again.
    panels.fake->review = DocumentPanels::Review::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(panels.fake->reviews, 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(document->isAutosaveTimerRunning());

    panels.fake->review = DocumentPanels::Review::DontSave;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(document->isAutosaveTimerRunning());
    EXPECT_TRUE(document->windowControllers().isEmpty());
    // The frame is stored as x, y, width and height under a key with the skin window's name. The
    // position is read from the window and not assumed to be 40 and 50, because the platform may
    // place it elsewhere.
    EXPECT_EQ(UserDefaults::standard().stringForKey("NSWindow Frame TestSkin"),
              QString("%1 %2 300 200").arg(window->geometry().x()).arg(window->geometry().y()));
}

// A dock file renamed in a file manager is saved under its new name: the old name is not made
// again and the renamed file does not keep the old content.
TEST_F(KavelDocumentTest, ADockFileRenamedWhileOpenIsSavedUnderItsNewName)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Carmine.kldock");
    ASSERT_TRUE(document->saveDocument());
    // The rename happens behind the document's back and nothing tells it. The following save has
    // to find out by itself, and takes over the new name for the file, the title and later saves.
    ASSERT_TRUE(QFile::rename(path("Carmine.kldock"), path("Red.kldock")));

    document->getWindowData()->setNotes("changed after the rename");
    needToSave(windowOf(*document));
    ASSERT_TRUE(document->saveDocument());
    EXPECT_FALSE(QFile::exists(path("Carmine.kldock")));
    EXPECT_EQ(document->fileName(), path("Red.kldock"));
    EXPECT_EQ(windowOf(*document)->windowTitle(), "Red[*]");
    auto reopened = newDocument();
    ASSERT_TRUE(reopened->readFromFile(path("Red.kldock")));
    EXPECT_EQ(reopened->getWindowData()->getNotes(), "changed after the rename");
    EXPECT_TRUE(panels.fake->alerts.isEmpty());
}

// A dock file another program replaced is left alone by the autosave and by a save the person
// cancels; Revert shows the file's dock in a new window, which then saves without asking.
TEST_F(KavelDocumentTest, ADockFileReplacedByAnotherProgramIsNotOverwrittenUnasked)
{
    auto document = openDocument();
    needToSave(windowOf(*document));
    panels.fake->savePath = path("Carmine.kldock");
    ASSERT_TRUE(document->saveDocument());

    auto other = openDocument();
    other->getWindowData()->setNotes("the other program's");
    needToSave(windowOf(*other));
    panels.fake->savePath = path("Other.kldock");
    ASSERT_TRUE(other->saveDocument());
    // Uses the system's rename because QFile::rename refuses a target that exists. The effect is
    // that of a program which writes a new file and moves it over the old: the name is the same,
    // the file is another one.
    ASSERT_EQ(::rename(QFile::encodeName(path("Other.kldock")).constData(),
                       QFile::encodeName(path("Carmine.kldock")).constData()),
              0);
    const QByteArray replaced = TestEnvironment::readFile(path("Carmine.kldock"));

    document->getWindowData()->setNotes("mine");
    needToSave(windowOf(*document));
    // The autosave has to leave the other program's file alone and keep the change as unsaved. The
    // save by hand that follows may ask, and a cancelled question leaves everything as it was.
    document->autosave();
    EXPECT_EQ(TestEnvironment::readFile(path("Carmine.kldock")), replaced);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_FALSE(document->saveDocument()); // the test panels answer Cancel
    EXPECT_EQ(TestEnvironment::readFile(path("Carmine.kldock")), replaced);
    EXPECT_EQ(document->getWindowData()->getNotes(), "mine");

    // Answers Revert to the question about the changed file and counts how often it comes. The
    // other questions are answered with cancel and an alert fails the test, so a save that takes
    // another way is noticed.
    class RevertingPanels final : public DocumentPanels
    {
    public:
        int questions = 0;
        std::optional<QString> chooseSavePath(QWidget*, const QString&) override { return std::nullopt; }
        std::optional<QString> chooseFileToOpen(QWidget*, const QStringList&) override { return std::nullopt; }
        void alert(QWidget*, const QString&, const QString&) override { ADD_FAILURE() << "an alert"; }
        Review reviewChanges(QWidget*, const QString&) override { return Review::Cancel; }
        ChangedFileAnswer reviewChangedFile(QWidget*, const QString& fileName, FileChange change) override
        {
            ++questions;
            EXPECT_EQ(fileName, "Carmine.kldock");
            EXPECT_EQ(change, FileChange::ChangedByAnotherProgram);
            return ChangedFileAnswer::Revert;
        }
    };
    auto reverting = std::make_unique<RevertingPanels>();
    // Ownership moves to DocumentPanels in the next line, so a plain pointer is kept to read the
    // counter. From there on the questions go to this object and no longer to the fixture's fake
    // panels.
    RevertingPanels* asked = reverting.get();
    DocumentPanels::install(std::move(reverting));
    QPointer<QWidget> edited = windowOf(*document);
    // Reverting counts as success although nothing is written: the save returns true, the file
    // keeps its bytes and the document takes over the file's content. The person's own edit is
    // dropped, which is why it takes an explicit answer.
    EXPECT_TRUE(document->saveDocument());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(asked->questions, 1);
    EXPECT_TRUE(edited.isNull());
    ASSERT_EQ(document->windowControllers().size(), 1);
    EXPECT_EQ(document->getWindowData()->getNotes(), "the other program's");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(TestEnvironment::readFile(path("Carmine.kldock")), replaced);

    // After the revert the document knows the file as it is now, so the next edit is saved
    // straight over it. The count of questions staying at 1 shows that the old difference is not
    // raised again.
    document->getWindowData()->setNotes("mine again");
    needToSave(windowOf(*document));
    EXPECT_TRUE(document->saveDocument());
    EXPECT_EQ(asked->questions, 1);
    EXPECT_NE(TestEnvironment::readFile(path("Carmine.kldock")), replaced);
}

} // namespace
