/*
 * Builds the launcher's menu from item files and settings sources, and compares it as text.
 * render() flattens the entry tree into one line per entry, so a whole menu is checked against a
 * list of strings: first the fixed entries, then a section for each kind of item present. Further
 * tests check the numbers given to entries when the menu is turned into a description, and where
 * the settings panels and the search tool come from, using temporary folders put into the
 * environment.
 */
#include "DesktopSettings.h"
#include "ItemCollection.h"
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"
#include "WimbleMenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;
using Action = WimbleMenuEntry::Action;

namespace {

// Gives the suffix that marks an entry's action. None gives an empty string, so headings and
// submenus show their title alone. The return after the switch covers a value outside the
// enumeration.
QString actionName(Action action)
{
    switch (action) {
    case Action::None: return {};
    case Action::Quit: return QStringLiteral(" =quit");
    case Action::Configure: return QStringLiteral(" =configure");
    case Action::RunAsAdministrator: return QStringLiteral(" =admin");
    case Action::Find: return QStringLiteral(" =find");
    case Action::SettingsPanel: return QStringLiteral(" =panel");
    case Action::OpenItem: return QStringLiteral(" =open");
    case Action::OpenWorkset: return QStringLiteral(" =workset");
    }
    return {};
}

// One line per entry: "-" for disabled, ">" for a submenu (its entries follow, indented by "|"),
// the title, the action and its paths.
void render(const QList<WimbleMenuEntry>& entries, const QString& indent, QStringList& out)
{
    for (const WimbleMenuEntry& e : entries) {
        // A separator is drawn as dashes alone; its title, action and paths are not looked at.
        if (e.kind == WimbleMenuEntry::Kind::Separator) {
            out.append(indent + QStringLiteral("---"));
            continue;
        }
        // The marks stand in a fixed order: indent, "-", ">", title, action. A disabled entry two
        // levels down reads "||-(Empty)".
        QString line = indent + (e.enabled ? QString() : QStringLiteral("-"))
                       + (e.kind == WimbleMenuEntry::Kind::Submenu ? QStringLiteral(">") : QString()) + e.title
                       + actionName(e.action);
        if (!e.paths.isEmpty())
            line += QLatin1Char(' ') + e.paths.join(QLatin1Char(','));
        out.append(line);
        // Called for every entry that is not a separator; an empty sub list adds no lines, so
        // plain entries need no test of their own.
        render(e.sub, indent + QLatin1Char('|'), out);
    }
}

QStringList render(const QList<WimbleMenuEntry>& entries)
{
    QStringList out;
    render(entries, QString(), out);
    return out;
}

// The sources behind kFixed: one panel and a settings program. The quit entry and the search tool
// keep their defaults, and kFixed expects neither in the menu.
WimbleMenuSources plainSources()
{
    WimbleMenuSources sources;
    sources.panels = {{QStringLiteral("Display"), QStringLiteral("/apps/display.desktop")}};
    sources.settingsApplication = QStringLiteral("/apps/settings.desktop");
    return sources;
}

// The seven lines every menu built from plainSources() starts with. The three spaces before a
// top-level title belong to the title itself, as render() gives no indent there; titles inside a
// submenu have none.
const QStringList kFixed{"-Wimble v0.6", "   Configure... =configure", "   Open App As Administrator... =admin",
                         ">   System Preferences", "|Display =panel /apps/display.desktop", "|---",
                         "|System Preferences... =panel /apps/settings.desktop"};

} // namespace

TEST(WimbleMenu, BuildsTheFixedEntriesAndOneSectionPerKindOfItem)
{
    struct Case
    {
        const char* what;
        QVariantList items;
        QStringList sections; // what follows the fixed entries
    };
    // Four groups inside each other with a document at the bottom. L4 still appears, but its
    // content is replaced by a disabled "(LastLevel)" line, so "too deep" must not be seen.
    const QVariantMap deep = group("L1", {group("L2", {group("L3", {group("L4", {doc("too deep", "/deep")})})})});
    // A kind without items gets no heading. Applications come before documents and documents
    // before worksets, even if the file lists them the other way round. A group becomes a submenu,
    // while a workset is a single entry that carries its members' paths, joined here as
    // "/a,/B.app".
    const Case cases[] = {
        {"no items", {}, {}},
        {"applications and a group, no documents or worksets",
         {app("Mail", "/a/Mail.app"), group("Tools", {doc("x.txt", "/x.txt")})},
         {"-Applications", "   Mail =open /a/Mail.app", "-Groups", ">   Tools", "|x.txt =open /x.txt"}},
        {"sections in their own order, whatever the file's order",
         {workset("Set", {doc("a", "/a"), app("B", "/B.app")}), doc("notes.txt", "/n/notes.txt"), app("Ed", "/Ed.app")},
         {"-Applications", "   Ed =open /Ed.app", "-Documents", "   notes.txt =open /n/notes.txt", "-Worksets",
          "   Set =workset /a,/B.app"}},
        {"an empty group and an empty workset",
         {group("Empty", {}), workset("Nothing", {})},
         {"-Groups", ">   Empty", "|-(Empty)", "-Worksets", "   Nothing =workset"}},
        {"groups nest three levels, then stop",
         {deep},
         {"-Groups", ">   L1", "|>L2", "||>L3", "|||>L4", "||||-(LastLevel)"}},
        {"an item whose file is gone is still offered", {doc("gone", "/no/such/file")},
         {"-Documents", "   gone =open /no/such/file"}},
    };
    for (const Case& c : cases) {
        TestEnvironment::freshHome();
        writeItems(c.items);
        ItemCollection collection;
        collection.setAutoReloads(true);
        EXPECT_EQ(render(WimbleMenu::build(collection, plainSources())), kFixed + c.sections) << c.what;
    }
}

TEST(WimbleMenu, OptionalEntriesFollowTheSources)
{
    TestEnvironment::freshHome();
    ItemCollection collection;
    WimbleMenuSources sources;
    sources.quitEntry = true;
    sources.searchTool = QStringLiteral("/usr/bin/catfish");
    EXPECT_EQ(render(WimbleMenu::build(collection, sources)),
              (QStringList{"-Wimble v0.6", "   Quit Wimble - The Menu =quit", "   Configure... =configure",
                           "   Open App As Administrator... =admin", "   Find... =find /usr/bin/catfish"}))
        << "no panel and no settings program: no System Preferences submenu";
    // The first five lines are those just checked, so mid(5) leaves the submenu alone. With no
    // panels it holds the settings program without a separator above it.
    sources.settingsApplication = QStringLiteral("/apps/settings.desktop");
    EXPECT_EQ(render(WimbleMenu::build(collection, sources)).mid(5),
              (QStringList{">   System Preferences", "|System Preferences... =panel /apps/settings.desktop"}));
    sources.settingsApplication.clear();
    sources.showsPreferences = false;
    sources.quitEntry = false;
    sources.searchTool.clear();
    // With every optional source off, the heading and two commands remain.
    EXPECT_EQ(render(WimbleMenu::build(collection, sources)),
              (QStringList{"-Wimble v0.6", "   Configure... =configure", "   Open App As Administrator... =admin"}));
}

TEST(WimbleMenu, FolderGroupsShowTheirFolderWhenBuilt)
{
    TestEnvironment::freshHome();
    QTemporaryDir folder;
    writeBytes(folder.filePath(QStringLiteral("b.txt")), "b");
    writeBytes(folder.filePath(QStringLiteral("a.txt")), "a");
    QDir().mkpath(folder.filePath(QStringLiteral("sub")));
    QVariantMap folderGroup = group("Folder", {});
    // The path makes the group show a folder; no members are written to the item file, so the
    // entries expected below come from the disk.
    folderGroup.insert(ITEM_PATH_WE_REPRESENT, folder.path());
    writeItems(QVariantList{folderGroup});
    ItemCollection collection;
    // Skips the fixed lines. a.txt comes first although b.txt was written first, and the empty
    // subfolder becomes a submenu with a disabled "(Empty)" line.
    EXPECT_EQ(render(WimbleMenu::build(collection, plainSources())).mid(kFixed.size()),
              (QStringList{"-Groups", ">   Folder", "|a.txt =open " + folder.filePath("a.txt"),
                           "|b.txt =open " + folder.filePath("b.txt"), "|>sub", "||-(Empty)"}));
}

// Numbers run depth first from 1: A is 1, B is 2, its children C and D are 3 and 4, the separator
// uses up 5 and E is 6. A number therefore depends on every entry before it, shown or not.
TEST(WimbleMenu, DescriptionNumbersEveryEntryDepthFirst)
{
    QList<WimbleMenuEntry> entries(4);
    entries[0].title = QStringLiteral("A");
    entries[1].kind = WimbleMenuEntry::Kind::Submenu;
    entries[1].title = QStringLiteral("B");
    entries[1].sub.resize(2);
    entries[1].sub[0].title = QStringLiteral("C");
    entries[1].sub[1].title = QStringLiteral("D");
    entries[1].sub[1].enabled = false;
    entries[2].kind = WimbleMenuEntry::Kind::Separator;
    entries[3].title = QStringLiteral("E");
    const QVariantList description = WimbleMenu::toDescription(entries);
    ASSERT_EQ(description.size(), 4);
    EXPECT_EQ(description[0].toMap(), (QVariantMap{{"name", "A"}, {"enabled", true}, {"command", 1}}));
    const QVariantMap b = description[1].toMap();
    // A submenu carries its number under "menu" instead of "command", so a reader can tell the two
    // apart by key.
    EXPECT_EQ(b.value("menu"), 2);
    EXPECT_FALSE(b.contains("command"));
    const QVariantList sub = b.value("sub").toList();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub[0].toMap().value("command"), 3);
    // A disabled entry keeps its number, so switching an entry off does not shift those that
    // follow.
    EXPECT_EQ(sub[1].toMap(), (QVariantMap{{"name", "D"}, {"enabled", false}, {"command", 4}}));
    EXPECT_EQ(description[2].toMap(), (QVariantMap{{"separator", true}})) << "number 5 taken, not shown";
    EXPECT_EQ(description[3].toMap().value("command"), 6);
}

TEST(DesktopSettings, OffersShownSettingsEntriesTheMainSettingsAppAndASearchTool)
{
    QTemporaryDir user;
    QTemporaryDir system;
    QTemporaryDir bin;
    // Saved before the changes and put back at the end, because the environment is shared by all
    // tests in the process.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS"), oldPath = qgetenv("PATH"),
                     oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_DATA_HOME", user.path().toLocal8Bit());
    qputenv("XDG_DATA_DIRS", system.path().toLocal8Bit());
    // Only the temporary folder is on the PATH, so a search tool installed on the machine cannot
    // be found.
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    // Each entry ends with a second section that has Categories=Settings. It must be ignored:
    // Editor, whose own category is Utility, would otherwise turn up as a panel.
    auto entry = [](const QString& folder, const char* file, const QByteArray& extra) {
        writeBytes(folder + "/applications/" + file,
                   "[Desktop Entry]\nType=Application\nExec=tool\n" + extra + "\n[Other]\nCategories=Settings;\n");
    };
    entry(system.path(), "display.desktop", "Name=Display\nCategories=GTK;Settings;");
    entry(system.path(), "mouse.desktop", "Name=Mouse\nCategories=Settings;");
    entry(user.path(), "mouse.desktop", "Name=My Mouse\nCategories=Settings;"); // the user's own wins
    entry(system.path(), "hidden.desktop", "Name=Hidden\nCategories=Settings;\nNoDisplay=true");
    entry(system.path(), "kde.desktop", "Name=KDE only\nCategories=Settings;\nOnlyShowIn=KDE;");
    entry(system.path(), "xfce.desktop", "Name=Appearance\nCategories=Settings;\nOnlyShowIn=XFCE;");
    entry(system.path(), "editor.desktop", "Name=Editor\nCategories=Utility;");
    entry(system.path(), "sub/nested.desktop", "Name=Nested\nCategories=Settings;");
    entry(system.path(), "xfce-settings-manager.desktop", "Name=Settings Manager\nCategories=Settings;");

    const QList<DesktopSettings::Panel> panels = DesktopSettings::panels();
    QStringList titles;
    for (const auto& panel : panels)
        titles.append(panel.title);
    // Nine files give four panels, sorted by title. NoDisplay, a foreign OnlyShowIn and a category
    // other than Settings each drop one, the user's mouse.desktop replaces the system's, and the
    // settings manager is left to settingsApplication().
    EXPECT_EQ(titles, (QStringList{"Appearance", "Display", "My Mouse", "Nested"}));
    EXPECT_EQ(panels[2].entryPath, user.path() + "/applications/mouse.desktop");
    EXPECT_EQ(DesktopSettings::settingsApplication(), system.path() + "/applications/xfce-settings-manager.desktop");

    EXPECT_TRUE(DesktopSettings::searchTool().isEmpty()) << "no search tool: the Find entry is left out";
    writeBytes(bin.filePath("catfish"), "#!/bin/sh\n");
    QFile::setPermissions(bin.filePath("catfish"), QFile::ReadOwner | QFile::ExeOwner);
    // Asked again in the same process after catfish appeared, so the earlier empty answer must not
    // have been kept.
    EXPECT_EQ(DesktopSettings::searchTool(), bin.filePath("catfish"));

    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
    qputenv("PATH", oldPath);
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}
