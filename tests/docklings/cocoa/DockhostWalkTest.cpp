/*
 * Starts four built docklings together in DockHost and follows them from their bundles to their
 * pictures, menus and reactions, then checks how a bundle with a wrong class name fails. The first
 * test makes two runs over one home folder, so that settings and shown warnings carry over from
 * the first to the second. It needs a private session bus, because one dockling follows a media
 * player there. Menus are compared by their titles, and tiles by whether anything was drawn on
 * them.
 */
#include "PrivateBus.h"
#include "CocoaTestSupport.h"
#include "DockHost.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "FakeMprisPlayer.h"
#include "LoadedDockling.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace CocoaTestSupport;

namespace {

const QString kProducts = QStringLiteral(SUITE_PRODUCTS_DIR);

QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Without the host's own separator and Quit at the end.
QStringList docklingTitles(const QMenu& menu)
{
    QStringList titles = titlesOf(menu);
    // The host's two entries are cut off by position, so this works only on a menu obtained from
    // the host.
    return titles.mid(0, titles.size() - 2);
}

// Gives the first match or null. The action belongs to the menu, so the caller must keep that menu
// alive while using it.
QAction* actionNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

bool drawn(const QImage* surface)
{
    if (!surface)
        return false;
    // Looking at each fourth pixel in both directions is enough to find a picture: 1024 samples on
    // a tile of 128 by 128. A shape thinner than that could slip through.
    for (int y = 0; y < surface->height(); y += 4)
        for (int x = 0; x < surface->width(); x += 4)
            if (qAlpha(surface->pixel(x, y)) != 0)
                return true;
    return false;
}

// The four bundles in the stand-in Dock, the way a user starts them.
TEST(DockhostWalk, TheFourDocklingsRunInTheHost)
{
    if (!usePrivateSessionBus())
        GTEST_SKIP() << "no session bus can be started (dbus-daemon)";
    // Called once, outside the loop: a fresh home for each run would lose the stored warnings and
    // the second run would warn again.
    TestEnvironment::freshHome();
    UserDefaults::global().setInteger("SuiteSystemVersion", 0x1021);
    const QStringList names = {"Beatclock", "Diviz", "Knobber", "TunrelDockling"};

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        DockHost host;
        // The order of names fixes the tile numbers used below, from 0 for Beatclock to 3 for
        // TunrelDockling.
        for (const QString& name : names) {
            QString error;
            ASSERT_TRUE(host.addDockling(kProducts + "/" + name + ".dockling", &error)) << error.toStdString();
        }
        QStringList errors;
        ASSERT_EQ(host.start(&errors), 4) << errors.join("\n").toStdString();
        // The older glue warns once per dockling on a platform newer than 10.0.2; the current
        // glue's TunrelDockling declares itself fit for it.
        EXPECT_EQ(shown("DocklingWarning").size(), run == 0 ? 3 : 0);
        EXPECT_TRUE(shown("UserNotice").isEmpty());
        // Closed here so that the next run counts only its own windows.
        closeAll("DocklingWarning");

        EXPECT_TRUE(drawn(DockServer::instance().tileSurface(host.tileAt(0)->window()))) << "Beatclock's time";
        EXPECT_TRUE(drawn(DockServer::instance().tileSurface(host.tileAt(1)->window()))) << "Diviz's picture";
        EXPECT_TRUE(drawn(DockServer::instance().tileSurface(host.tileAt(2)->window()))) << "Knobber's picture";
        EXPECT_TRUE(drawn(DockServer::instance().tileSurface(host.tileAt(3)->window()))) << "TunrelDockling's picture";

        EXPECT_EQ(docklingTitles(*host.menuFor(0)), (QStringList{"Beatclock", "SwatchTime"}));
        EXPECT_EQ(docklingTitles(*host.menuFor(1)), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
        const QStringList knobber = titlesOf(*host.menuFor(2));
        EXPECT_EQ(knobber.first(), "Alert Volume");
        EXPECT_TRUE(knobber.contains("System Volume"));
        EXPECT_EQ(docklingTitles(*host.menuFor(3)), QStringList{"Open Music Player"});

        // A choice in Beatclock's menu reaches the dockling through the glue.
        std::unique_ptr<QMenu> menu = host.menuFor(0);
        // Each run picks the entry that is not current. A fresh home starts with SwatchTime, so
        // the first run switches to Beatclock; the second finds that stored and switches back.
        host.choose(0, actionNamed(*menu, run == 0 ? "Beatclock" : "SwatchTime"));
        EXPECT_EQ(actionNamed(*host.menuFor(0), run == 0 ? "Beatclock" : "SwatchTime")->isChecked(), true);

        // TunrelDockling follows a player on the bus.
        FakeMprisPlayer player("walk");
        // The player lives for one run, so the next run can expect "Open Music Player" again
        // before it appears.
        ASSERT_TRUE(player.appear());
        // Without a player the menu has three entries: one of the dockling's own, the separator
        // and Quit. More than three therefore means that the player was noticed. The menu is
        // fetched anew at each try, as the news arrives over the bus.
        EXPECT_TRUE(QTest::qWaitFor([&] { return titlesOf(*host.menuFor(3)).size() > 3; }, 5000));
        std::unique_ptr<QMenu> remote = host.menuFor(3);
        EXPECT_EQ(docklingTitles(*remote), (QStringList{"Quit Player", "Show Player", "-", "Play/Pause",
                                                         "Previous Track", "Next Track", "Stop"}));
        host.choose(3, actionNamed(*remote, "Next Track"));
        // The call travels over the bus as well, so it has to be awaited before the list is
        // compared.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !player.calls.isEmpty(); }, 5000));
        EXPECT_EQ(player.calls, QStringList{"org.mpris.MediaPlayer2.Player.Next"});
        host.shutdown();
    }
}

TEST(DockhostWalk, ABundleNamingAClassItsTableLacksDoesNotStart)
{
    TestEnvironment::freshHome();
    UserDefaults::global().setInteger("SuiteSystemVersion", 0x1002);
    // A copy of Beatclock whose Info names another class.
    QTemporaryDir folder;
    const QString copy = folder.path() + "/Elsewhere.dockling";
    QDir().mkpath(copy + "/Contents/Linux");
    QDir().mkpath(copy + "/Contents/Resources");
    ASSERT_TRUE(QFile::copy(kProducts + "/Beatclock.dockling/Contents/Linux/Beatclock", copy + "/Contents/Linux/Beatclock"));
    QVariantMap info = PropertyList::read(kProducts + "/Beatclock.dockling/Contents/Info.plist").value_or(QVariant()).toMap();
    // Makes sure the original names the class that is about to be replaced; otherwise the change
    // below would prove nothing.
    ASSERT_EQ(info.value("DocklingClass"), "Beatclock");
    info.insert("DocklingClass", "Diviz");
    // A separate identifier keeps the copy's preferences apart from Beatclock's.
    info.insert("CFBundleIdentifier", "org.desksuite.test.elsewhere");
    ASSERT_TRUE(PropertyList::write(info, copy + "/Contents/Info.plist"));

    QString error;
    std::unique_ptr<LoadedDockling> dockling = LoadedDockling::load(copy, &error);
    // Loading succeeds, because the library itself is intact. The class is looked up only in
    // init(), which is where the failure has to show.
    ASSERT_TRUE(dockling) << error.toStdString();
    const int32_t tile = DockServer::instance().createTile();
    // Installed just before init(), so that the collected lines come from the start and what
    // follows it.
    LogCollector log;
    EXPECT_EQ(dockling->init(tile), -1);
    EXPECT_TRUE(log.lines.contains("Error: dockling class Diviz could not be found")) << log.lines.join("\n").toStdString();
    EXPECT_TRUE(dockling->menu().isEmpty());
    EXPECT_FALSE(drawn(DockServer::instance().tileSurface(tile))) << "nothing was created";
    dockling->unload();
    DockServer::instance().destroyTile(tile);
}

} // namespace
