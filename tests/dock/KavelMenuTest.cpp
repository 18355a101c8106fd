// The menu bar every KavelDock window carries, driven through its menus and keys as a person
// would; the add-link entry's bound; one KavelDock per session with two real processes.
#include "KavelController.h"

#include "ControllerTestSupport.h"
#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelAddLinkPanel.h"
#include "KavelDocument.h"
#include "KavelMenuBar.h"
#include "KavelPrefsController.h"
#include "KavelResources.h"
#include "KavelSkinChooser.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using DockTestSupport::makeSkinBundle;

namespace {

// Runs the menus against a controller in this process. A test finds an entry by its visible titles
// in a window's bar, triggers it, and then reads the result from the controller, the document or
// the defaults.
class KavelMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        makeSkinBundle(plugIns.path() + "/Skins", "KLStandard", "TestSkinController");
        // This setting is static and outlives the fixture, which is why TearDown clears it again.
        KavelResources::setExtraResourceFolder(QStringLiteral(SUITE_TEST_DATA "/../../../dock/app/Resources"));
        controller = std::make_unique<KavelController>(std::make_shared<KLSkinManager>(plugIns.path()));
        controller->createLibraryDirectories();
    }
    void TearDown() override
    {
        // The controller goes first, while the resource folder it was built with is still set.
        controller.reset();
        KavelResources::setExtraResourceFolder({});
    }

    // Gives a document that is open and already has a file, so saving and reverting have something
    // to work on. A failed save is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    KavelDocument* savedDock(const QString& path)
    {
        KavelDocument* document = controller->makeUntitledDocument();
        EXPECT_TRUE(document->saveToFile(path, KavelDocument::kDocumentType));
        return document;
    }
    static QWidget* windowOf(KavelDocument* document)
    {
        return document->windowControllers().isEmpty() ? nullptr : document->windowControllers().first()->window();
    }
    // The entry of a menu of the window's bar, found by the titles a person reads.
    static QAction* entry(QWidget* window, const QString& menuTitle, const QString& itemTitle)
    {
        QMenuBar* bar = KavelMenuBar::of(window);
        if (!bar)
            return nullptr;
        for (QAction* top : bar->actions()) {
            if (top->text() != menuTitle || !top->menu())
                continue;
            QMenu* menu = top->menu();
            // Opening a menu by hand sends this signal. It is sent here so that whatever fills or
            // updates the entries on opening has run before they are searched.
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                // The match is exact, so the ellipsis in a title must be the single character and
                // not three dots.
                if (action->text() == itemTitle)
                    return action;
            }
        }
        return nullptr;
    }
    // Gives false for an entry that is missing and for one that is disabled. The second check
    // matters because triggering a disabled action does nothing and would look like a choice that
    // had no effect.
    static bool choose(QWidget* window, const QString& menuTitle, const QString& itemTitle)
    {
        QAction* action = entry(window, menuTitle, itemTitle);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    QString home;
    QTemporaryDir plugIns;
    PanelsInstaller panels;
    KavelPanelsInstaller kavelPanels;
    // Declared after the panel installers, so it would also be destroyed before them if TearDown
    // had not reset it already.
    std::unique_ptr<KavelController> controller;
};

TEST_F(KavelMenuTest, EveryWindowHasTheMenusInTheDesktopsOrder)
{
    KavelDocument* document = controller->makeUntitledDocument();
    controller->getNewSkinWindow();
    // The cast gives both list elements one type, which the braced list needs. A dock window and
    // the skin chooser stand for the two kinds of window checked.
    for (QWidget* window : {windowOf(document), static_cast<QWidget*>(controller->skinChooser())}) {
        QMenuBar* bar = KavelMenuBar::of(window);
        ASSERT_NE(bar, nullptr);
        QStringList titles;
        for (QAction* top : bar->actions())
            titles << top->text();
        // Comparing whole lists catches a wrong order and an extra menu as well as a missing one.
        EXPECT_EQ(titles, QStringList({"KavelDock", "File", "Edit", "View", "Window", "Help"}));
    }
    // Collects the titles that were found instead of stopping at the first gap. If Close were
    // missing, the size would be 5 and the message would list the other five.
    const QStringList fileItems = [&] {
        QStringList items;
        for (const char* title : {"New Dock…", "Open…", "Close", "Save", "Save As…", "Revert to Saved"})
            if (entry(windowOf(document), "File", title))
                items << title;
        return items;
    }();
    EXPECT_EQ(fileItems.size(), 6) << fileItems.join(", ").toStdString();
    const struct
    {
        const char* menu;
        const char* item;
        QKeySequence keys;
    } shortcuts[] = {
        {"File", "New Dock…", QKeySequence("Ctrl+N")},      {"File", "Open…", QKeySequence("Ctrl+O")},
        {"File", "Close", QKeySequence("Ctrl+W")},          {"File", "Save", QKeySequence("Ctrl+S")},
        {"File", "Save As…", QKeySequence("Ctrl+Shift+S")}, {"KavelDock", "Quit KavelDock", QKeySequence("Ctrl+Q")},
        {"KavelDock", "Preferences…", QKeySequence("Ctrl+,")},
    };
    for (const auto& s : shortcuts) {
        QAction* action = entry(windowOf(document), s.menu, s.item);
        ASSERT_NE(action, nullptr) << s.item;
        // Compares only the key assigned to the action; ShortcutsReachTheirActions presses some of
        // them.
        EXPECT_EQ(action->shortcut(), s.keys) << s.item;
    }
}

// Each entry does what its action does, reached through the menu of a dock window.
TEST_F(KavelMenuTest, EveryEntryReachesItsAction)
{
    const QString path = home + "/Home.kldock";
    // One menu entry with its preparation and its check. The loop below saves a new dock, runs
    // before on it, chooses the entry from that dock's window, and then asks done whether the
    // effect is there.
    struct Case
    {
        const char* menu;
        const char* item;
        std::function<void(KavelDocument*)> before;
        // Deferred deletions are carried out before this runs, so the document passed in may be
        // gone. The checks for Close, Quit and Revert therefore ignore it and ask the controller;
        // only Save and Save As read it.
        std::function<bool(KavelDocument*)> done;
    };
    const auto noPreparation = [](KavelDocument*) {};
    const QList<Case> cases = {
        {"KavelDock", "About KavelDock", noPreparation, [&](KavelDocument*) { return controller->aboutPanel()->isVisible(); }},
        {"KavelDock", "Preferences…", noPreparation,
         [&](KavelDocument*) { return controller->prefsController()->panel()->isVisible(); }},
        {"KavelDock", "Add Link…", noPreparation, [&](KavelDocument*) { return controller->addLinkPanel()->isVisible(); }},
        {"File", "New Dock…", noPreparation, [&](KavelDocument*) { return controller->skinChooser()->isVisible(); }},
        {"File", "Open…", [&](KavelDocument*) {
             // Leaves a file on disk but no open document for it, so the check can be met only by
             // opening it through the menu. The fake panel then answers with this path.
             KavelDocument* other = savedDock(home + "/Other.kldock");
             other->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             panels.fake->openPath = home + "/Other.kldock";
         },
         [&](KavelDocument*) {
             return std::any_of(controller->documents().cbegin(), controller->documents().cend(),
                                [&](KavelDocument* d) { return d->fileName() == home + "/Other.kldock"; });
         }},
        {"File", "Save", [](KavelDocument* d) { d->updateChangeCount(DocumentBase::ChangeDone); },
         [](KavelDocument* d) { return !d->isDocumentEdited(); }},
        {"File", "Save As…", [&](KavelDocument*) { panels.fake->savePath = home + "/Copy.kldock"; },
         [&](KavelDocument* d) { return d->fileName() == home + "/Copy.kldock" && QFile::exists(home + "/Copy.kldock"); }},
        {"File", "Revert to Saved", [](KavelDocument* d) {
             // Changes the content and marks the document edited; the check wants both undone.
             d->getWindowData()->setNotes("changed");
             d->updateChangeCount(DocumentBase::ChangeDone);
         },
         [&](KavelDocument*) {
             // Looks the document up again, so the check holds whether reverting keeps the object
             // or puts another in its place.
             const QList<KavelDocument*> open = controller->documents();
             return open.size() == 1 && !open.first()->isDocumentEdited() && open.first()->getWindowData()->getNotes() != "changed"
                    && windowOf(open.first()) && windowOf(open.first())->isVisible();
         }},
        {"File", "Close", noPreparation, [&](KavelDocument*) { return controller->documents().isEmpty(); }},
        {"View", "Show Tooltips", noPreparation,
         [&](KavelDocument*) {
             // The loop sets the default to false and the title to Show Tooltips before each case,
             // so one choice must turn the default on and change the title to Hide Tooltips.
             return UserDefaults::standard().boolForKey("KLShowTooltips")
                    && controller->tooltipMenuItem()->text() == "Hide Tooltips";
         }},
        {"Help", "KavelDock Help", noPreparation, [&](KavelDocument*) { return controller->helpPanel()->isVisible(); }},
        {"KavelDock", "Quit KavelDock", noPreparation, [&](KavelDocument*) { return controller->documents().isEmpty(); }},
    };
    for (const Case& c : cases) {
        // Adds the menu and entry to any failure message in this round, as all cases share the
        // same few checks.
        SCOPED_TRACE(std::string(c.menu) + " > " + c.item);
        for (KavelDocument* open : controller->documents())
            open->close();
        // Deletions that were put off wait for an event loop, and none runs here. Sending them by
        // type removes the closed documents before the next one is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::standard().setBool("KLShowTooltips", false);
        controller->tooltipMenuItem()->setText("Show Tooltips");
        KavelDocument* document = savedDock(path);
        c.before(document);
        // Not fatal, so the panels below are still hidden and the remaining cases still run.
        EXPECT_TRUE(choose(windowOf(document), c.menu, c.item));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(c.done(document));
        // The panels belong to the controller, which lives through all the cases. One left open
        // could make a later check pass without its entry having worked.
        for (QWidget* panel : {controller->aboutPanel(), controller->helpPanel(),
                               static_cast<QWidget*>(controller->addLinkPanel()),
                               static_cast<QWidget*>(controller->skinChooser()), controller->prefsController()->panel()})
            panel->hide();
    }
}

TEST_F(KavelMenuTest, TheWindowMenuListsTheDocksAndBringsOneForward)
{
    KavelDocument* first = savedDock(home + "/First.kldock");
    KavelDocument* second = savedDock(home + "/Second.kldock");
    windowOf(first)->hide();
    // The entry carries the file's name without its extension: First.kldock is listed as First. It
    // is chosen from the other dock's window, since its own is hidden.
    ASSERT_TRUE(choose(windowOf(second), "Window", "First"));
    EXPECT_TRUE(windowOf(first)->isVisible());
    // In the bar of Second the mark stays on Second, although First has just been brought forward.
    EXPECT_TRUE(entry(windowOf(second), "Window", "Second")->isChecked());
    EXPECT_FALSE(entry(windowOf(second), "Window", "First")->isChecked());
}

// The keys act on the document of the window in front.
TEST_F(KavelMenuTest, ShortcutsReachTheirActions)
{
    KavelDocument* document = savedDock(home + "/Keys.kldock");
    QWidget* window = windowOf(document);
    window->show();
    window->activateWindow();
    // Qt delivers window shortcuts only in the active window, so the key presses below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Marks the document edited so that Ctrl+S has a visible effect; without it the next check
    // would pass even if the key did nothing.
    document->updateChangeCount(DocumentBase::ChangeDone);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(document->isDocumentEdited());
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(controller->prefsController()->panel()->isVisible());
    controller->prefsController()->panel()->hide();
}

TEST_F(KavelMenuTest, EditEntriesActOnTheFocusedField)
{
    savedDock(home + "/Edit.kldock");
    controller->getAddLinkPanel();
    KavelAddLinkPanel* panel = controller->addLinkPanel();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    // The action is triggered on the controller with no target named, so the focus alone decides
    // which field it reaches.
    panel->linkField()->setFocus();
    panel->linkField()->setText("www.example.org");
    // Starts with nothing selected, so the selection found at the end can only come from the
    // action.
    panel->linkField()->deselect();
    controller->action(KavelController::Action::SelectAll)->trigger();
    EXPECT_EQ(panel->linkField()->selectedText(), "www.example.org");
}

TEST_F(KavelMenuTest, AddLinkRefusesATextLongerThanALinkAndKeepsNothing)
{
    savedDock(home + "/Links.kldock");
    KavelAddLinkPanel* panel = controller->addLinkPanel();

    // Tests both sides of the bound: a text of exactly kMaxLinkLength characters is taken whole,
    // and one character more is refused.
    const QString longest(KavelController::kMaxLinkLength, QLatin1Char('a'));
    controller->serviceAddLink(longest);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->linkField()->text().size(), longest.size());
    // Asks whether the label would show when the panel does, so the answer does not hang on the
    // panel's own visibility.
    EXPECT_FALSE(panel->messageLabel()->isVisibleTo(panel));

    controller->serviceAddLink(longest + "b");
    EXPECT_TRUE(panel->isVisible());
    // The field is emptied: it holds neither a shortened text nor the link accepted just before.
    EXPECT_TRUE(panel->linkField()->text().isEmpty());
    EXPECT_TRUE(panel->messageLabel()->isVisibleTo(panel));
    EXPECT_TRUE(panel->messageLabel()->text().contains("too long"));

    // An acceptable link after a refused one must also take the message away.
    controller->serviceAddLink("www.example.org");
    EXPECT_FALSE(panel->messageLabel()->isVisibleTo(panel));
    panel->close();
    EXPECT_TRUE(panel->linkField()->text().isEmpty());
}

// ---- one KavelDock per session, with real processes on a bus of their own ----

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves the test body out, but TearDown still runs, which is why it looks
        // at each process's state first.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(home.isValid());
        // Without forking, the daemon stays the child that TearDown can end. Its address is
        // printed on descriptor 1, the standard output, where it is read below.
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000));
        // The line ends in a newline, which must not get into the environment variable built from
        // it.
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        // The program is stopped before the bus it is connected to. Each process is asked to end,
        // given five seconds, and killed if it has not; the last wait lets it finish before its
        // QProcess is destroyed.
        for (QProcess* process : {&first, &bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    // Gives a process the test's own home and bus, so the two starts meet each other and not a
    // KavelDock in the session of whoever runs the tests. Without a folder it keeps the test's
    // working directory.
    void prepare(QProcess& process, const QString& folder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        process.setProcessEnvironment(environment);
        process.setProgram(kKavelDock);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
    }
    // A saved dock in the real standard skin.
    QString writeDock(const QString& name)
    {
        const QString path = home.path() + "/" + name;
        // The document is written in this process through a fake host, with no controller and no
        // skins folder; only the type names the skin.
        FakeDocumentHost host(std::make_shared<KLSkinManager>("/nonexistent"));
        KavelDocument document(host);
        document.getWindowData()->setType("KLStandard");
        EXPECT_TRUE(document.saveToFile(path, KavelDocument::kDocumentType));
        return path;
    }

    const QString kKavelDock = QStringLiteral(SUITE_PRODUCTS_DIR "/KavelDock.app/Contents/Linux/KavelDock");
    QTemporaryDir home;
    QProcess bus;
    QProcess first;
    QString address;
    // Everything the first process has written to its standard error so far.
    QByteArray firstLog;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsDockToTheRunningOneAndEnds)
{
    const QString dock = writeDock("Hand Over.kldock");
    const QString other = writeDock("Other.kldock");
    prepare(first);
    first.setArguments({dock});
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    const auto log = [&] {
        // Reading drains the pipe, so each piece is appended. The searches and counts below thus
        // cover the whole run and not just the latest output.
        firstLog += first.readAllStandardError();
        return QString::fromUtf8(firstLog);
    };
    // The second start must wait for this; if both started together, either could become the one
    // that keeps running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("opened the dock"); }, 20000)) << log().toStdString();

    // The same dock, named from its own folder, and another one.
    QProcess second;
    prepare(second, home.path());
    // The first name is relative to the second process's folder, while the first process runs in
    // another. It can be recognized as the open dock only if it is resolved against the folder of
    // the second start.
    second.setArguments({"Hand Over.kldock", other});
    second.start();
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second process must hand its docks over without opening one itself.
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardError()).contains("opened the dock"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("is open already"); }, 10000)) << log().toStdString();
    // Two in all: the dock the first process was started with, and Other. The dock named again
    // adds none, as the counts for each path confirm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().count("opened the dock") == 2; }, 10000)) << log().toStdString();
    EXPECT_EQ(log().count("opened the dock " + dock), 1);
    EXPECT_EQ(log().count("opened the dock " + other), 1);
    // Taking over the docks must not end the first process.
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
