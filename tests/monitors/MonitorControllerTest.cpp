/*
 * Drives the monitor's controller with no window or tray, checking how it finds, loads and swaps
 * module bundles, sets its timer, and keeps window choices in the user defaults. Each test links
 * the bundles it needs and writes any defaults and files first, because the controller built by
 * the fixture picks them up when it launches. Steps are then taken by direct calls, not by waiting
 * for the timer. The two host variants share the fixture's folders and defaults domain, so a test
 * that runs both must clear or restore what the first one left.
 */
#include "MPUInfoBayModule.h"
#include "MonitorController.h"
#include "MonitorTestSupport.h"
#include "PropertyList.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Adjacent string literals are joined at compile time, so the build must define both bundle macros
// as quoted strings.
const QString kTestGraph = QStringLiteral(MONITOR_TEST_BUNDLES "/TestGraph.module");
const QString kBroken = QStringLiteral(MONITOR_TEST_BUNDLES "/Broken.module");
const QString kVuzazirizor = QStringLiteral(VUZAZIRIZOR_BUNDLE);

// A host with its own PlugIns folder and a fixture system root of two processors.
class MonitorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = TestEnvironment::freshHome();
        // With this variable unset, the desktop standard places configuration in .config under the
        // home folder, which is where the login item test writes its autostart entry.
        qunsetenv("XDG_CONFIG_HOME");
        UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorTest"));
        m_plugIns = m_dir.filePath(QStringLiteral("PlugIns"));
        QDir().mkpath(m_plugIns);
        // One cpu line per processor. The count shows up later: two processors give Vuzazirizor an
        // image of 2 x 128 = 256 rows, and the test module reports 2 processors.
        MonitorTest::writeFile(m_dir.path(), "root/proc/stat", "cpu0 10 0 10 80 0 0 0\ncpu1 10 0 10 80 0 0 0\n");
    }

    // Only constructs the controller, which the caller then owns. Modules are not looked for until
    // the test calls applicationDidFinishLaunching or findModules. Calling this twice gives two
    // controllers over the same folders and defaults, which is how a restart is imitated.
    std::unique_ptr<MonitorController> host(const MonitorVariant& variant)
    {
        return std::make_unique<MonitorController>(variant, m_plugIns, m_dir.filePath(QStringLiteral("root")));
    }
    // Built from m_home on every call, so a test that makes another home must update m_home before
    // using this.
    QString userModules(const MonitorVariant& variant) const
    {
        return m_home + QStringLiteral("/Library/Application Support/") + variant.name + QStringLiteral("/Modules");
    }
    // The extension of the name decides which host sees the bundle: one linked as .Heatbay is not
    // listed by Strainbay.
    void install(const QString& bundle, const QString& folder, const QString& name)
    {
        MonitorTest::linkBundle(bundle, folder, name);
    }

    QString m_home;
    QTemporaryDir m_dir;
    QString m_plugIns;
};

TEST_F(MonitorControllerTest, LaunchLoadsTheSelectedModuleOrFallsBackToVuzazirizor)
{
    const MonitorVariant& strainbay = MonitorVariant::strainbay();
    install(kVuzazirizor, m_plugIns, "Vuzazirizor.Strainbay");
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    install(kTestGraph, m_plugIns, "Elsewhere.Heatbay"); // another host's module
    // No bundle has this name, which forces the fallback. The module chosen instead is also
    // written back over the stored name, as checked below.
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("Gone"));

    auto controller = host(strainbay);
    controller->applicationDidFinishLaunching();
    // Alphabetical, although Vuzazirizor was linked first, and without the Heatbay bundle.
    EXPECT_EQ(controller->moduleList(), QStringList({"TestGraph", "Vuzazirizor"}));
    EXPECT_EQ(controller->installedModuleName(), QStringLiteral("Vuzazirizor"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("SelectedModule")), QStringLiteral("Vuzazirizor"));
    EXPECT_EQ(controller->animationImage().size(), QSize(128, 256));
    EXPECT_TRUE(controller->isTimerActive());
    EXPECT_DOUBLE_EQ(controller->timerInterval(), 5.0);
    // Strainbay's window keeps its size and the first frame waits for the timer.
    EXPECT_EQ(controller->windowContentSize(), QSize(128, 128));
    EXPECT_EQ(controller->genTicks(), 0u);
}

TEST_F(MonitorControllerTest, HeatbaySizesItsWindowStepsAtOnceAndSamplesOnlyTemperature)
{
    const MonitorVariant& heatbay = MonitorVariant::heatbay();
    install(kVuzazirizor, m_plugIns, "Vuzazirizor.Heatbay");
    auto controller = host(heatbay);
    controller->applicationDidFinishLaunching();
    EXPECT_EQ(controller->windowContentSize(), QSize(128, 256));
    // Launching has already taken one step here, where Strainbay is still at 0 after its launch.
    EXPECT_EQ(controller->genTicks(), 1u);
    controller->oneStep();
    // The fixture's stat file does hold load counters, so a missing key means that load was not
    // sampled, not that there was nothing to read.
    for (const QVariantMap& cpu : controller->mpuInfo().cluster())
        EXPECT_FALSE(cpu.contains("load.user"));
    // The fixture root has no hwmon folder, so there is no temperature to show.
    EXPECT_EQ(controller->statusText(), QStringLiteral("Heatbay: no sensor"));
}

TEST_F(MonitorControllerTest, ModuleFoldersAreSearchedInEachHostsOrder)
{
    for (const MonitorVariant* variant : {&MonitorVariant::strainbay(), &MonitorVariant::heatbay()}) {
        SCOPED_TRACE(variant->name.toStdString());
        TestEnvironment::freshHome();
        // freshHome has just replaced the home made in SetUp, and userModules would otherwise
        // still point into the old one.
        m_home = qEnvironmentVariable("HOME");
        QDir(m_plugIns).removeRecursively();
        install(kVuzazirizor, m_plugIns, "Vuzazirizor." + variant->name);
        // The same module name goes into both folders, so the path the controller returns tells
        // which folder won.
        install(kTestGraph, userModules(*variant), "Vuzazirizor." + variant->name);
        auto controller = host(*variant);
        controller->findModules();
        // The hosts differ: Strainbay prefers its PlugIns folder, Heatbay the user's own Modules
        // folder.
        const QString winner = variant == &MonitorVariant::strainbay() ? m_plugIns : userModules(*variant);
        EXPECT_EQ(controller->modulePath("Vuzazirizor"), winner + "/Vuzazirizor." + variant->name);
    }
}

TEST_F(MonitorControllerTest, UnusableModulesAreListedWithTheirReasonAndTheOldModuleStays)
{
    install(kVuzazirizor, m_plugIns, "Vuzazirizor.Strainbay");
    install(kBroken, m_plugIns, "Broken.Strainbay");
    // Names a principal class but no executable, so there is no code to load.
    MonitorTest::writeFile(m_plugIns, "NoCode.Strainbay/Contents/Info.plist",
                           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NSPrincipalClass</key>"
                           "<string>X</string></dict></plist>");
    // The opposite case: its property list names an executable that is present but is plain text,
    // so loading it must fail.
    MonitorTest::writeFile(m_plugIns, "Junk.Strainbay/Contents/Linux/Junk", "not an object file");
    MonitorTest::writeFile(m_plugIns, "Junk.Strainbay/Contents/Info.plist",
                           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
                           "<string>Junk</string><key>NSPrincipalClass</key><string>X</string></dict></plist>");
    auto controller = host(MonitorVariant::strainbay());
    controller->applicationDidFinishLaunching();
    QObject* installed = controller->moduleObject();
    // The loop compares against this pointer. Were it null, the check that the old module stays
    // would prove nothing.
    ASSERT_TRUE(installed);

    for (const char* name : {"Broken", "NoCode", "Junk"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(controller->loadModule(name));
        EXPECT_FALSE(controller->unavailableReason(name).isEmpty());
        EXPECT_EQ(controller->moduleObject(), installed);
        EXPECT_EQ(controller->installedModuleName(), QStringLiteral("Vuzazirizor"));
    }
    EXPECT_TRUE(controller->unavailableReason("Broken").contains("NotAModule"));
    // The reason outlives a rebuild of the table; a failed choice is not remembered.
    controller->findModules();
    EXPECT_FALSE(controller->unavailableReason("Junk").isEmpty());
    controller->selectModule("Broken");
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("SelectedModule")), QStringLiteral("Vuzazirizor"));
}

TEST_F(MonitorControllerTest, SwitchingModulesReinstallsTheLoadedObject)
{
    install(kVuzazirizor, m_plugIns, "Vuzazirizor.Strainbay");
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    auto controller = host(MonitorVariant::strainbay());
    controller->applicationDidFinishLaunching();
    QObject* vuzazirizor = controller->moduleObject();

    controller->selectModule("TestGraph");
    QObject* graph = controller->moduleObject();
    ASSERT_NE(graph, vuzazirizor);
    EXPECT_EQ(controller->animationImage().size(), QSize(64, 32));
    EXPECT_EQ(graph->property("processors").toInt(), 2);
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("SelectedModule")), QStringLiteral("TestGraph"));

    controller->selectModule("Vuzazirizor");
    // Compared by address: going back must give the object loaded at launch, not a second
    // instance.
    EXPECT_EQ(controller->moduleObject(), vuzazirizor);
    EXPECT_EQ(graph->property("removals").toInt(), 1);
    controller->selectModule("TestGraph");
    EXPECT_EQ(controller->moduleObject(), graph);
    // The object is kept while another module is in use, but is initialised at each installation:
    // once for the first choice and once for this return.
    EXPECT_EQ(graph->property("inits").toInt(), 2);
}

TEST_F(MonitorControllerTest, AcceptedSettingsMakeANewInstanceAndCancelledKeepTheOld)
{
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("TestGraph"));
    auto controller = host(MonitorVariant::strainbay());
    controller->applicationDidFinishLaunching();
    controller->preferencesShown();
    QObject* first = controller->moduleObject();

    ASSERT_TRUE(controller->beginConfigureSheet());
    // Zero is the cancelled result and 1, below, the accepted one. Only acceptance replaces the
    // module object, under the same name.
    controller->configureSheetEnded(0);
    EXPECT_EQ(controller->moduleObject(), first);

    ASSERT_TRUE(controller->beginConfigureSheet());
    controller->configureSheetEnded(1);
    EXPECT_NE(controller->moduleObject(), first);
    EXPECT_EQ(controller->installedModuleName(), QStringLiteral("TestGraph"));
}

TEST_F(MonitorControllerTest, TimerPeriodIsKeptInASaneRange)
{
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("TestGraph"));
    struct Case
    {
        // Periods are held between 0.1 and 60 seconds: 0.001 and -5 both become 0.1, 2.5 passes
        // unchanged, and 1e9 becomes 60.
        double asked, used;
    } cases[] = {{0.001, 0.1}, {-5, 0.1}, {2.5, 2.5}, {1e9, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Must be written before the launch below, so each case gets its own controller.
        UserDefaults::standard().setDouble(QStringLiteral("TestGraph.Period"), c.asked);
        auto controller = host(MonitorVariant::strainbay());
        controller->applicationDidFinishLaunching();
        EXPECT_DOUBLE_EQ(controller->timerInterval(), c.used);
    }
}

TEST_F(MonitorControllerTest, ALoginItemWaitsFortySecondsBeforeDrawing)
{
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("TestGraph"));
    // Has to exist before the launch for the controller to count as a login item.
    MonitorTest::writeFile(m_home, ".config/autostart/strainbay.desktop",
                           "[Desktop Entry]\nType=Application\nExec=/opt/Strainbay.app/Contents/Linux/Strainbay\n");
    auto controller = host(MonitorVariant::strainbay());
    controller->applicationDidFinishLaunching();
    ASSERT_TRUE(controller->isLoginItem());
    // The first picture is drawn at installation all the same, so the window is never blank.
    EXPECT_EQ(controller->moduleObject()->property("draws").toInt(), 1);
    // Attached after the launch, so the picture drawn at installation is not counted.
    QSignalSpy frames(controller.get(), &MonitorController::imageChanged);
    // At the test module's five second period, nine steps stand for 0, 5, ... 40 seconds, and none
    // of them may send a frame. The tenth, at 45 seconds, sends the first.
    for (int tick = 0; tick < 9; ++tick)
        controller->oneStep(); // 0 to 40 seconds
    EXPECT_EQ(frames.count(), 0);
    controller->oneStep();
    EXPECT_EQ(frames.count(), 1);
    // One drawing at installation and one at the tenth step, so the waiting steps did not draw
    // either.
    EXPECT_EQ(controller->moduleObject()->property("draws").toInt(), 2);
}

TEST_F(MonitorControllerTest, WindowStateFollowsTheMenuAndIsSavedAtQuit)
{
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    for (const MonitorVariant* variant : {&MonitorVariant::strainbay(), &MonitorVariant::heatbay()}) {
        SCOPED_TRACE(variant->name.toStdString());
        UserDefaults::standard().registerDefaults({});
        auto controller = host(*variant);
        controller->applicationDidFinishLaunching();
        EXPECT_FALSE(controller->isWindowShown());
        EXPECT_FALSE(controller->isOnTopEnabled());
        EXPECT_FALSE(controller->isAlwaysOnTop());
        EXPECT_EQ(controller->checkedOpacity(), 100);
        const bool strain = variant == &MonitorVariant::strainbay();
        // Strainbay changes the item's wording between Show and Hide, while Heatbay keeps one
        // title and uses a check mark, hence the inverted test on windowItemChecked below.
        EXPECT_EQ(controller->windowItemTitle(), strain ? QStringLiteral("Show Window") : QStringLiteral("Floating Window"));

        controller->toggleWindow();
        EXPECT_TRUE(controller->isOnTopEnabled());
        EXPECT_EQ(controller->windowItemTitle(), strain ? QStringLiteral("Hide Window") : QStringLiteral("Floating Window"));
        EXPECT_EQ(controller->windowItemChecked(), !strain);
        controller->toggleOnTop();
        controller->setOpacityPercent(60);
        EXPECT_EQ(controller->checkedOpacity(), 60);
        controller->applicationWillTerminate();
        EXPECT_FALSE(controller->isTimerActive());

        // A second controller over the same defaults stands for the next start of the program and
        // must read back what the first one saved.
        auto again = host(*variant);
        again->applicationDidFinishLaunching();
        EXPECT_TRUE(again->isWindowShown());
        EXPECT_TRUE(again->isAlwaysOnTop());
        EXPECT_FLOAT_EQ(again->opacity(), 0.6f);
        // Puts the window, level and opacity back to their starting values and saves them, since
        // the next variant uses the same defaults and expects a hidden window at 100 percent.
        again->toggleWindow();
        again->toggleOnTop();
        again->setOpacityPercent(100);
        again->applicationWillTerminate();
    }
}

// Each choice from the menu is written as it is made, so a quit that cannot write loses nothing
// and a failed write is told while the program still runs.
TEST_F(MonitorControllerTest, WindowChoicesAreWrittenWhenMade)
{
    install(kTestGraph, m_plugIns, "TestGraph.Strainbay");
    UserDefaults::standard().registerDefaults({});
    auto controller = host(MonitorVariant::strainbay());
    controller->applicationDidFinishLaunching();
    controller->toggleWindow();
    controller->toggleOnTop();
    controller->setOpacityPercent(40);

    // In the file, with no quit in between.
    const QVariantMap onDisk =
        PropertyList::read(m_home + "/Library/Preferences/org.desksuite.MonitorTest.plist").value_or(QVariant()).toMap();
    // Read from the property list itself, because asking UserDefaults could return a value held
    // only in memory. A missing file gives an empty map, so these checks fail instead of crashing.
    EXPECT_EQ(onDisk.value("showWindow"), QVariant(true));
    EXPECT_EQ(onDisk.value("alwaysOnTop"), QVariant(qint64(1)));
    // The tolerance allows for single precision: the float nearest 0.4 differs from the double by
    // about 6e-9.
    EXPECT_NEAR(onDisk.value("opacity").toDouble(), 0.4, 1e-6);
}

} // namespace
