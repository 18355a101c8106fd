/*
 * Checks the tray launcher's menu and the item actions behind it against a fake workspace, so that
 * no real application starts. Each test gets a fresh home from the fixture, writes items there,
 * and then reads the menu as a flat list of titles or triggers actions by title. What was opened
 * shows up in the fake's request list, and what was reported to the user shows up in the fixture's
 * alert list. Workspace, alert handler and environment variables are shared by the whole process,
 * so the fixture sets them before each test and resets them afterwards.
 */
#include "ItemCollection.h"
#include "LauncherActions.h"
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"
#include "TrayLauncher.h"
#include "WimbleMenuWidgets.h"
#include "Workspace.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;

namespace {

// The visible titles of a menu, submenus indented by "|".
void titlesOf(const QMenu* menu, const QString& indent, QStringList& out)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.append(indent + QStringLiteral("---"));
            continue;
        }
        // The indent comes first, then "-" for a disabled entry: a disabled "Documents" at the top
        // gives "-Documents", an enabled "More" one submenu down gives "|More".
        out.append(indent + (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text());
        if (action->menu()) {
            emit action->menu()->aboutToShow(); // submenus are filled when they open
            titlesOf(action->menu(), indent + QLatin1Char('|'), out);
        }
    }
}

QStringList titlesOf(const QMenu* menu)
{
    QStringList out;
    titlesOf(menu, QString(), out);
    return out;
}

// Searches depth first and returns the first match, or null. The title must match the action's own
// text exactly, leading spaces included, without the "-" and "|" that titlesOf adds.
QAction* actionTitled(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu()) {
            emit action->menu()->aboutToShow();
            if (QAction* inner = actionTitled(action->menu(), title))
                return inner;
        }
    }
    return nullptr;
}

class TrayLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        // The settings submenu lists the desktop's panels: give it one of the test's own, not the host's.
        oldDirs = qgetenv("XDG_DATA_DIRS");
        // Both old values are read before either variable is overwritten, so TearDown can put them
        // back.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
        writeBytes(data.filePath("applications/display.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Display\nExec=display-settings\nCategories=Settings;\n");
        auto fake = std::make_unique<FakeWorkspace>();
        // The plain pointer is taken before the move, because fake is null afterwards. Tests read
        // the requests through it.
        workspace = fake.get();
        Workspace::install(std::move(fake));
        LauncherActions::setAlert([this](const QString& title, const QString& message) {
            alerts.append(title + QStringLiteral(": ") + message);
        });
    }
    void TearDown() override
    {
        Workspace::install(nullptr);
        // The handler captures this fixture, so it must not stay installed once the fixture is
        // destroyed.
        LauncherActions::setAlert({});
        qputenv("XDG_DATA_DIRS", oldDirs);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    QTemporaryDir data;
    QByteArray oldDirs;
    QByteArray oldDataHome;
    QString home;
    FakeWorkspace* workspace = nullptr;
    QStringList alerts;
};

} // namespace

TEST_F(TrayLauncherTest, WithoutATrayDoesNotStart)
{
    // The launcher holds a pointer to the collection, so the collection is declared first and
    // destroyed last.
    ItemCollection collection;
    TrayLauncher launcher(&collection);
    EXPECT_FALSE(launcher.start()) << "the offscreen platform has no tray";
    EXPECT_EQ(launcher.trayIcon(), nullptr);
    EXPECT_TRUE(TrayLauncher::noTrayMessage().contains("no system tray"));
}

TEST_F(TrayLauncherTest, MenuShowsTheItemsAndFollowsTheFile)
{
    writeBytes(home + "/doc.txt", "x");
    writeBytes(home + "/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n");
    // gone.txt is never written, so one item and one workset member point at a missing file.
    writeItems(QVariantList{app("Editor", home + "/editor.desktop"), doc("doc.txt", home + "/doc.txt"),
                            doc("gone", home + "/gone.txt"),
                            workset("Set", {doc("doc.txt", home + "/doc.txt"), doc("gone", home + "/gone.txt")})});
    ItemCollection collection;
    TrayLauncher launcher(&collection);
    const QStringList titles = titlesOf(launcher.menu());
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"-Wimble v0.6", "   Quit Wimble - The Menu", "   Configure..."}));
    EXPECT_TRUE(titles.contains("-Documents"));
    EXPECT_TRUE(titles.contains("   gone"));

    actionTitled(launcher.menu(), "   Editor")->trigger();
    EXPECT_EQ(workspace->requests, (QList<FakeWorkspace::Request>{{"launchApplication", home + "/editor.desktop", {}}}))
        << "an application is started, not handed to the opener";
    workspace->requests.clear();
    actionTitled(launcher.menu(), "   doc.txt")->trigger();
    actionTitled(launcher.menu(), "   gone")->trigger();
    actionTitled(launcher.menu(), "   Set")->trigger();
    // Three triggers give two requests: one from doc.txt itself, none from gone, and one from Set,
    // which opens doc.txt and skips its missing member.
    const FakeWorkspace::Request opened{"openFile", home + "/doc.txt", {}};
    EXPECT_EQ(workspace->requests, (QList<FakeWorkspace::Request>{opened, opened}))
        << "a gone item does nothing, in the menu and in a workset";
    EXPECT_TRUE(alerts.isEmpty()) << "the tray launcher never alerts about an item";

    // Rewritten items show at the next look, even twice within a second.
    EXPECT_FALSE(launcher.refreshIfChanged());
    for (const char* name : {"First", "Second"}) {
        writeItems(QVariantList{app(name, "/opt/" + QString::fromLatin1(name) + ".app")});
        EXPECT_TRUE(launcher.refreshIfChanged()) << name;
        EXPECT_TRUE(titlesOf(launcher.menu()).contains("   " + QString::fromLatin1(name))) << name;
    }
    // Hiding the settings submenu in the preferences takes it away.
    EXPECT_TRUE(titlesOf(launcher.menu()).contains("   System Preferences"));
    // A second collection makes the change, so the launcher can learn of it only through
    // refreshIfChanged, not from its own collection.
    ItemCollection writer;
    writer.setWimbleShowsPreferences(false);
    EXPECT_TRUE(launcher.refreshIfChanged());
    EXPECT_FALSE(titlesOf(launcher.menu()).contains("   System Preferences"));

    // The spy must be connected before the trigger, or the signal would be missed.
    QSignalSpy quit(&launcher, &TrayLauncher::quitRequested);
    actionTitled(launcher.menu(), "   Quit Wimble - The Menu")->trigger();
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(TrayLauncherTest, ConfigureAndAdministratorEntriesStartTheCarriedApplications)
{
    // The tests' own executable is no bundle; give the actions a carrier of their own.
    const QString carrier = home + "/Carrier.app";
    // Empty directories are enough here, since the fake workspace only records the paths.
    QDir().mkpath(carrier + "/Contents/Resources/Wimble Config.app");
    QDir().mkpath(carrier + "/Contents/Resources/Ascender.app");
    LauncherActions actions(carrier, LauncherActions::OnFailedOpen::TryEditorThenAlert);
    EXPECT_TRUE(actions.configure());
    EXPECT_TRUE(actions.runAppAsRoot());
    EXPECT_EQ(workspace->requests,
              (QList<FakeWorkspace::Request>{{"launchApplication", carrier + "/Contents/Resources/Wimble Config.app", {}},
                                             {"launchApplication", carrier + "/Contents/Resources/Ascender.app", {}}}));

    // The dockling's way: an item that cannot be opened ends in the alert with its path as text.
    workspace->requests.clear();
    EXPECT_FALSE(actions.itemSelected(QStringLiteral("relative/<b>path</b>")));
    EXPECT_TRUE(workspace->requests.isEmpty()) << "a relative path is never handed on";
    // The handler joins title and message with ": ", so the path arrives as the message with its
    // markup untouched. A single entry also shows that the two starts above raised no alert.
    EXPECT_EQ(alerts, QStringList{"Could not open: relative/<b>path</b>"});
}

TEST_F(TrayLauncherTest, ARebuiltMenuKeepsNoOldSubmenus)
{
    writeItems(QVariantList{group("Tools", {doc("a", "/opt/a")}), group("Games", {doc("b", "/opt/b")})});
    ItemCollection collection;
    TrayLauncher launcher(&collection);
    // Counts only the menu's direct children, asking for the menu afresh each time. Submenus left
    // over from an earlier build would raise the number.
    const auto submenus = [&] { return launcher.menu()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(); };
    // The first count is the yardstick rather than a fixed number, as the menu can hold submenus
    // besides Tools and Games. Both rewrites keep two groups, so the count must stay equal.
    const qsizetype first = submenus();
    for (const char* name : {"Other", "More"}) {
        writeItems(QVariantList{group("Tools", {doc(name, "/opt/c")}), group("Games", {doc("b", "/opt/b")})});
        // Stops the test if nothing was reloaded, as the count would then match without any
        // rebuild.
        ASSERT_TRUE(launcher.refreshIfChanged()) << name;
        EXPECT_EQ(submenus(), first) << "the submenus of the menu before are gone";
    }
    EXPECT_TRUE(titlesOf(launcher.menu()).contains("|More"));
}
