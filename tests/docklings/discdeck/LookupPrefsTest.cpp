/*
 * Drives the lookup settings window and the CAudioCDLookupPrefs object that reads the same
 * settings, and checks that the two agree through the settings file and a change notice. The
 * fixture gives each test a private bus, a fresh home and a temporary copy of the bundle, so a
 * settings file exists only once a test has made one. Tests type and click in the window's own
 * controls, then read the file back, count notices or ask the reader for its values. They cover
 * defaults, half-filled and damaged files, refused input, a failed write, an old file in the
 * bundle and a second writer.
 */
#include "Bundle.h"
#include "CAudioCDLookupPrefs.h"
#include "DistributedNotificationCenter.h"
#include "PrivateBus.h"
#include "LookupPrefsFile.h"
#include "LookupPrefsWindow.h"
#include "PropertyList.h"
#include "TestEnvironment.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>


namespace {

// Every file and folder under a folder, with its size: what a write there would change.
QStringList entriesUnder(const QString& folder)
{
    // Folders are listed with size 0, because the size a file system reports for a folder can
    // vary. A change that keeps a file's name and length does not show in this list.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        entries << info.filePath() + " " + QString::number(info.isDir() ? 0 : info.size());
    }
    // QDirIterator promises no order, so two listings can be compared only after sorting.
    entries.sort();
    return entries;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of Discdeck's resources in a temporary bundle, loaded under the dockling's identifier,
// carrying LookupPrefs.app; a fresh home without a Library.
class LookupPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other test processes post the same settings notice on a shared bus.
        ASSERT_TRUE(usePrivateSessionBus());
        // The home has to be set before userPath() is asked below, since the settings path lies
        // under it.
        home = TestEnvironment::freshHome();
        bundlePath = dir.path() + "/Discdeck.dockling";
        resources = bundlePath + "/Contents/Resources";
        const QString app = resources + "/LookupPrefs.app/Contents";
        // QFile::copy makes no folders, so these come first; mkpath also makes the Contents
        // folders that receive the two Info.plist files.
        QDir().mkpath(app + "/Linux");
        QDir().mkpath(app + "/Resources");
        const QString built = QStringLiteral(DISCDECK_BUNDLE) + "/Contents/Resources/LookupPrefs.app/Contents";
        QFile::copy(QStringLiteral(DISCDECK_BUNDLE) + "/Contents/Info.plist", bundlePath + "/Contents/Info.plist");
        QFile::copy(built + "/Info.plist", app + "/Info.plist");
        QFile::copy(built + "/Resources/main.ui", app + "/Resources/main.ui");
        bundle = Bundle::open(bundlePath);
        ASSERT_TRUE(bundle);
        // Objects given just the dockling's identifier find this copy's resources because it
        // counts as loaded; TearDown takes it out again so that the next test can add its own.
        Bundle::addLoaded(bundle);
        program = Bundle::open(resources + "/LookupPrefs.app");
        ASSERT_TRUE(program);
        // Two places can hold settings: the user's own file, which wins, and the old one inside
        // the bundle, which is read while the user has none.
        settings = LookupPrefsFile::userPath();
        oldSettings = resources + "/LookupPrefs.plist";
    }
    void TearDown() override { Bundle::removeLoaded(bundle.get()); }

    std::unique_ptr<LookupPrefsWindow> openWindow()
    {
        // Create() comes first because LoadSettings() needs controls to fill. The check is an
        // EXPECT since gtest's ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        auto window = LookupPrefsWindow::ForProgram(*program);
        EXPECT_EQ(window->Create(), carbon::kNoErr);
        window->LoadSettings();
        window->Window()->show();
        return window;
    }

    template <typename T> T* control(LookupPrefsWindow& window, const char* name)
    {
        // findChild gives null when no child has both that type and that name; the callers use the
        // result unchecked, so a wrong name crashes the test instead of failing it.
        return window.Window()->findChild<T*>(name);
    }

    void type(LookupPrefsWindow& window, const char* name, const QString& text)
    {
        auto* edit = control<QLineEdit>(window, name);
        // Key events go through the field's validator and count as typing, which setText() would
        // bypass. An empty text leaves the field empty, as one of the refused ports needs.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    void click(LookupPrefsWindow& window, const char* name)
    {
        QTest::mouseClick(control<QPushButton>(window, name), Qt::LeftButton);
    }

    int postedCount()
    {
        // Notices arrive through the event loop. The extra 50 ms give a second or late notice time
        // to be counted, so an expected 1 also means "not two" and an expected 0 means none came
        // in that time.
        QCoreApplication::processEvents();
        QTest::qWait(50);
        return posted;
    }

    QTemporaryDir dir;
    QString bundlePath;
    QString resources;
    QString settings;
    QString oldSettings;
    QString home;
    std::shared_ptr<Bundle> bundle;
    std::shared_ptr<Bundle> program;
    int posted = 0;
    // Only its address matters: it identifies the observer when it is added and removed.
    int token = 0;
};

TEST_F(LookupPrefsTest, TheWindowShowsTheDefaultsOrTheFile)
{
    auto window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), LookupPrefsFile::kDefaultServer);
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "888");
    EXPECT_TRUE(control<QAbstractButton>(*window, "enal_1")->isChecked());

    // The file is read when a window loads, so each change on disk here is followed by a new
    // window.
    ASSERT_TRUE(LookupPrefsFile::write(settings, {"cddb.example.org", 8880, false}));
    window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), "cddb.example.org");
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "8880");
    EXPECT_FALSE(control<QAbstractButton>(*window, "enal_1")->isChecked());

    // A file with only two of the keys counts as none.
    PropertyList::write(QVariantMap{{"CDDB_SERVER", "half.example.org"}, {"CDDB_PORT", qint64(1)}}, settings);
    window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), LookupPrefsFile::kDefaultServer);
}

TEST_F(LookupPrefsTest, OKWritesThenTellsDiscdeckWhichReadsAgain)
{
    // The reader starts before anything is saved, so the values it has at the end can only have
    // come through the notice.
    CAudioCDLookupPrefs discdeck(QStringLiteral("com.vintrel.dockling.cdaudio"));
    ASSERT_EQ(discdeck.Init(), carbon::kNoErr);
    // The callback holds the fixture's address, so the observer must be removed before the test
    // ends.
    DistributedNotificationCenter::defaultCenter().addObserver(&token, LookupPrefsFile::kSettingsChanged, {},
                                                                [this](const DistributedNotification&) { ++posted; });
    auto window = openWindow();
    QSignalSpy finished(window.get(), &LookupPrefsWindow::finished);
    type(*window, "serv_1", "localhost");
    type(*window, "port_1", "8880");
    // The box starts checked from the defaults, so one click turns lookups off.
    QTest::mouseClick(control<QAbstractButton>(*window, "enal_1"), Qt::LeftButton);
    click(*window, "ok");

    // The click is handled before mouseClick returns, so the signal and the file can be checked
    // without waiting.
    EXPECT_EQ(finished.size(), 1);
    const auto written = LookupPrefsFile::read(settings);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->server, "localhost");
    EXPECT_EQ(written->port, 8880);
    EXPECT_FALSE(written->lookups);
    EXPECT_EQ(postedCount(), 1);
    // The reader gets the notice on its own and reads the file again, hence the wait. Once the
    // server name has changed, the port and the switch from the same read can be compared
    // directly.
    QTRY_COMPARE_WITH_TIMEOUT(discdeck.GetServer(), QString("localhost"), 3000);
    EXPECT_EQ(discdeck.GetPort(), 8880);
    EXPECT_FALSE(discdeck.GetEnableNetLookups());
    discdeck.Dispose();
    DistributedNotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(LookupPrefsTest, CancelAndRefusedPortsLeaveTheFileAlone)
{
    DistributedNotificationCenter::defaultCenter().addObserver(&token, LookupPrefsFile::kSettingsChanged, {},
                                                                [this](const DistributedNotification&) { ++posted; });
    auto window = openWindow();
    QSignalSpy finished(window.get(), &LookupPrefsWindow::finished);
    type(*window, "serv_1", "elsewhere");
    click(*window, "cancel");
    EXPECT_EQ(finished.size(), 1);
    // The home is fresh, so the mere existence of the file would show that something was written.
    EXPECT_FALSE(QFile::exists(settings));

    // Accepted ports run from 1 to 65535: 0 and 65536 lie just outside the two ends, 70000 lies
    // well above, and the empty field has no number at all.
    for (const char* port : {"70000", "0", "", "65536"}) {
        SCOPED_TRACE(port);
        window = openWindow();
        // The spy is made anew for each window, since a spy watches just the object it was built
        // on.
        QSignalSpy stays(window.get(), &LookupPrefsWindow::finished);
        type(*window, "port_1", port);
        click(*window, "ok");
        EXPECT_TRUE(stays.isEmpty());
        EXPECT_TRUE(window->Window()->isVisible());
        EXPECT_TRUE(window->Problem().contains("65535"));
        EXPECT_FALSE(QFile::exists(settings));
    }
    // Letters never reach the field.
    type(*window, "port_1", "8a8b0");
    // The two letters of "8a8b0" are dropped key by key, and the digits around them remain as 880.
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "880");
    EXPECT_EQ(postedCount(), 0);
    DistributedNotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(LookupPrefsTest, AFailedWriteIsShownAndNothingIsPosted)
{
    DistributedNotificationCenter::defaultCenter().addObserver(&token, LookupPrefsFile::kSettingsChanged, {},
                                                                [this](const DistributedNotification&) { ++posted; });
    auto window = openWindow();
    // Measured while no message is shown; the window must grow from this height for the long
    // message and return to exactly this height later.
    const int height = window->Window()->height();
    // A folder where the file should be: no write can replace it.
    QDir().mkpath(settings + "/in the way");
    QSignalSpy finished(window.get(), &LookupPrefsWindow::finished);
    // The blocking folder was made after the window loaded, so this click is the first to meet it,
    // and the folder inside keeps it from being empty and easily replaced.
    click(*window, "ok");
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(window->Window()->isVisible());
    EXPECT_TRUE(window->Problem().startsWith("The settings could not be saved")) << window->Problem().toStdString();
    EXPECT_TRUE(window->Problem().contains(settings)) << "the path is shown as it is";
    EXPECT_EQ(postedCount(), 0);

    // The message, path and reason included, is whole inside its line and the window, above the buttons.
    auto* problem = control<QLabel>(*window, "prob_1");
    const QRect room = problem->contentsRect();
    // Measures the message wrapped to the label's width. Its height may exceed the room it was
    // given, which is how clipped lines would show.
    const QRect text = problem->fontMetrics().boundingRect(room, Qt::TextWordWrap, problem->text());
    EXPECT_LE(text.width(), room.width());
    EXPECT_LE(text.height(), room.height()) << "clipped top and bottom";
    EXPECT_TRUE(window->Window()->rect().contains(problem->geometry()));
    // QRect::bottom() is the last row inside the rectangle, so being less than the button's top
    // means that the two share no row.
    EXPECT_LT(problem->geometry().bottom(), control<QPushButton>(*window, "ok")->geometry().top());
    EXPECT_TRUE(window->Window()->rect().contains(control<QPushButton>(*window, "ok")->geometry()));
    EXPECT_GT(window->Window()->height(), height);

    // A short message gives the room back.
    type(*window, "port_1", "0");
    // Port 0 is refused before any write is tried, so the short range message replaces the long
    // one although the folder still blocks the path.
    click(*window, "ok");
    EXPECT_TRUE(window->Problem().contains("65535"));
    EXPECT_EQ(window->Window()->height(), height);
    EXPECT_LT(problem->geometry().bottom(), control<QPushButton>(*window, "ok")->geometry().top());
    DistributedNotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(LookupPrefsTest, DiscdeckKeepsTheLowBitsOfAStoredPortAndIgnoresHalfFiles)
{
    CAudioCDLookupPrefs discdeck(QStringLiteral("com.vintrel.dockling.cdaudio"));
    // The file writer takes a port that the window would refuse, which is what lets the test store
    // 70000.
    ASSERT_TRUE(LookupPrefsFile::write(settings, {"big.example.org", 70000, true}));
    ASSERT_EQ(discdeck.Init(), carbon::kNoErr);
    // The port is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(discdeck.GetPort(), 4464);
    EXPECT_EQ(discdeck.GetServer(), "big.example.org");

    PropertyList::write(QVariantMap{{"CDDB_SERVER", "half.example.org"}, {"CDDB_PORT", qint64(1)}}, settings);
    discdeck.ChangePreferences();
    // A file lacking a key leaves the reader's current values in place, whereas a newly opened
    // window shows the defaults for the same file.
    EXPECT_EQ(discdeck.GetServer(), "big.example.org");
    discdeck.Dispose();
}

TEST_F(LookupPrefsTest, TheOptionsItemStartsTheCarriedProgram)
{
    auto fake = std::make_unique<FakeWorkspace>();
    // install() takes over the pointer, so a plain one is kept to look at the recorded requests
    // while the fake is in place.
    FakeWorkspace* workspace = fake.get();
    Workspace::install(std::move(fake));
    CAudioCDLookupPrefs discdeck(QStringLiteral("com.vintrel.dockling.cdaudio"));
    // Init() is not called: starting the program needs the bundle and not the settings.
    EXPECT_EQ(discdeck.ShowOptions(), carbon::kNoErr);
    ASSERT_EQ(workspace->requests.size(), 1);
    EXPECT_EQ(workspace->requests[0].kind, "launchApplication");
    EXPECT_EQ(workspace->requests[0].path, resources + "/LookupPrefs.app");

    QDir(resources + "/LookupPrefs.app").removeRecursively();
    EXPECT_EQ(discdeck.ShowOptions(), carbon::kFileNotFoundErr);
    // Still 1: with the program gone the error comes back before any launch is asked for.
    EXPECT_EQ(workspace->requests.size(), 1);
    Workspace::install(nullptr);
}

// Installed, the bundle belongs to the system: the settings go to the user's preferences folder.
TEST_F(LookupPrefsTest, SavingWritesTheUsersFileAndNothingInTheBundle)
{
    const QStringList before = entriesUnder(bundlePath);
    // Even the Preferences folder is missing, so saving has to create it as well.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(settings).absolutePath())) << "a fresh home";
    EXPECT_EQ(settings, home + "/Library/Preferences/com.vintrel.dockling.cdaudio.lookupprefs.plist");

    auto window = openWindow();
    type(*window, "serv_1", "mine.example.org");
    click(*window, "ok");
    EXPECT_TRUE(window->Problem().isEmpty()) << window->Problem().toStdString();
    const auto written = LookupPrefsFile::read(settings);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->server, "mine.example.org");
    // Nothing was added, removed or resized in the bundle, so no settings copy or leftover
    // temporary file landed there.
    EXPECT_EQ(entriesUnder(bundlePath), before);

    CAudioCDLookupPrefs discdeck(QStringLiteral("com.vintrel.dockling.cdaudio"));
    ASSERT_EQ(discdeck.Init(), carbon::kNoErr);
    EXPECT_EQ(discdeck.GetServer(), "mine.example.org");
    discdeck.Dispose();
}

// A file an older version kept in Discdeck's resources counts until the user saves one of their own.
TEST_F(LookupPrefsTest, AnOldFileInTheBundleIsReadUntilTheUserSaves)
{
    ASSERT_TRUE(LookupPrefsFile::write(oldSettings, {"old.example.org", 7000, false}));
    const QByteArray oldBytes = bytesOf(oldSettings);
    CAudioCDLookupPrefs discdeck(QStringLiteral("com.vintrel.dockling.cdaudio"));
    ASSERT_EQ(discdeck.Init(), carbon::kNoErr);
    EXPECT_EQ(discdeck.GetServer(), "old.example.org");
    EXPECT_EQ(discdeck.GetPort(), 7000);
    EXPECT_FALSE(discdeck.GetEnableNetLookups());

    auto window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), "old.example.org");
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "7000");
    // Changing just the port shows that the first save carries over the server name read from the
    // old file.
    type(*window, "port_1", "7001");
    QSignalSpy finished(window.get(), &LookupPrefsWindow::finished);
    click(*window, "ok");
    EXPECT_EQ(finished.size(), 1);
    // Saving leaves the old file byte for byte as it was; the settings are copied to the user's
    // file, not moved.
    EXPECT_EQ(bytesOf(oldSettings), oldBytes);
    ASSERT_TRUE(LookupPrefsFile::read(settings));
    EXPECT_EQ(LookupPrefsFile::read(settings)->server, "old.example.org");
    EXPECT_EQ(LookupPrefsFile::read(settings)->port, 7001);

    // From now on the old file is left alone, whatever it says.
    ASSERT_TRUE(LookupPrefsFile::write(oldSettings, {"older.example.org", 6000, true}));
    // Called directly, so the test does not depend on a notice. The user's file now exists and
    // hides the old one, so 7001 stays and 6000 is not seen.
    discdeck.ChangePreferences();
    EXPECT_EQ(discdeck.GetServer(), "old.example.org");
    EXPECT_EQ(discdeck.GetPort(), 7001);
    window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "7001");
    discdeck.Dispose();
}

TEST_F(LookupPrefsTest, ADamagedOldFileShowsTheDefaultsAndStaysWhereItIs)
{
    {
        // The inner block closes the file, and so flushes it, before the window reads it.
        QFile file(oldSettings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<plist><dict><key>CDDB_SERVER</key>");
    }
    const QStringList before = entriesUnder(bundlePath);
    auto window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), LookupPrefsFile::kDefaultServer);
    // No ".damaged-" copy appears beside the old file, unlike what happens to a damaged file in
    // the user's folder.
    EXPECT_EQ(entriesUnder(bundlePath), before);
    click(*window, "ok");
    EXPECT_TRUE(LookupPrefsFile::read(settings));
    EXPECT_EQ(entriesUnder(bundlePath), before);
}

} // namespace

namespace {

QStringList damagedCopies(const QString& path)
{
    const QFileInfo info(path);
    // The suffix after "damaged-" varies, so the copies are found by pattern.
    return QDir(info.absolutePath()).entryList({info.fileName() + ".damaged-*"}, QDir::Files | QDir::Hidden);
}

TEST_F(LookupPrefsTest, AnUnreadableFileIsSetAsideAndNeverWrittenOver)
{
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>CDDB_SERVER</key>";
    // Opening a QFile for writing does not create missing folders, and the fresh home has none.
    QDir().mkpath(QFileInfo(settings).absolutePath());
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    auto window = openWindow();
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), LookupPrefsFile::kDefaultServer);
    const QStringList aside = damagedCopies(settings);
    // Loading alone sets the damaged file aside, before the user presses anything.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(settings).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    click(*window, "ok");
    ASSERT_TRUE(LookupPrefsFile::read(settings));
    // The save went to the now free path, so no second copy was set aside.
    EXPECT_EQ(damagedCopies(settings).size(), 1);
}

// Another copy (or anyone) wrote the file after this window read it.
TEST_F(LookupPrefsTest, AChangeOnDiskIsReadAgainWhenNothingWasTypedAndOtherwiseAskedAbout)
{
    ASSERT_TRUE(LookupPrefsFile::write(settings, {"first.example.org", 8880, true}));
    auto window = openWindow();
    QStringList asked;
    bool replace = false;
    // The answer is captured by reference, so changing `replace` later changes what the next
    // question gets. Both locals must outlive any call of this function.
    window->SetConfirmation([&](QWidget*, const QString& message) {
        asked << message;
        return replace;
    });

    // Untouched: the window shows the other writer's settings.
    ASSERT_TRUE(LookupPrefsFile::write(settings, {"second.example.org", 9990, false}));
    EXPECT_TRUE(window->ReloadIfChangedOnDisk());
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), "second.example.org");
    EXPECT_EQ(control<QLineEdit>(*window, "port_1")->text(), "9990");
    // The reload also renews what the window remembers of the file, so the same change is not
    // reported twice.
    EXPECT_FALSE(window->ReloadIfChangedOnDisk()) << "nothing changed since";

    // Typed in, then changed on disk: the typing stays, and OK asks first.
    type(*window, "serv_1", "mine.example.org");
    ASSERT_TRUE(LookupPrefsFile::write(settings, {"third.example.org", 7770, true}));
    // False here means "not reloaded" although the file did change: typed text holds the reload
    // back.
    EXPECT_FALSE(window->ReloadIfChangedOnDisk());
    EXPECT_EQ(control<QLineEdit>(*window, "serv_1")->text(), "mine.example.org");
    QSignalSpy finished(window.get(), &LookupPrefsWindow::finished);
    click(*window, "ok");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(finished.size(), 0) << "refused: the window stays open";
    EXPECT_EQ(LookupPrefsFile::read(settings)->server, "third.example.org");

    replace = true;
    click(*window, "ok");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(LookupPrefsFile::read(settings)->server, "mine.example.org");
    // OK writes all the window's fields, not just the typed one. The port is the 9990 loaded from
    // the second file, and the 7770 of the third is replaced along with its server.
    EXPECT_EQ(LookupPrefsFile::read(settings)->port, 9990);
}

} // namespace
