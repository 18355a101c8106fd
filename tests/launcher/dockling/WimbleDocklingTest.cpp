/*
 * Drives the built launcher dockling through its menu and its tile, first loaded into the test
 * process and last inside a separate dock host. The in-process tests write items, preferences or
 * pictures under a fresh home, then read the outcome from the returned menu entries, the requests
 * noted by the fake workspace and the tile's pixels. A menu request is also the moment at which
 * the dockling takes up changed preferences, so menu() comes before each look at a tile that
 * should have changed. The dock host test can judge only from outside: by bus answers, exit status
 * and readers of the pipe.
 */
#include "DistributedNotificationCenter.h"
#include "DockServer.h"
#include "HostileFiles.h"
#include "ItemCollection.h"
#include "LauncherTestFiles.h"
#include "LoadedDockling.h"
#include "PipeWatch.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "TrayLauncher.h"
#include "Workspace.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;

namespace {

// Walks the entries depth first and writes one line for each, with a bar for every level, a dash
// before a disabled name and three dashes for a separator. A disabled "(Empty)" two levels down
// becomes "||-(Empty)". The QMenu overload must use the same marks, because the two lists are
// compared as they stand.
void titlesOf(const QList<DockMenuEntry>& entries, const QString& indent, QStringList& out)
{
    for (const DockMenuEntry& e : entries) {
        if (e.kind == DockMenuEntry::Kind::Separator) {
            out.append(indent + QStringLiteral("---"));
            continue;
        }
        out.append(indent + (e.enabled ? QString() : QStringLiteral("-")) + e.name);
        titlesOf(e.sub, indent + QLatin1Char('|'), out);
    }
}

void titlesOf(const QMenu* menu, const QString& indent, QStringList& out)
{
    // An action without a submenu has a null menu(), so only real submenus are opened and walked.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.append(indent + QStringLiteral("---"));
            continue;
        }
        out.append(indent + (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text());
        if (action->menu()) {
            emit action->menu()->aboutToShow(); // the tray launcher fills a submenu when it opens
            titlesOf(action->menu(), indent + QLatin1Char('|'), out);
        }
    }
}

// The argument's type picks the overload above. Starting with an empty indent leaves top-level
// titles without a bar.
template <class Menu>
QStringList titlesOf(const Menu& menu)
{
    QStringList out;
    titlesOf(menu, QString(), out);
    return out;
}

// Depth-first search for the first Item with exactly this name, leading spaces included. Whether
// the entry is enabled is not looked at, so a test can also send the command of a disabled one.
// Callers dereference the answer at once, so the title they pass must be in the menu.
std::optional<int32_t> commandFor(const QList<DockMenuEntry>& entries, const QString& name)
{
    for (const DockMenuEntry& e : entries) {
        if (e.kind == DockMenuEntry::Kind::Item && e.name == name)
            return e.command;
        if (auto inner = commandFor(e.sub, name))
            return inner;
    }
    return std::nullopt;
}

// Reads one pixel, at (24, 24) for a 48 by 48 surface. A tile without a surface gives 0, which has
// alpha 0 just like a transparent centre.
QRgb tileCentre(int32_t tile)
{
    const QImage* surface = DockServer::instance().tileSurface(tile);
    return surface ? surface->pixel(surface->width() / 2, surface->height() / 2) : 0;
}

// WimbleDockling loaded and started on a tile of its own, with a desktop that has one settings
// panel and a recording workspace.
class WimbleDocklingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        oldDirs = qgetenv("XDG_DATA_DIRS");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        // Both data directories point into temporary places, so the desktop files installed on the
        // machine do not add panels to the menu.
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
        writeBytes(data.filePath("applications/display.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Display\nExec=display-settings\nCategories=Settings;\n");
        auto fake = std::make_unique<FakeWorkspace>();
        // The plain pointer has to be taken before the move empties the unique_ptr. It must not be
        // used once TearDown has installed another workspace.
        workspace = fake.get();
        Workspace::install(std::move(fake));
    }
    void TearDown() override
    {
        // The dockling goes first, while the tile and the workspace it was started with still
        // exist. The two checks cover a test that ended before either was made.
        if (dockling)
            dockling->unload();
        dockling.reset();
        if (tile)
            DockServer::instance().destroyTile(tile);
        Workspace::install(nullptr);
        qputenv("XDG_DATA_DIRS", oldDirs);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
    // Not part of SetUp, so that a test can write its item file before the dockling is loaded. The
    // tile is made first because init needs its number; 0 from init means success.
    void start()
    {
        QString error;
        dockling = LoadedDockling::load(QStringLiteral(WIMBLE_DOCKLING), &error);
        ASSERT_TRUE(dockling) << error.toStdString();
        tile = DockServer::instance().createTile();
        ASSERT_EQ(dockling->init(tile), 0);
    }

    QString home;
    QTemporaryDir data;
    QByteArray oldDirs, oldDataHome;
    FakeWorkspace* workspace = nullptr;
    std::unique_ptr<LoadedDockling> dockling;
    // 0 means that no tile was made, which is what TearDown tests.
    int32_t tile = 0;
};

} // namespace

TEST_F(WimbleDocklingTest, OffersTheSameEntriesAsTheTrayLauncherForTheSameFile)
{
    writeBytes(home + "/notes.txt", "x");
    // The empty group inside a group is there for the disabled "(Empty)" line at the second level,
    // and the workset repeats notes.txt so that opening it can be seen in the requests.
    writeItems(QVariantList{app("Mail", "/opt/Mail.app"), doc("notes.txt", home + "/notes.txt"),
                            group("Tools", {doc("a", "/a"), group("Inner", {})}),
                            workset("Morning", {doc("notes.txt", home + "/notes.txt")})});
    start();
    const QList<DockMenuEntry> docked = dockling->menu();
    ItemCollection collection;
    TrayLauncher tray(&collection);
    QStringList fromTray = titlesOf(tray.menu());
    // The tray's own Quit entry is the one difference allowed. Everything else must agree in
    // order, depth, separators and enabled state.
    fromTray.removeAll(QStringLiteral("   Quit Wimble - The Menu"));
    EXPECT_EQ(titlesOf(docked), fromTray);
    EXPECT_TRUE(fromTray.contains("|Display"));
    EXPECT_TRUE(fromTray.contains("||-(Empty)"));

    // The three leading spaces belong to the titles of these top-level entries; a panel in the
    // submenu, such as "Display", has none.
    dockling->doMenuCommand(*commandFor(docked, "   notes.txt"));
    dockling->doMenuCommand(*commandFor(docked, "   Morning"));
    dockling->doMenuCommand(*commandFor(docked, "Display"));
    dockling->doMenuCommand(*commandFor(docked, "Wimble v0.6")); // disabled: nothing
    const FakeWorkspace::Request notes{"openFile", home + "/notes.txt", {}};
    // The first request comes from the item itself and the second from the workset opening its one
    // member. The disabled version line adds no fourth.
    EXPECT_EQ(workspace->requests,
              (QList<FakeWorkspace::Request>{notes, notes, {"launchApplication", data.filePath("applications/display.desktop"), {}}}));

    // The carried applications start from the dockling's own bundle.
    workspace->requests.clear();
    dockling->doMenuCommand(*commandFor(docked, "   Configure..."));
    dockling->doMenuCommand(*commandFor(docked, "   Open App As Administrator..."));
    ASSERT_EQ(workspace->requests.size(), 2);
    EXPECT_EQ(workspace->requests[0].path, QStringLiteral(WIMBLE_DOCKLING "/Contents/Resources/Wimble Config.app"));
    EXPECT_EQ(workspace->requests[1].path, QStringLiteral(WIMBLE_DOCKLING "/Contents/Resources/Ascender.app"));
    EXPECT_TRUE(QFileInfo(workspace->requests[0].path + "/Contents/Info.plist").exists());
    EXPECT_TRUE(QFileInfo(workspace->requests[1].path + "/Contents/Linux/ascender-open").isExecutable());
}

TEST_F(WimbleDocklingTest, AnItemThatCannotBeOpenedEndsInAnAlertWithItsPath)
{
    // The name holds markup on purpose: shown as rich text, the "<b>" would vanish from the path
    // the user reads.
    writeItems(QVariantList{doc("gone", home + "/gone <b>.txt")});
    start();
    workspace->succeed = false;
    dockling->doMenuCommand(*commandFor(dockling->menu(), "   gone"));
    QMessageBox* alert = nullptr;
    // The command has returned while its alert is still open, so the box is looked for among the
    // application's top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            alert = box;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Could not open"));
    EXPECT_EQ(alert->text(), home + "/gone <b>.txt");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    alert->close();
    // Lets the events of the closing run while the dockling is still loaded.
    QApplication::processEvents();
}

TEST_F(WimbleDocklingTest, MenuFollowsTheItemFileAndTheTileFollowsThePreferences)
{
    writeItems(QVariantList{app("First", "/First.app")});
    start();
    // Kept as the reference for the end of the test, where the built-in image must come back.
    const QRgb builtIn = tileCentre(tile);
    EXPECT_NE(qAlpha(builtIn), 0) << "no preferences: the built-in image";
    EXPECT_TRUE(titlesOf(dockling->menu()).contains("   First"));

    // A rewritten item file (twice within a second) shows at the next request.
    for (const char* name : {"Second", "Third"}) {
        writeItems(QVariantList{app(name, "/x.app")});
        const QStringList titles = titlesOf(dockling->menu());
        EXPECT_TRUE(titles.contains("   " + QString::fromLatin1(name))) << name;
        EXPECT_FALSE(titles.contains("   First")) << name;
    }

    // A chosen image shows on the tile at the next menu request; removing it brings back the
    // built-in one. Hiding the settings submenu changes the menu.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home + "/red.png"));
    ItemCollection config;
    config.setWimbleImagePath(home + "/red.png");
    // Called for its effect on the tile; the entries are not needed here.
    dockling->menu();
    EXPECT_EQ(tileCentre(tile), qRgb(255, 0, 0));
    config.setWimbleImagePath(std::nullopt);
    config.setWimbleShowsPreferences(false);
    const QStringList titles = titlesOf(dockling->menu());
    EXPECT_EQ(tileCentre(tile), builtIn);
    EXPECT_FALSE(titles.contains("   System Preferences"));
}

// A chosen picture that is a pipe, a device, a folder or a giant (or a link to one) leaves the
// tile empty, as an unreadable one does, and nothing waits on the pipe.
TEST_F(WimbleDocklingTest, AChosenPictureThatIsNoRegularFileLeavesTheTileEmpty)
{
    writeItems(QVariantList{app("First", "/First.app")});
    start();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home + "/red.png"));
    const QList<HostileFiles::Case> cases = HostileFiles::make(home + "/hostile", "dock.png");
    const QStringList pipes = HostileFiles::pipesOf(cases);
    // Without a pipe among the cases the watch below would prove nothing.
    ASSERT_EQ(pipes.size(), 1);
    PipeWatch watch(pipes);
    ItemCollection config;
    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Red is put back and checked in every round. Otherwise a tile left empty by the previous
        // case would pass for the result of this one.
        ASSERT_TRUE(config.setWimbleImagePath(home + "/red.png"));
        dockling->menu();
        ASSERT_EQ(tileCentre(tile), qRgb(255, 0, 0));
        ASSERT_TRUE(config.setWimbleImagePath(c.path));
        dockling->menu();
        EXPECT_EQ(qAlpha(tileCentre(tile)), 0);
    }
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}

// The dock host with the launcher dockling whose chosen picture is a named pipe goes on answering
// through its event loop (the test dockling beside it answers a ping) and ends on SIGTERM.
TEST(WimbleDocklingInDockHost, AChosenPictureThatIsANamedPipeLeavesTheHostAnswering)
{
    ASSERT_TRUE(usePrivateSessionBus());
    DistributedNotificationCenter& center = DistributedNotificationCenter::defaultCenter();
    if (!center.isOnBus())
        GTEST_SKIP() << "needs a session bus";
    const QString home = TestEnvironment::freshHome();
    QList<HostileFiles::Case> pipes = HostileFiles::make(home + "/hostile", "dock.png", 1, false);
    pipes.removeIf([](const HostileFiles::Case& c) { return c.name != "named pipe"; });
    ASSERT_EQ(pipes.size(), 1);
    ItemCollection config;
    ASSERT_TRUE(config.setWimbleImagePath(pipes.first().path));
    // Set up before the host starts, so that an opening during its start counts too.
    PipeWatch watch({pipes.first().path});

    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both docklings run in one process, so an answer from the test dockling shows that the
    // launcher dockling is not holding up the event loop.
    host.start(QStringLiteral(DOCKHOST_EXECUTABLE), {QStringLiteral(WIMBLE_DOCKLING), QStringLiteral(TEST_DOCKLING)});
    ASSERT_TRUE(host.waitForStarted(10000));
    bool answered = false;
    // Only the address matters: it names the observer when it is added and again when it is
    // removed.
    int token = 0;
    center.addObserver(&token, "org.desksuite.dockling.test.Pong", {}, [&](const DistributedNotification& pong) {
        // Only an answer carrying the process id of this host counts.
        if (pong.userInfo.value("pid").toLongLong() == host.processId())
            answered = true;
    });
    // The host takes a moment to start its docklings; ask until it answers.
    for (int attempt = 0; attempt < 75 && !answered; ++attempt) {
        // A ping sent before the test dockling listens is lost, so it is repeated: 75 rounds of up
        // to 200 ms give the host about 15 seconds.
        center.postNotification("org.desksuite.dockling.test.Ping", "probe");
        (void)QTest::qWaitFor([&] { return answered; }, 200);
    }
    // The observer refers to local variables of this test, so it must be gone before they are.
    center.removeObserver(&token);
    EXPECT_TRUE(answered) << "no answer from the dock host";

    host.terminate();
    ASSERT_TRUE(host.waitForFinished(30000)) << "the host did not end on SIGTERM";
    // A process killed by the signal itself would be reported as a crash; a normal exit with code
    // 0 means the host handled SIGTERM and left its loop.
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}
