/*
 * Tests the Tunrel dockling, which controls a music player over D-Bus or offers to open one when
 * none is running. The tests work on a private session bus, where FakeMprisPlayer objects come and
 * go, and they read the menu and send commands through DocklingGlue as the Dock would. News from
 * the bus arrives through the event loop, so the tests wait for a condition before they check. The
 * second fixture adds temporary XDG folders and covers how the player to open is picked from the
 * desktop's file associations and installed entries.
 */
#include "PrivateBus.h"
#include "CocoaTestSupport.h"
#include "DefaultAudioPlayer.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "FakeMprisPlayer.h"
#include "TestEnvironment.h"
#include "TunrelDockling.h"
#include "Workspace.h"
#include <QApplication>
#include <QMessageBox>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace CocoaTestSupport;

namespace {

const QString kBundle = QStringLiteral(SUITE_PRODUCTS_DIR "/TunrelDockling.dockling");

const PluginClassEntry kEntries[] = {{"TunrelDockling", nullptr, []() -> QObject* { return new TunrelDockling; }}};
const PluginClassTable kTable = {kPluginAbiVersion, 1, kEntries};

// Separators become "-", so that their positions are compared as well.
QStringList titles(const QVariantList& description)
{
    QStringList result;
    for (const QVariant& entry : description) {
        const QVariantMap map = entry.toMap();
        result.append(map.value("separator").toBool() ? QStringLiteral("-") : map.value("name").toString());
    }
    return result;
}

// Command numbers are positions in this list counted from 1, separator included: Quit Player is 1,
// the separator 3 and Stop 7.
const QStringList kRunningTitles = {"Quit Player", "Show Player", "-", "Play/Pause", "Previous Track", "Next Track", "Stop"};
const QStringList kOffTitles = {"Open Music Player"};

class TunrelDocklingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp() at once and the test body does not run, but TearDown() still
        // does.
        if (!usePrivateSessionBus())
            GTEST_SKIP() << "no session bus can be started (dbus-daemon)";
        TestEnvironment::freshHome();
        tile = DockServer::instance().createTile();
    }
    void TearDown() override
    {
        glue.terminate();
        DockServer::instance().destroyTile(tile);
        Workspace::install(nullptr);
    }

    // Kept out of SetUp() so that a test can first put a player on the bus or write associations,
    // and so decide what the dockling finds when it starts.
    TunrelDockling* start()
    {
        EXPECT_EQ(glue.init(tile, QUrl::fromLocalFile(kBundle).toEncoded().constData()), 0);
        return static_cast<TunrelDockling*>(glue.dockling());
    }

    // Waits until the bus has told the dockling, then gives the menu the Dock would show.
    QStringList menuOnceChanged(TunrelDockling* dockling)
    {
        // A timeout is reported but does not stop the test; the menu is then read as it stands.
        // Reading the description is expected to end the changed state, otherwise the next wait
        // would return at once with the old menu.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dockling->isMenuChanged(); }, 5000));
        return titles(glue.menuDescription());
    }

    DocklingGlue glue{DocklingGlue::Build::Current, &kTable};
    int32_t tile = 0;
};

TEST_F(TunrelDocklingTest, ThePlayerAppearingAndVanishingSwitchesTheMenu)
{
    TunrelDockling* dockling = start();
    ASSERT_TRUE(dockling);
    EXPECT_EQ(titles(glue.menuDescription()), kOffTitles);

    FakeMprisPlayer player;
    // The second round shows that the dockling goes on watching after a player has left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(player.appear());
        EXPECT_EQ(menuOnceChanged(dockling), kRunningTitles);
        EXPECT_EQ(dockling->player(), player.busName());
        player.vanish();
        EXPECT_EQ(menuOnceChanged(dockling), kOffTitles);
    }

    // Other names coming and going change nothing.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tunrel-other");
    // The name lacks the org.mpris.MediaPlayer2 prefix, so it must not count as a player.
    ASSERT_TRUE(other.registerService("org.example.NotAPlayer"));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
    // unwanted change time to show up.
    QTest::qWait(200);
    EXPECT_FALSE(dockling->isMenuChanged());
    other.unregisterService("org.example.NotAPlayer");
    QDBusConnection::disconnectFromBus("tunrel-other");
}

TEST_F(TunrelDocklingTest, EachEntryCallsItsMethodOnThePlayer)
{
    FakeMprisPlayer player;
    // The player is there before the dockling starts, so no arrival will be announced and the
    // dockling has to look for it by itself.
    ASSERT_TRUE(player.appear());
    TunrelDockling* dockling = start();
    ASSERT_TRUE(dockling);
    ASSERT_EQ(titles(glue.menuDescription()), kRunningTitles) << "a player already there counts from the start";

    const std::vector<std::pair<int, QString>> cases = {
        {1, "org.mpris.MediaPlayer2.Quit"},
        {2, "org.mpris.MediaPlayer2.Raise"},
        {4, "org.mpris.MediaPlayer2.Player.PlayPause"},
        {5, "org.mpris.MediaPlayer2.Player.Previous"},
        {6, "org.mpris.MediaPlayer2.Player.Next"},
        {7, "org.mpris.MediaPlayer2.Player.Stop"},
    };
    for (const auto& [command, method] : cases) {
        SCOPED_TRACE(method.toStdString());
        // Cleared each time, so that the comparison below also catches a command that sends more
        // than one call.
        player.calls.clear();
        glue.doMenuCommand(command);
        // The fake lives in this process, and its slot can run only while the event loop does.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !player.calls.isEmpty(); }, 5000));
        EXPECT_EQ(player.calls, QStringList{method});
    }
    // The separator and numbers past the menu send nothing.
    player.calls.clear();
    // 3 is the separator's position and 8 is one past the last entry.
    glue.doMenuCommand(3);
    glue.doMenuCommand(8);
    QTest::qWait(200);
    EXPECT_TRUE(player.calls.isEmpty());
}

TEST_F(TunrelDocklingTest, TheFirstPlayerStillThereIsDriven)
{
    TunrelDockling* dockling = start();
    ASSERT_TRUE(dockling);
    ASSERT_EQ(titles(glue.menuDescription()), kOffTitles);
    FakeMprisPlayer first("first");
    FakeMprisPlayer second("second");
    ASSERT_TRUE(first.appear());
    EXPECT_EQ(menuOnceChanged(dockling), kRunningTitles);
    ASSERT_TRUE(second.appear());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dockling->isPlayerRunning(); }, 2000));
    // Gives the news of the second player time to arrive, so the next check shows that it does not
    // displace the first.
    QTest::qWait(200);
    EXPECT_EQ(dockling->player(), first.busName());

    first.vanish();
    // Waits for the player's name and not for a menu change, because passing from one player to
    // the other leaves the titles as they were.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dockling->player() == second.busName(); }, 5000));
    EXPECT_FALSE(dockling->isMenuChanged()) << "still a player: the menu stays";
    // Command 6 is Next Track, and it must now reach the second player alone.
    glue.doMenuCommand(6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.calls.isEmpty(); }, 5000));
    EXPECT_EQ(second.calls, QStringList{"org.mpris.MediaPlayer2.Player.Next"});
    EXPECT_TRUE(first.calls.isEmpty());
}

// The desktop's associations, laid out in temporary XDG folders.
class DefaultPlayerTest : public TunrelDocklingTest
{
protected:
    void SetUp() override
    {
        TunrelDocklingTest::SetUp();
        // Returning here leaves the environment untouched and saved empty, so TearDown() has
        // nothing to put back.
        if (IsSkipped())
            return;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root.path() + "/etc").toUtf8());
        qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
        qputenv("XDG_DATA_DIRS", (root.path() + "/system").toUtf8());
        // The desktop's name can select a desktop-specific association list; without it the plain
        // mimeapps.list decides.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override
    {
        // Null marks a variable that was not set and has to be removed again, not set to an empty
        // text.
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        TunrelDocklingTest::TearDown();
    }
    // Creates missing folders and replaces a file that exists, so a later call sets up a new state
    // and does not add to the old one. A failed open fails the test but returns only from this
    // helper.
    void write(const QString& relative, const QByteArray& text)
    {
        const QString path = root.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The entry names no MimeType, so it can be picked only through an association list or the
    // cache, not for what it says it opens.
    void entry(const QString& folder, const QString& id)
    {
        write(folder + "/applications/" + id, "[Desktop Entry]\nType=Application\nName=Player\nExec=true %U\n");
    }

    QTemporaryDir root;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(DefaultPlayerTest, TheStartEntryLaunchesTheDesktopsDefaultAudioPlayer)
{
    entry("system", "cached.desktop");
    write("system/applications/mimeinfo.cache", "[MIME Cache]\naudio/flac=cached.desktop;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), root.path() + "/system/applications/cached.desktop")
        << "what the installed entries open, when nobody chose";

    entry("data", "chosen.desktop");
    write("config/mimeapps.list", "[Default Applications]\naudio/mpeg=gone.desktop;chosen.desktop;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), root.path() + "/data/applications/chosen.desktop")
        << "the user's default, past an entry that is not installed";

    // Closes both ways at once: the default is a path that leads out of the applications folder
    // and is not accepted, and the cache's one audio entry is removed by the user's list.
    write("config/mimeapps.list", "[Default Applications]\naudio/mpeg=../escape.desktop;\n"
                                  "[Removed Associations]\naudio/flac=cached.desktop;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), QString()) << "a removed association is not used";

    // Replaces the whole list, so the removal is gone as well. The cached entry is available
    // again, but the user's default still goes before it.
    write("config/mimeapps.list", "[Default Applications]\naudio/ogg=chosen.desktop\n");
    auto workspace = std::make_unique<FakeWorkspace>();
    // Taken before the move below, because the test goes on reading the requests after giving up
    // ownership.
    FakeWorkspace* fake = workspace.get();
    Workspace::install(std::move(workspace));
    TunrelDockling* dockling = start();
    ASSERT_TRUE(dockling);
    ASSERT_EQ(titles(glue.menuDescription()), kOffTitles);
    glue.doMenuCommand(1);
    ASSERT_EQ(fake->requests.size(), 1);
    EXPECT_EQ(fake->requests.first().kind, "launchApplication");
    EXPECT_EQ(fake->requests.first().path, root.path() + "/data/applications/chosen.desktop");

    // With no player named nothing starts, and a window says so.
    QFile::remove(root.path() + "/config/mimeapps.list");
    // With the list and the cache both gone, the two entries left name no audio type, so neither
    // can stand in.
    QFile::remove(root.path() + "/system/applications/mimeinfo.cache");
    glue.doMenuCommand(1);
    EXPECT_EQ(fake->requests.size(), 1);
    QWidget* told = nullptr;
    // The command returns while the message window is still open, which lets the test look for it
    // among the top-level windows and close it with a key press.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "TunrelNoPlayer" && widget->isVisible())
            told = widget;
    ASSERT_TRUE(told);
    EXPECT_TRUE(static_cast<QMessageBox*>(told)->text().contains("No music player is set up"));
    QTest::keyClick(told, Qt::Key_Return);
    QTRY_VERIFY(!told->isVisible() || QApplication::topLevelWidgets().indexOf(told) < 0);
}

// Debian with a player installed names no default: the installed entries that open audio stand in.
TEST_F(DefaultPlayerTest, WithoutAssociationsAnInstalledAudioPlayerIsStarted)
{
    // Opens video only, so it must be passed over although its name sorts first.
    write("system/applications/aaviewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=v\nMimeType=video/mp4;\n");
    write("system/applications/generic.desktop",
          "[Desktop Entry]\nType=Application\nName=G\nExec=g\nMimeType=audio/x-made-up;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), root.path() + "/system/applications/generic.desktop")
        << "any audio type, when none of the common ones is listed";
    // Lists audio/flac, a common type, and so wins over generic.desktop, which has just a made-up
    // one and would come first by name.
    write("system/applications/mpv.desktop",
          "[Desktop Entry]\nType=Application\nName=mpv\nExec=mpv %U\nMimeType=video/mp4;audio/flac;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), root.path() + "/system/applications/mpv.desktop");

    auto workspace = std::make_unique<FakeWorkspace>();
    FakeWorkspace* fake = workspace.get();
    Workspace::install(std::move(workspace));
    ASSERT_TRUE(start());
    ASSERT_EQ(titles(glue.menuDescription()), kOffTitles);
    glue.doMenuCommand(1);
    ASSERT_EQ(fake->requests.size(), 1);
    EXPECT_EQ(fake->requests.first().path, root.path() + "/system/applications/mpv.desktop");

    // The user's hidden copy hides the installed one; a removed association is passed over.
    write("data/applications/mpv.desktop", "[Desktop Entry]\nType=Application\nName=mpv\nHidden=true\n");
    write("config/mimeapps.list", "[Removed Associations]\naudio/x-made-up=generic.desktop;\n");
    EXPECT_EQ(DefaultAudioPlayer::desktopEntry(), QString());
}

} // namespace
