/*
 * Tests DocklingGlue, which creates a dockling by class name from a table, describes its menu with
 * numbered entries and passes a chosen number back to the matching item. A probe dockling, whose
 * menu is built from a small tree of nodes, records which items were reached. The same glue is
 * started with different bundles, platform versions and stored preferences to check failed starts
 * and the one-time warning. Descriptions come first and commands second, since a number means
 * something only in relation to the last description. The final test covers drawing a window's
 * content on a tile.
 */
#include "CocoaTestSupport.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "SystemVersion.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>
#include <plist/plist.h>

using namespace CocoaTestSupport;

namespace {

// A menu as the test writes it down.
struct Node
{
    // Only a Holder uses sub, and only an Item looks at connected.
    enum Kind { Item, Separator, Holder } kind = Item;
    QString title;
    std::vector<Node> sub;
    bool connected = true; // an item with a target
};
Node item(const QString& title, bool connected = true) { return {Node::Item, title, {}, connected}; }
Node separator() { return {Node::Separator, {}, {}, false}; }
// The nodes are taken by value and moved, so nested calls can write a whole menu as one
// expression.
Node holder(const QString& title, std::vector<Node> sub) { return {Node::Holder, title, std::move(sub), false}; }

// A dockling whose menu the test chooses; it records the titles of the items chosen.
class ProbeDockling : public Dockling
{
public:
    std::vector<Node> nodes;
    QStringList chosen;
    // Counts calls of menu(), including those that build nothing, so a test can tell whether the
    // glue asked again.
    int menuBuilds = 0;
    // When false, menu() leaves alone what the test passed to setMenu(), or gives the base class's
    // result if there was nothing.
    bool rebuildInMenu = true;

    std::shared_ptr<QMenu> menu() override
    {
        ++menuBuilds;
        if (rebuildInMenu) {
            auto built = std::make_shared<QMenu>();
            fill(built.get(), nodes);
            // Replaces the previous menu, which is then kept alive only by others who share it.
            setMenu(built);
        }
        return Dockling::menu();
    }

    void record(QAction* sender) { chosen.append(sender->text()); }

private:
    // Walks the tree depth first and calls itself for each holder, so the entries keep the order
    // in which the test wrote them.
    void fill(QMenu* menu, const std::vector<Node>& entries)
    {
        for (const Node& node : entries) {
            switch (node.kind) {
            case Node::Separator:
                menu->addSeparator();
                break;
            case Node::Holder: {
                QMenu* sub = menu->addMenu(node.title);
                fill(sub, node.sub);
                // A holder whose action is connected still does nothing when its number comes.
                setTarget(sub->menuAction(), this, &ProbeDockling::record);
                break;
            }
            case Node::Item: {
                QAction* action = menu->addAction(node.title);
                // An item without a target still gets a number, but choosing it has no effect.
                if (node.connected)
                    setTarget(action, this, &ProbeDockling::record);
                break;
            }
            }
        }
    }
};

// The second class can be created but is no Dockling, which gives the failure test a case beyond a
// missing name.
const PluginClassEntry kProbeEntries[] = {
    {"ProbeDockling", nullptr, []() -> QObject* { return new ProbeDockling; }},
    {"NotADockling", nullptr, []() -> QObject* { return new QObject; }},
};
const PluginClassTable kProbeTable = {kPluginAbiVersion, 2, kProbeEntries};

// The entry of an item that is off: it has no "mark" key.
QVariantMap itemEntry(const QString& name, qint64 command)
{
    return {{"name", name}, {"enabled", true}, {"command", command}};
}
// A separator's entry does not show a number, yet it uses one up.
QVariantMap separatorEntry() { return {{"separator", true}}; }
// A holder gives its number under "menu" where an item has "command", and its entries are nested
// under "sub".
QVariantMap holderEntry(const QString& name, qint64 number, const QVariantList& sub)
{
    return {{"name", name}, {"enabled", true}, {"menu", number}, {"sub", sub}};
}

class DocklingGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        // No warning gets in the way of the menu tests.
        UserDefaults::global().setInteger(SystemVersion::kSettingKey, 0x1004);
        tile = DockServer::instance().createTile();
    }
    void TearDown() override
    {
        // The windows outlive the glue that opened them as far as these tests are concerned, so
        // leftovers are closed here before the next test counts.
        closeAll("UserNotice");
        closeAll("DocklingWarning");
        DockServer::instance().destroyTile(tile);
    }

    QString bundle(const QString& name, const QVariantMap& info) { return writeBundle(folder.path(), name, info); }
    QByteArray urlOf(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

    // A running probe with the menu given.
    ProbeDockling* start(DocklingGlue& glue, std::vector<Node> nodes)
    {
        const QString path = bundle("Probe", {{"DocklingClass", "ProbeDockling"}});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a pointer. The callers check that pointer instead.
        EXPECT_EQ(glue.init(tile, urlOf(path).constData()), 0);
        auto* probe = static_cast<ProbeDockling*>(glue.dockling());
        // The nodes can be set after init(), because the glue first asks for the menu when a
        // description is requested.
        if (probe)
            probe->nodes = std::move(nodes);
        return probe;
    }

    QString home;
    QTemporaryDir folder;
    int32_t tile = 0;
};

// One menu with its expected description and the effect of each command number.
struct NumberingCase
{
    const char* what;
    std::vector<Node> menu;
    QVariantList description;
    // What each command number from 0 to one past the last performs; empty for nothing.
    QStringList performed;
};

TEST_F(DocklingGlueTest, NumbersEveryEntryInPreOrderAndSendsOnlyItemsToTheirTargets)
{
    // Numbers start at 1 and run through the tree, a holder before its contents. In the first case
    // A is 1, B 2, C 3, D 4, the separator 5 and E 6. Commands 2 and 5 reach a holder and a
    // separator and do nothing. The list of effects has eight places, as it begins with the unused
    // 0 and ends one past the last number; a menu without entries therefore still has two.
    const std::vector<NumberingCase> cases = {
        {"item, holder of two, separator, item",
         {item("A"), holder("B", {item("C"), item("D")}), separator(), item("E")},
         {itemEntry("A", 1), holderEntry("B", 2, {itemEntry("C", 3), itemEntry("D", 4)}), separatorEntry(),
          itemEntry("E", 6)},
         {"", "A", "", "C", "D", "", "E", ""}},
        {"item, separator, holder of two, item",
         {item("one"), separator(), holder("more", {item("two"), item("three")}), item("four")},
         {itemEntry("one", 1), separatorEntry(), holderEntry("more", 3, {itemEntry("two", 4), itemEntry("three", 5)}),
          itemEntry("four", 6)},
         {"", "one", "", "", "two", "three", "four", ""}},
        {"submenus inside submenus",
         {holder("outer", {item("a"), holder("inner", {item("b")}), item("c")}), item("d")},
         {holderEntry("outer", 1, {itemEntry("a", 2), holderEntry("inner", 3, {itemEntry("b", 4)}), itemEntry("c", 5)}),
          itemEntry("d", 6)},
         {"", "", "a", "", "b", "c", "d", ""}},
        {"an empty submenu and an item without a target",
         {holder("none", {}), item("idle", false), item("busy")},
         {holderEntry("none", 1, {}), itemEntry("idle", 2), itemEntry("busy", 3)},
         {"", "", "", "busy", ""}},
        {"no entries", {}, {}, {"", ""}},
    };
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(c.what);
        DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
        ProbeDockling* probe = start(glue, c.menu);
        ASSERT_TRUE(probe);
        // Has to come before the commands: it assigns the numbers they use.
        EXPECT_EQ(glue.menuDescription(), c.description);
        for (int command = 0; command < c.performed.size(); ++command) {
            SCOPED_TRACE(command);
            probe->chosen.clear();
            glue.doMenuCommand(command);
            EXPECT_EQ(probe->chosen, c.performed[command].isEmpty() ? QStringList() : QStringList{c.performed[command]});
        }
        probe->chosen.clear();
        // Numbers far outside the range on either side are ignored as well.
        glue.doMenuCommand(-1);
        glue.doMenuCommand(INT32_MAX);
        EXPECT_TRUE(probe->chosen.isEmpty());
        glue.terminate();
    }
}

TEST_F(DocklingGlueTest, MarksAndEnabledStatesAndTheFormAtTheCBorder)
{
    DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
    ProbeDockling* probe = start(glue, {});
    ASSERT_TRUE(probe);
    // Otherwise menu() would replace the menu made below with one built from the empty node list.
    probe->rebuildInMenu = false;
    auto menu = std::make_shared<QMenu>();
    QAction* on = menu->addAction("on");
    Dockling::setState(on, Dockling::OnState);
    QAction* mixed = menu->addAction("mixed");
    Dockling::setState(mixed, Dockling::MixedState);
    QAction* off = menu->addAction("off");
    Dockling::setState(off, Dockling::OffState);
    off->setEnabled(false);
    menu->addSeparator();
    QMenu* sub = menu->addMenu("sub");
    sub->menuAction()->setEnabled(false);
    Dockling::setState(sub->menuAction(), Dockling::MixedState);
    probe->setMenu(menu);

    // On is written as 2, mixed as 3, and off leaves the key out. The submenu has number 5 because
    // the separator took 4. Being disabled changes "enabled" but not the numbering.
    const QVariantList expected = {
        QVariantMap{{"name", "on"}, {"enabled", true}, {"command", qint64(1)}, {"mark", qint64(2)}},
        QVariantMap{{"name", "mixed"}, {"enabled", true}, {"command", qint64(2)}, {"mark", qint64(3)}},
        QVariantMap{{"name", "off"}, {"enabled", false}, {"command", qint64(3)}},
        separatorEntry(),
        QVariantMap{{"name", "sub"}, {"enabled", false}, {"mark", qint64(3)}, {"menu", qint64(5)}, {"sub", QVariantList()}},
    };
    EXPECT_EQ(glue.menuDescription(), expected);

    // What the Dock receives is its own tree with the same contents, each time.
    plist_t first = glue.copyMenu();
    plist_t second = glue.copyMenu();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(PropertyList::fromPlist(first).value_or(QVariant()), QVariant(expected));
    EXPECT_EQ(plist_get_node_type(first), PLIST_ARRAY);
    plist_t separatorNode = plist_array_get_item(first, 3);
    // The single key is "separator"; no number or title goes along with it.
    EXPECT_EQ(plist_dict_get_size(separatorNode), 1u);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(plist_array_get_item(first, 0), "command")), PLIST_UINT);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(plist_array_get_item(first, 0), "enabled")), PLIST_BOOLEAN);
    // Nodes fetched from the tree belong to it, so freeing the root is enough.
    plist_free(first);
    plist_free(second);
}

TEST_F(DocklingGlueTest, RebuildsOnlyWhenTheDocklingSaysItsMenuChanged)
{
    DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
    ProbeDockling* probe = start(glue, {item("first"), item("second")});
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->isMenuChanged()) << "changed from the start";
    // Reading the description clears the changed flag, which is what lets the next request skip
    // the dockling.
    const QVariantList description = glue.menuDescription();
    EXPECT_FALSE(probe->isMenuChanged());
    EXPECT_EQ(glue.menuDescription(), description);
    EXPECT_EQ(probe->menuBuilds, 1) << "a second request without a change reuses the description";

    // Numbers always refer to the last description handed out.
    probe->nodes = {item("new first"), item("new second")};
    // The nodes are new, but the flag was not set and no description was requested. Number 2
    // therefore still means the old "second".
    glue.doMenuCommand(2);
    EXPECT_EQ(probe->chosen, QStringList{"second"});
    probe->setMenuChanged(true);
    // With the flag set, the request builds the menu again and gives the numbers to the new items.
    EXPECT_EQ(glue.menuDescription(), (QVariantList{itemEntry("new first", 1), itemEntry("new second", 2)}));
    EXPECT_EQ(probe->menuBuilds, 2);
    glue.doMenuCommand(2);
    EXPECT_EQ(probe->chosen, (QStringList{"second", "new second"}));

    // The items of the last description stay valid when the dockling lets go of its menu.
    probe->setMenu(nullptr);
    glue.doMenuCommand(1);
    EXPECT_EQ(probe->chosen.last(), "new first");
}

TEST_F(DocklingGlueTest, ADocklingWithoutAMenuGivesAnEmptyDescription)
{
    DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
    ProbeDockling* probe = start(glue, {});
    ASSERT_TRUE(probe);
    // With no building and no setMenu(), the dockling has no menu to offer.
    probe->rebuildInMenu = false;
    EXPECT_TRUE(glue.menuDescription().isEmpty());
    plist_t node = glue.copyMenu();
    // The Dock side gets an empty array rather than null.
    ASSERT_TRUE(node);
    EXPECT_EQ(plist_get_node_type(node), PLIST_ARRAY);
    EXPECT_EQ(plist_array_get_size(node), 0u);
    plist_free(node);
}

// A bundle's Info and the log line that the failed start has to leave.
struct InitFailureCase
{
    const char* what;
    QVariantMap info;    // empty: no bundle at that place
    const char* logged;
};

TEST_F(DocklingGlueTest, AClassMissingFromTheTableFailsTheStartWithALogLine)
{
    // A missing class name and a missing bundle end in the same message, with "(none)" in place of
    // the name. A class that exists but has the wrong type gets its own wording.
    const std::vector<InitFailureCase> cases = {
        {"a class the table lacks", {{"DocklingClass", "Elsewhere"}}, "Error: dockling class Elsewhere could not be found"},
        {"no class named", {{"CFBundleName", "Nameless"}}, "Error: dockling class (none) could not be found"},
        {"a class that is no dockling", {{"DocklingClass", "NotADockling"}}, "Error: dockling class NotADockling is no Dockling"},
        {"no bundle", {}, "Error: dockling class (none) could not be found"},
    };
    int n = 0;
    for (const InitFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each written bundle its own folder and, through writeBundle(), its own
        // identifier.
        const QString path = c.info.isEmpty() ? folder.path() + "/missing.dockling" : bundle(QString("Failing%1").arg(++n), c.info);
        DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
        LogCollector log;
        EXPECT_EQ(glue.init(tile, urlOf(path).constData()), -1);
        EXPECT_TRUE(log.lines.contains(c.logged)) << log.lines.join("\n").toStdString();
        EXPECT_EQ(glue.dockling(), nullptr);
        // After a failed start the glue can still be asked for a menu and given a command; both
        // come to nothing.
        EXPECT_TRUE(glue.menuDescription().isEmpty());
        glue.doMenuCommand(1);
        closeAll("UserNotice");
    }
    // A null table or a null URL are failures too, never a crash.
    DocklingGlue empty(DocklingGlue::Build::Older, nullptr);
    // The first call has a good bundle and lacks only the table; the second lacks the URL too.
    EXPECT_EQ(empty.init(tile, urlOf(bundle("Probe", {{"DocklingClass", "ProbeDockling"}})).constData()), -1);
    EXPECT_EQ(empty.init(tile, nullptr), -1);
}

// One start situation: what the bundle declares, what was stored before, and what has to be shown
// and stored afterwards.
struct WarningCase
{
    const char* what;
    DocklingGlue::Build build;
    int32_t running;
    QVariant infoVersion;      // the Info's "DocklingWarningVersion", invalid for none
    QVariantMap storedBefore;  // the bundle's domain before the start
    bool warnedFirst;
    bool warnedAgain;
    QVariantMap storedAfter;
};

TEST_F(DocklingGlueTest, WarnsOnceWhenThePlatformIsNewerThanTheDocklingDeclares)
{
    const DocklingGlue::Build current = DocklingGlue::Build::Current;
    const DocklingGlue::Build older = DocklingGlue::Build::Older;
    // The current build stays quiet up to the highest version it knows of from the Info or the
    // preferences, and then stores one. With 0x1030 declared and 0x1021 running it is silent and
    // stores 0x1030; with 0x1021 stored and 0x1030 running it warns and stores 0x1030. The string
    // "4144" is 0x1030 in decimal. The older build ignores the Info and warns once: a stored
    // 0x1021 keeps it silent even at 0x1040.
    const std::vector<WarningCase> cases = {
        {"declared for a newer version", current, 0x1021, qint64(0x1030), {}, false, false,
         {{"DocklingWarningVersion", qint64(0x1030)}}},
        {"nothing declared", current, 0x1021, {}, {}, true, false, {{"DocklingWarningVersion", qint64(0x1021)}}},
        {"declared as a string", current, 0x1021, "4144", {}, false, false, {{"DocklingWarningVersion", qint64(0x1030)}}},
        {"the older build warned at that version", current, 0x1021, {}, {{"WarningVersion", qint64(0x1021)}}, false, false,
         {{"WarningVersion", qint64(0x1021)}, {"DocklingWarningVersion", qint64(0x1021)}}},
        {"accepted an older version only", current, 0x1030, {}, {{"DocklingWarningVersion", qint64(0x1021)}}, true, false,
         {{"DocklingWarningVersion", qint64(0x1030)}}},
        {"the oldest platform", current, 0x1004, {}, {}, false, false, {{"DocklingWarningVersion", qint64(0x1004)}}},
        {"older build on a newer platform", older, 0x1021, qint64(0x1030), {}, true, false,
         {{"WarningVersion", qint64(0x1021)}}},
        {"older build warned before", older, 0x1040, {}, {{"WarningVersion", qint64(0x1021)}}, false, false,
         {{"WarningVersion", qint64(0x1021)}}},
        {"older build on its own platform", older, 0x1002, {}, {}, false, false, {}},
    };
    int n = 0;
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own gives each case its own preferences file, although all the cases share
        // one home.
        const QString name = QString("Warned%1").arg(++n);
        QVariantMap info{{"DocklingClass", "ProbeDockling"}};
        if (c.infoVersion.isValid())
            info.insert("DocklingWarningVersion", c.infoVersion);
        const QByteArray url = urlOf(bundle(name, info));
        const QString domainFile = home + "/Library/Preferences/org.desksuite.test." + name + ".plist";
        if (!c.storedBefore.isEmpty()) {
            // A fresh home may lack this folder, and the file is written directly, before any glue
            // has run.
            QDir().mkpath(home + "/Library/Preferences");
            PropertyList::write(c.storedBefore, domainFile);
        }
        UserDefaults::global().setInteger(SystemVersion::kSettingKey, c.running);
        const QString shownName = c.build == current ? "UserNotice" : "DocklingWarning";

        // Both starts use a new glue, so only the stored preferences can make the second differ
        // from the first.
        for (bool again : {false, true}) {
            SCOPED_TRACE(again ? "second start" : "first start");
            DocklingGlue glue(c.build, &kProbeTable);
            EXPECT_EQ(glue.init(tile, url.constData()), 0);
            const QList<QWidget*> warnings = shown(shownName);
            EXPECT_EQ(warnings.size(), (again ? c.warnedAgain : c.warnedFirst) ? 1 : 0);
            for (QWidget* warning : warnings) {
                // The current build shows a message box and the older one a plain window of fixed
                // size; both carry the same message.
                if (auto* notice = qobject_cast<QMessageBox*>(warning)) {
                    EXPECT_EQ(notice->text(), "Note");
                    EXPECT_EQ(notice->informativeText(), DocklingGlue::warningMessage());
                    ASSERT_EQ(notice->buttons().size(), 1);
                    EXPECT_EQ(notice->buttons().first()->text(), "OK");
                } else {
                    EXPECT_EQ(warning->windowTitle(), "Warning");
                    EXPECT_EQ(warning->size(), QSize(350, 150));
                    auto* text = warning->findChild<QLabel*>();
                    ASSERT_TRUE(text);
                    EXPECT_EQ(text->text(), DocklingGlue::warningMessage());
                    EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
                }
            }
            // Without this the second start would count the first window again.
            closeAll(shownName);
            glue.terminate();
        }
        const std::optional<QVariant> stored = PropertyList::read(domainFile);
        // No file counts as an empty map, which is the expected result for an older build that had
        // no reason to warn.
        EXPECT_EQ(stored ? stored->toMap() : QVariantMap(), c.storedAfter);
    }
}

TEST_F(DocklingGlueTest, TheOlderBuildWarnsEveryTimeWithoutABundle)
{
    UserDefaults::global().setInteger(SystemVersion::kSettingKey, 0x1021);
    for (int start = 0; start < 2; ++start) {
        DocklingGlue glue(DocklingGlue::Build::Older, &kProbeTable);
        // The warning appears although the start fails, and it appears again the second time,
        // unlike for a bundle with a preferences domain.
        EXPECT_EQ(glue.init(tile, "file:///nonexistent/Gone.dockling"), -1);
        EXPECT_EQ(shown("DocklingWarning").size(), 1);
        closeAll("DocklingWarning");
    }
    // The current build warns without a bundle too.
    DocklingGlue glue(DocklingGlue::Build::Current, &kProbeTable);
    EXPECT_EQ(glue.init(tile, "not a url at all"), -1);
    EXPECT_EQ(shown("UserNotice").size(), 1);
}

TEST_F(DocklingGlueTest, TheWindowDrawsItsContentOnTheTile)
{
    DocklingWindow window(tile, QRect(0, 0, 128, 128));
    QImage picture(128, 128, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The temporary painter ends with the statement, so the picture is finished before it is made
    // into a pixmap. Columns 0 to 63 are red and the rest stays clear.
    QPainter(&picture).fillRect(QRect(0, 0, 64, 128), Qt::red);
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(picture));
    window.setContentView(view);
    // The window stretches its content view to its own size; the test never sets a geometry.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 128, 128));
    window.setBackgroundColor(Qt::transparent);
    ASSERT_TRUE(window.display());
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    EXPECT_EQ(QColor(surface->pixel(10, 64)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(surface->pixel(100, 64)), 0) << "the clear background stays clear";

    window.setBackgroundColor(Qt::blue);
    window.display();
    // Read through the pointer obtained earlier, so this also shows that drawing again updates the
    // same surface. The new background fills what the picture leaves clear.
    EXPECT_EQ(QColor(surface->pixel(100, 64)), QColor(Qt::blue));

    // No tile with this number was created, so display() has nowhere to draw and reports false.
    DocklingWindow orphan(987654, QRect(0, 0, 128, 128));
    EXPECT_FALSE(orphan.display());
}

} // namespace
