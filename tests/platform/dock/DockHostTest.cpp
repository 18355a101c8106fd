/*
 * Runs built dockling bundles in a DockHost strip and checks three views of it: the widgets on
 * screen, what DockServer answers for the tiles, and which libraries the process has loaded. The
 * fixture owns one host at a time and fills it in one of two ways, loading the docklings at once
 * or showing the strip first and loading them from the event loop. Snapshots of the strip let the
 * two ways be compared field by field. DockServer is a single shared instance, so a test drops its
 * strip before it makes the next one. The last tests run the host program as a process and try
 * bundles that must be refused.
 */
#include "DockHost.h"
#include "DockServer.h"
#include "QtPrinters.h"
#include "../../docklings/TestBundles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <signal.h>

namespace {

// Two separate bundles, so a test can tell whether a command reached the right dockling and left
// the other one alone.
const QString kDockling = TestBundles::builtDockling("TestDockling");
const QString kTwin = TestBundles::builtDockling("TestDocklingTwin");

// RTLD_NOLOAD makes dlopen answer only for a library already in the process. A hit still adds a
// reference, which dlclose gives back; otherwise this check would itself keep the library loaded
// and the unload tests would fail.
bool isLoaded(const QString& bundle)
{
    // Relies on the library being named after its bundle: X.dockling is looked up as
    // Contents/Linux/X. With another executable name the answer would be false even while it is
    // loaded.
    const QString executable = bundle + "/Contents/Linux/" + QFileInfo(bundle).completeBaseName();
    void* handle = dlopen(QFile::encodeName(executable).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Hidden windows are found too, so null means that the window is gone and not merely closed.
QWidget* topLevelNamed(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// The text must match exactly, including the ellipsis character. Callers use the result without a
// null check, so the title has to be in the menu.
QAction* actionNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Once the menu the next click pops up is open: what it shows, and a click on the item of that
// title; whenOpen runs first, while the menu is up.
void chooseInNextPopup(QStringList* shown, const QString& title, std::function<void()> whenOpen = {})
{
    // An open menu holds up the click that raised it, so this must be queued before that click;
    // the timer then fires while the menu is up. The list behind shown has to live until then.
    QTimer::singleShot(0, [shown, title, whenOpen] {
        if (whenOpen)
            whenOpen();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a popup the list stays empty, and the caller's check on it fails.
        if (!menu)
            return;
        *shown = titlesOf(*menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actionNamed(*menu, title)).center());
    });
}

// What a user sees of the strip and what the docklings answer through it.
struct StripState
{
    QRect geometry;
    QImage picture;
    QList<QRectF> tileBounds;
    QStringList titles;
    // One entry per tile, with a null image where the dock has no surface, so the indexes stay in
    // step with the other lists.
    QList<QImage> surfaces;
    QList<QStringList> menus;
};

// Asks the dock by each tile's window number as well as the widgets, so a tile the dock does not
// know shows up as an empty rectangle in the comparison.
StripState stateOf(DockHost& host)
{
    StripState state;
    state.geometry = host.geometry();
    state.picture = host.grab().toImage();
    DockServer& dock = DockServer::instance();
    for (int i = 0; i < host.count(); ++i) {
        const int32_t window = host.tileAt(i)->window();
        state.tileBounds << dock.tileBounds(window).value_or(QRectF());
        state.titles << host.tileAt(i)->toolTip();
        state.surfaces << (dock.tileSurface(window) ? *dock.tileSurface(window) : QImage());
        // The temporary menu lives until the end of this statement, long enough for its titles to
        // be copied.
        state.menus << titlesOf(*host.menuFor(i));
    }
    return state;
}

// Counts the paint events sent to one widget. It has to be installed before the paints that
// matter, since earlier ones are not seen.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        // False lets the event go on, so the widget still paints.
        return false;
    }
};

class DockHostTest : public ::testing::Test
{
protected:
    // Adds the docklings, shows the strip, then starts them, all before returning. A failed
    // assertion in here leaves only this function, so tests check the started count afterwards.
    void start(std::initializer_list<QString> bundles, int32_t orientation = DockServer::Bottom)
    {
        host = std::make_unique<DockHost>(orientation);
        for (const QString& bundle : bundles) {
            QString error;
            ASSERT_TRUE(host->addDockling(bundle, &error)) << error.toStdString();
        }
        host->show();
        QStringList errors;
        started = host->start(&errors);
        startErrors = errors;
    }

    // The strip shown at once, the bundles' libraries loaded after its first paint.
    void startAfterPaint(std::initializer_list<QString> bundles, int32_t orientation = DockServer::Bottom)
    {
        host = std::make_unique<DockHost>(orientation);
        for (const QString& bundle : bundles) {
            QString error;
            ASSERT_TRUE(host->addBundle(bundle, &error)) << error.toStdString();
        }
        // Connected before the loading is requested so that no failure is missed. Messages are
        // appended here, whereas start() replaces the list.
        QObject::connect(host.get(), &DockHost::docklingFailed, [this](const QString& why) { startErrors << why; });
        host->show();
        // Returns with loading still to come: the test must wait for the host's started signal.
        // The fixture's own started count is not set on this path.
        host->startAfterFirstPaint();
    }

    // Runs after a failed assertion too, so one test's strip does not remain for the next.
    void TearDown() override { host.reset(); }

    std::unique_ptr<DockHost> host;
    int started = 0;
    QStringList startErrors;
};

TEST_F(DockHostTest, StartsEachDocklingOnATileWhoseGeometryTheDockReports)
{
    start({kDockling, kTwin});
    ASSERT_EQ(started, 2) << startErrors.join('\n').toStdString();
    DockServer& dock = DockServer::instance();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    EXPECT_EQ(dock.orientation(), DockServer::Bottom);
    EXPECT_EQ(dock.dockRect(), QRectF(QRect(host->pos(), host->size())));
    EXPECT_EQ(host->geometry().bottom(), screen.bottom()) << "flush with the bottom edge";
    for (int i = 0; i < 2; ++i) {
        TileView* tile = host->tileAt(i);
        // The dock reports screen coordinates, hence the tile's origin mapped to global; the tile
        // is 128 by 128.
        EXPECT_EQ(dock.tileBounds(tile->window()), QRectF(QRect(tile->mapToGlobal(QPoint(0, 0)), QSize(128, 128))));
        EXPECT_EQ(tile->toolTip(), i == 0 ? "TestDockling" : "TestDocklingTwin") << "the title the dockling set";
        const QImage* surface = dock.tileSurface(tile->window());
        ASSERT_NE(surface, nullptr);
        // One opaque and one transparent pixel together rule out both a blank surface and one
        // filled all over.
        EXPECT_EQ(qAlpha(surface->pixel(64, 20)), 255) << "the dockling drew its icon";
        EXPECT_EQ(qAlpha(surface->pixel(1, 1)), 0) << "the icon's transparent corner";
    }
}

TEST_F(DockHostTest, TileMenuIsTheDocklingsDescriptionAndCommandsGoBackToItsOwnDockling)
{
    start({kDockling, kTwin});
    ASSERT_EQ(started, 2);
    std::unique_ptr<QMenu> menu = host->menuFor(0);
    // The order and the separators count as well as the titles. The last entry belongs to the host
    // and makes it ask to quit.
    EXPECT_EQ(titlesOf(*menu), QStringList({"About Test Dockling…", "-", "Checked Item", "Mixed Item", "Disabled Item",
                                            "Workers", "-", "Open Web Page", "-", "Quit Dock Host"}));
    ASSERT_TRUE(actionNamed(*menu, "Checked Item")->isChecked());

    host->choose(0, actionNamed(*menu, "Checked Item"));

    // A new menu is requested because the one held above was built before the command changed the
    // state.
    EXPECT_FALSE(actionNamed(*host->menuFor(0), "Checked Item")->isChecked());
    EXPECT_TRUE(actionNamed(*host->menuFor(1), "Checked Item")->isChecked()) << "the other dockling kept its state";
}

TEST_F(DockHostTest, RightClickShowsTheMenuAndTheChosenItemReachesTheDockling)
{
    start({kDockling});
    ASSERT_EQ(started, 1);
    QStringList shown;
    // Prepared before the click, which does not return until the menu closes.
    chooseInNextPopup(&shown, QStringLiteral("Checked Item"));
    QTest::mouseClick(host->tileAt(0), Qt::RightButton, {}, QPoint(64, 64));

    EXPECT_TRUE(shown.contains("Checked Item")) << shown.join('|').toStdString();
    EXPECT_FALSE(actionNamed(*host->menuFor(0), "Checked Item")->isChecked());
}

TEST_F(DockHostTest, DoubleClickTogglesTheDocklingsOwnWindowAndItsBackgroundEvents)
{
    start({kDockling});
    ASSERT_EQ(started, 1);
    DockServer& dock = DockServer::instance();
    // The mask is compared with its earlier value, so bits that were already set do not matter.
    // From 0, opening the window gives 0x400002 and closing it gives 0 again.
    const uint32_t before = dock.backgroundEventMask();

    QTest::mouseDClick(host->tileAt(0), Qt::LeftButton, {}, QPoint(64, 64));
    QWidget* popup = topLevelNamed("PopupWindow");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(dock.backgroundEventMask(), before | 0x2u | 0x400000u);
    EXPECT_EQ(popup->frameGeometry().bottom(), host->frameGeometry().bottom()) << "flush with the Dock's outer edge";

    QTest::mouseClick(popup->findChild<QPushButton*>("clos_1"), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(dock.backgroundEventMask(), before);
}

TEST_F(DockHostTest, QuitEntryAsksTheHostToQuit)
{
    start({kDockling});
    // The host only emits the signal, so the test carries on; the spy must be listening before the
    // entry is chosen.
    QSignalSpy quit(host.get(), &DockHost::quitRequested);
    std::unique_ptr<QMenu> menu = host->menuFor(0);
    host->choose(0, actionNamed(*menu, "Quit Dock Host"));
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(DockHostTest, ShutdownTerminatesEveryDocklingAndThenUnloadsIt)
{
    start({kDockling, kTwin});
    ASSERT_EQ(started, 2);
    // Read now, because the tile no longer exists after the shutdown.
    const int32_t window = host->tileAt(0)->window();
    // Opens a window of the dockling's own, so that the shutdown has one to dispose of. The
    // windows must go before the library does, as their code lives in it.
    host->choose(0, actionNamed(*host->menuFor(0), "About Test Dockling…"));
    ASSERT_NE(topLevelNamed("AboutWindow"), nullptr);
    ASSERT_TRUE(isLoaded(kDockling));

    host->shutdown();

    EXPECT_EQ(host->count(), 0);
    EXPECT_FALSE(DockServer::instance().hasTile(window));
    EXPECT_EQ(topLevelNamed("AboutWindow"), nullptr) << "the dockling disposed of its windows";
    EXPECT_EQ(topLevelNamed("PopupWindow"), nullptr);
    EXPECT_FALSE(isLoaded(kDockling));
    EXPECT_FALSE(isLoaded(kTwin));
}

TEST_F(DockHostTest, DocklingWhoseInitFailsLosesItsTileAndIsUnloaded)
{
    // Without this key the library still loads but its init call fails, so the test covers
    // cleaning up after a dockling that was already in the process.
    const QString broken = TestBundles::copyBundle(kDockling, [](QVariantMap& info) { info.remove("CFBundleDonationString"); });
    start({broken});
    EXPECT_EQ(started, 0);
    ASSERT_EQ(startErrors.size(), 1);
    EXPECT_TRUE(startErrors[0].endsWith("DocklingInit returned -43")) << startErrors[0].toStdString();
    EXPECT_EQ(host->count(), 0);
    EXPECT_FALSE(isLoaded(broken));
    EXPECT_EQ(topLevelNamed("AboutWindow"), nullptr);
}

TEST_F(DockHostTest, StripLiesAlongTheEdgeItsOrientationNames)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        int32_t orientation;
        // Checks that the strip touches the named edge and that its longer side runs along it; two
        // tiles make the longer side plain.
        std::function<bool(const QRect&)> flush;
    };
    const Case cases[] = {
        {DockServer::Top, [&](const QRect& r) { return r.top() == screen.top() && r.width() > r.height(); }},
        {DockServer::Bottom, [&](const QRect& r) { return r.bottom() == screen.bottom() && r.width() > r.height(); }},
        {DockServer::Left, [&](const QRect& r) { return r.left() == screen.left() && r.height() > r.width(); }},
        {DockServer::Right, [&](const QRect& r) { return r.right() == screen.right() && r.height() > r.width(); }},
    };
    for (const Case& c : cases) {
        start({kDockling, kTwin}, c.orientation);
        ASSERT_EQ(started, 2);
        EXPECT_TRUE(c.flush(host->geometry())) << "orientation " << c.orientation;
        EXPECT_EQ(DockServer::instance().orientation(), c.orientation);
        EXPECT_EQ(DockServer::instance().dockRect(), QRectF(host->geometry()));
        // Takes this strip down before the next orientation is tried.
        host.reset();
    }
}

TEST_F(DockHostTest, AStripStartedAfterItsFirstPaintSettlesAsTheOneStartedAtOnce)
{
    for (const int32_t orientation : {DockServer::Bottom, DockServer::Left}) {
        SCOPED_TRACE(orientation);
        start({kDockling, kTwin}, orientation);
        ASSERT_EQ(started, 2);
        const StripState eager = stateOf(*host);
        host.reset();
        // If a library were still loaded from the first strip, the check that nothing loads before
        // the paint would mean nothing.
        ASSERT_FALSE(isLoaded(kDockling));

        startAfterPaint({kDockling, kTwin}, orientation);
        PaintCounter paints(host.get());
        // Both start at values that fail the checks below, so a docklingsLoading signal that does
        // not arrive is noticed.
        int paintsBeforeLoading = -1;
        bool loadedBeforeFirstPaint = true;
        QObject::connect(host.get(), &DockHost::docklingsLoading, [&] {
            paintsBeforeLoading = paints.count;
            loadedBeforeFirstPaint = isLoaded(kDockling) || isLoaded(kTwin);
        });
        QSignalSpy done(host.get(), &DockHost::started);
        EXPECT_EQ(host->geometry(), eager.geometry) << "placed at its settled size before it paints";
        // The wait runs the event loop, in which the strip paints and the libraries then load.
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.first().first().toInt(), 2);
        EXPECT_GE(paintsBeforeLoading, 1) << "the strip painted before any library loaded";
        EXPECT_FALSE(loadedBeforeFirstPaint);
        EXPECT_TRUE(startErrors.isEmpty()) << startErrors.join('\n').toStdString();

        const StripState deferred = stateOf(*host);
        EXPECT_EQ(deferred.geometry, eager.geometry);
        EXPECT_EQ(deferred.tileBounds, eager.tileBounds);
        EXPECT_EQ(deferred.titles, eager.titles);
        EXPECT_EQ(deferred.menus, eager.menus);
        // Guards the two indexed comparisons that follow.
        ASSERT_EQ(deferred.surfaces.size(), 2);
        EXPECT_TRUE(deferred.surfaces[0] == eager.surfaces[0]) << "the first dockling drew what it draws at once";
        EXPECT_TRUE(deferred.surfaces[1] == eager.surfaces[1]);
        EXPECT_TRUE(deferred.picture == eager.picture) << "the settled strip looks the same";

        // Each dockling answers its own tile.
        host->choose(1, actionNamed(*host->menuFor(1), "Checked Item"));
        EXPECT_FALSE(actionNamed(*host->menuFor(1), "Checked Item")->isChecked());
        EXPECT_TRUE(actionNamed(*host->menuFor(0), "Checked Item")->isChecked());
        host.reset();
        EXPECT_FALSE(isLoaded(kDockling)) << "unloaded at the end as before";
    }
}

TEST_F(DockHostTest, DocklingsThatFailAfterTheFirstPaintAreReportedAsAtOnceAndLoseTheirTiles)
{
    // The copy's identifier is the one it looks its own bundle up by: beside it, only the twin.
    const QString brokenInit = TestBundles::copyBundle(kDockling, [](QVariantMap& info) { info.remove("CFBundleDonationString"); });
    // The bundle can be read and names an executable, but that file is plain text, so the failure
    // comes only when the library is loaded.
    const QString notElf = TestBundles::writeBundle("NotElf", {{"CFBundleExecutable", "NotElf"}});
    {
        QFile file(notElf + "/Contents/Linux/NotElf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object");
    }
    QString loadError;
    // A throwaway host supplies the message for a refusal at once. The bundle cannot go through
    // start(), whose assertion expects each one to be accepted.
    EXPECT_FALSE(DockHost().addDockling(notElf, &loadError));
    start({brokenInit, kTwin});
    ASSERT_EQ(started, 1);
    // Put in strip order, init failure first and load failure last, although the load error was
    // obtained earlier.
    const QStringList eagerErrors = QStringList{startErrors.value(0), loadError};
    const StripState eager = stateOf(*host);
    host.reset();
    // The deferred path appends to this list, so messages from the first strip would otherwise be
    // counted again.
    startErrors.clear();

    startAfterPaint({brokenInit, kTwin, notElf});
    EXPECT_EQ(host->count(), 3) << "every bundle has a tile until its library loads";
    QSignalSpy done(host.get(), &DockHost::started);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().first().toInt(), 1);
    EXPECT_EQ(startErrors, eagerErrors) << "in the strip's order, as the host said them before";
    const StripState deferred = stateOf(*host);
    EXPECT_EQ(deferred.geometry, eager.geometry) << "the strip closed up around the one that runs";
    EXPECT_EQ(deferred.titles, eager.titles);
    EXPECT_EQ(deferred.tileBounds, eager.tileBounds);
    EXPECT_TRUE(deferred.picture == eager.picture);
    EXPECT_FALSE(isLoaded(brokenInit));
}

TEST_F(DockHostTest, ATileClickedBeforeItsDocklingLoadedStartsTheDocklingsUpToItFirst)
{
    startAfterPaint({kDockling, kTwin});
    ASSERT_FALSE(isLoaded(kTwin));
    QStringList shown;
    bool bothLoaded = false;
    // The callback runs while the menu is open, so it shows that both libraries were loaded by the
    // click itself and not by a later turn of the event loop.
    chooseInNextPopup(&shown, QStringLiteral("Checked Item"),
                      [&] { bothLoaded = isLoaded(kDockling) && isLoaded(kTwin); });
    QTest::mouseClick(host->tileAt(1), Qt::RightButton, {}, QPoint(64, 64));

    EXPECT_TRUE(bothLoaded) << "the docklings before it start first, in order";
    EXPECT_EQ(shown.first(), "About Test Dockling…") << shown.join('|').toStdString();
    EXPECT_FALSE(actionNamed(*host->menuFor(1), "Checked Item")->isChecked()) << "the choice reached the clicked tile's dockling";
    EXPECT_TRUE(actionNamed(*host->menuFor(0), "Checked Item")->isChecked());
    // Attached after the click, so the signal it receives comes later than that early start. It
    // still counts both docklings, and the strip still has two tiles.
    QSignalSpy done(host.get(), &DockHost::started);
    ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    EXPECT_EQ(done.first().first().toInt(), 2);
    EXPECT_EQ(host->count(), 2);
}

TEST_F(DockHostTest, AStripThatNeverPaintsStillStartsItsDocklings)
{
    // Built by hand because the fixture's helpers call show(). With the strip hidden there is no
    // paint to wait for, and loading has to begin all the same.
    host = std::make_unique<DockHost>();
    QString error;
    ASSERT_TRUE(host->addBundle(kDockling, &error)) << error.toStdString();
    QSignalSpy done(host.get(), &DockHost::started);
    host->startAfterFirstPaint();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().first().toInt(), 1);
    EXPECT_TRUE(host->docklingAt(0)->isRunning());
    EXPECT_EQ(host->tileAt(0)->toolTip(), "TestDockling");
}

// The program itself: failures come after the strip shows, and the host ends when none runs.
TEST(DockHostProgram, SaysWhichDocklingsFailAndEndsOnlyWhenNoneRuns)
{
    const QString brokenInit = TestBundles::copyBundle(kDockling, [](QVariantMap& info) { info.remove("CFBundleDonationString"); });
    const QString missing = TestBundles::newFolder() + "/Missing.dockling";
    struct Case
    {
        QStringList bundles;
        bool keepsRunning;
        QStringList said;
    };
    // A lone bundle that fails ends the program, whether its init fails or it does not exist.
    // Beside a working dockling the same init failure is reported and the program stays up.
    const Case cases[] = {
        {{brokenInit}, false, {brokenInit + ": DocklingInit returned -43", "no dockling is running"}},
        {{missing}, false, {"Info.plist", "no dockling is running"}},
        {{brokenInit, kDockling}, true, {brokenInit + ": DocklingInit returned -43"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundles.join(' ').toStdString());
        QProcess dockhost;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A new, empty home keeps the user's own settings out of the run, and the offscreen
        // platform needs no display.
        environment.insert("HOME", TestBundles::newFolder());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        dockhost.setProcessEnvironment(environment);
        dockhost.start(DOCKHOST_EXECUTABLE, c.bundles);
        ASSERT_TRUE(dockhost.waitForStarted(10000));
        QByteArray said;
        if (c.keepsRunning) {
            const QByteArray last = c.said.last().toUtf8();
            // Each read empties the pipe and may bring only part of a line, so the pieces are
            // gathered in one buffer. The last expected message shows that the failure has been
            // reported.
            ASSERT_TRUE(QTest::qWaitFor([&] { said += dockhost.readAllStandardError(); return said.contains(last); }, 20000))
                << said.toStdString();
            EXPECT_EQ(dockhost.state(), QProcess::Running) << "the dockling that loads keeps the host";
            ::kill(pid_t(dockhost.processId()), SIGTERM);
        }
        ASSERT_TRUE(dockhost.waitForFinished(20000));
        said += dockhost.readAllStandardError();
        // The case that keeps running is ended by SIGTERM, yet it must count as a normal exit with
        // code 0: the host has to handle the signal and not die of it.
        EXPECT_EQ(dockhost.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(dockhost.exitCode(), c.keepsRunning ? 0 : 1) << said.toStdString();
        for (const QString& line : c.said)
            EXPECT_TRUE(said.contains(line.toUtf8())) << said.toStdString();
    }
}

TEST(DockHostLoading, BundlesThatCannotBeLoadedAreRefusedWithTheReason)
{
    const QString textFile = TestBundles::newFolder() + "/Broken";
    {
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object");
    }
    const QString noExecutable = TestBundles::writeBundle("NoExecutable", {{"CFBundleIdentifier", "x.none"}});
    const QString notElf = TestBundles::writeBundle("NotElf", {{"CFBundleExecutable", "Broken"}});
    QFile::copy(textFile, notElf + "/Contents/Linux/Broken");
    // A real shared library that loads but lacks the DocklingInit function, unlike the text file
    // above, which does not load at all.
    const QString noEntries = TestBundles::writeBundle("NoEntries", {{"CFBundleExecutable", "libPlatformCore.so"}});
    QFile::copy(QStringLiteral(TEST_DOCKLINGS_DIR "/../../lib/libPlatformCore.so"), noEntries + "/Contents/Linux/libPlatformCore.so");
    // The name climbs out of the bundle with ../ and is reported as if no executable had been
    // given.
    const QString escaping = TestBundles::writeBundle("Escaping", {{"CFBundleExecutable", "../../../Escaping"}});

    const std::pair<QString, QString> cases[] = {
        {TestBundles::newFolder() + "/Missing.dockling", "Info.plist"},
        {noExecutable, "no CFBundleExecutable"},
        {notElf, "Broken"},
        {noEntries, "no entry point DocklingInit"},
        {escaping, "no CFBundleExecutable"},
    };
    // One host takes all the rows, so the count at the end shows that no refused bundle left a
    // tile behind.
    DockHost host;
    for (const auto& [bundle, reason] : cases) {
        QString error;
        EXPECT_FALSE(host.addDockling(bundle, &error)) << bundle.toStdString();
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    }
    EXPECT_EQ(host.count(), 0);
}

TEST(DockHostLoading, FolderScanFindsDocklingBundlesByName)
{
    const QString folder = TestBundles::newFolder();
    // Created with b before a, while the result must have a first. The .bundle folder has the
    // wrong ending, and d.dockling below is a plain file, so both are left out.
    for (const char* dir : {"b.dockling", "a.dockling", "c.bundle"})
        QDir(folder).mkdir(dir);
    QFile plain(folder + "/d.dockling");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_EQ(DockHost::docklingsIn(folder), QStringList({folder + "/a.dockling", folder + "/b.dockling"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(DockHost::docklingsIn(folder + "/none").isEmpty());
}

} // namespace
