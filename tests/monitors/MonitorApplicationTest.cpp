#include "MonitorApplication.h"
#include "MonitorTestSupport.h"
#include "Preferences.h"
#include "TestEnvironment.h"
#include "TranslucentWindow.h"
#include "TrayPicture.h"
#include "UserDefaults.h"
#include "WindowService.h"

#include "Sheet.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QSet>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kTestGraph = QStringLiteral(MONITOR_TEST_BUNDLES "/TestGraph.module");
const QString kBroken = QStringLiteral(MONITOR_TEST_BUNDLES "/Broken.module");

class MonitorApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::freshHome();
        UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorAppTest"));
        m_plugIns = m_dir.filePath(QStringLiteral("PlugIns"));
        MonitorTest::linkBundle(QStringLiteral(VUZAZIRIZOR_BUNDLE), m_plugIns, QStringLiteral("Vuzazirizor.Strainbay"));
        MonitorTest::linkBundle(kTestGraph, m_plugIns, QStringLiteral("TestGraph.Strainbay"));
        MonitorTest::linkBundle(kBroken, m_plugIns, QStringLiteral("Broken.Strainbay"));
        MonitorTest::writeFile(m_dir.path(), "root/proc/stat", "cpu0 10 0 10 80 0 0 0\n");
        UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("TestGraph"));
        QApplication::setWindowIcon(QIcon());
        m_app = std::make_unique<MonitorApplication>(MonitorVariant::strainbay(), m_plugIns, m_dir.path(),
                                                     m_dir.filePath(QStringLiteral("root")));
        m_app->start();
    }

    QAction* opacityAction(int percent)
    {
        for (QAction* action : m_app->opacityMenu()->actions()) {
            if (action->text() == QString::number(percent))
                return action;
        }
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_plugIns;
    std::unique_ptr<MonitorApplication> m_app;
};

TEST_F(MonitorApplicationTest, MenuDrivesTheFloatingWindowsLevelAndOpacityThroughTheWindowService)
{
    TranslucentWindow* window = m_app->window();
    // No tray under the offscreen platform: the window carries the menu, so it is shown.
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(m_app->windowAction()->text(), QStringLiteral("Hide Window"));
    EXPECT_TRUE(m_app->onTopAction()->isEnabled());
    EXPECT_EQ(WindowService::level(window), WindowLevel::Normal);

    m_app->onTopAction()->trigger();
    EXPECT_TRUE(m_app->onTopAction()->isChecked());
    EXPECT_EQ(WindowService::level(window), WindowLevel::Floating);

    ASSERT_TRUE(opacityAction(50));
    opacityAction(50)->trigger();
    EXPECT_DOUBLE_EQ(WindowService::opacity(window), 0.5);
    EXPECT_TRUE(opacityAction(50)->isChecked());
    EXPECT_FALSE(opacityAction(100)->isChecked());

    // Without a tray, hiding the window would leave no way back: it is not offered.
    EXPECT_FALSE(m_app->hasTray());
    EXPECT_FALSE(m_app->windowAction()->isEnabled());
    m_app->windowAction()->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_app->windowAction()->text(), QStringLiteral("Hide Window"));
    // Its context menu stays reachable, with Quit.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window, &menuEvent);
    QTRY_VERIFY(m_app->menu()->isVisible());
    EXPECT_TRUE(m_app->menu()->actions().last()->text().startsWith(QStringLiteral("Quit")));
    m_app->menu()->hide();

    // A second start of the program brings the window forward.
    m_app->controller().hideWindow();
    EXPECT_FALSE(window->isVisible());
    m_app->bringForward();
    EXPECT_TRUE(window->isVisible());

    m_app->onTopAction()->trigger();
    EXPECT_EQ(WindowService::level(window), WindowLevel::Normal);
}

// The module's first picture is drawn when it is installed, before the window shows and long
// before the timer's first tick (five seconds for the test module).
TEST_F(MonitorApplicationTest, TheFirstPictureIsThereBeforeTheFirstTick)
{
    EXPECT_EQ(m_app->controller().genTicks(), 0u);
    EXPECT_EQ(m_app->controller().moduleObject()->property("draws").toInt(), 1);
    TranslucentWindow* window = m_app->window();
    ASSERT_TRUE(window->isVisible());
    QImage shown(window->view()->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window->view()->render(&shown);
    EXPECT_EQ(shown.pixelColor(5, 120), QColor(200, 40, 40));
    EXPECT_FALSE(m_app->trayIcon().isNull());
}

// The picture drawn while starting becomes the application icon once the window is first drawn,
// the same picture it was when set at once.
TEST_F(MonitorApplicationTest, TheApplicationIconIsTheFirstPictureOnceTheWindowIsDrawn)
{
    TranslucentWindow* window = m_app->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    const QImage& picture = m_app->controller().animationImage();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{picture.size()});
    const QImage shown = icon.pixmap(picture.size()).toImage();
    EXPECT_EQ(shown, QPixmap::fromImage(picture).toImage().convertToFormat(shown.format()));
    EXPECT_EQ(shown.pixelColor(5, 20), QColor(200, 40, 40));
    EXPECT_EQ(m_app->controller().genTicks(), 0u);

    // Once started, a new picture is the icon at once.
    m_app->controller().selectModule(QStringLiteral("Vuzazirizor"));
    const QImage& other = m_app->controller().animationImage();
    ASSERT_EQ(other.size(), QSize(128, 128));
    ASSERT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>{other.size()});
    const QImage next = QApplication::windowIcon().pixmap(other.size()).toImage();
    EXPECT_EQ(next, QPixmap::fromImage(other).toImage().convertToFormat(next.format()));
}

// Without a tray its picture is drawn when asked for, from what is shown then, as the picture
// drawn at every step was.
TEST_F(MonitorApplicationTest, WithoutATrayItsPictureIsDrawnWhenAskedForFromWhatIsShownThen)
{
    ASSERT_FALSE(m_app->hasTray());
    const auto expected = [this] {
        return TrayPicture::draw(m_app->controller().animationImage(), m_app->controller().mpuInfo().cluster(),
                                 MonitorVariant::strainbay().sample, 22);
    };
    const QImage idle = m_app->trayIcon().pixmap(QSize(22, 22)).toImage();
    EXPECT_EQ(idle, expected().convertToFormat(idle.format()));

    MonitorTest::writeFile(m_dir.path(), "root/proc/stat", "cpu0 90 0 10 80 0 0 0\n");
    m_app->controller().oneStep();
    const QImage busy = m_app->trayIcon().pixmap(QSize(22, 22)).toImage();
    EXPECT_EQ(busy, expected().convertToFormat(busy.format()));
    EXPECT_EQ(m_app->trayIcon().availableSizes().size(), 6);
}

TEST_F(MonitorApplicationTest, EachStepShowsTheModulesImageInTheWindowAndTheIcon)
{
    m_app->controller().oneStep();
    TranslucentWindow* window = m_app->window();
    QImage shown(window->view()->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window->view()->render(&shown);
    ASSERT_EQ(shown.size(), QSize(128, 128));
    // The test module's 64 x 32 image sits in the lower left corner.
    EXPECT_EQ(shown.pixelColor(5, 120), QColor(200, 40, 40));
    EXPECT_EQ(shown.pixelColor(100, 20).alpha(), 0);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().pixmap(64, 32).toImage().pixelColor(10, 10), QColor(200, 40, 40));

    // A drag moves the window by the pointer's way.
    const QPoint start = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), window->mapToGlobal(QPointF(30, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(window->pos(), start + QPoint(20, 15));
}

TEST_F(MonitorApplicationTest, PreferencesBrowseModulesAndRunTheSettingsSheet)
{
    m_app->preferencesAction()->trigger();
    Preferences* preferences = m_app->preferences();
    ASSERT_TRUE(preferences->isVisible());
    QListWidget* browser = preferences->browser();
    ASSERT_EQ(browser->count(), 3);
    EXPECT_EQ(browser->currentItem()->text(), QStringLiteral("TestGraph"));
    EXPECT_TRUE(preferences->configureButton()->isEnabled());
    EXPECT_EQ(browser->item(0)->text(), QStringLiteral("Broken (unavailable)"));
    EXPECT_TRUE(browser->item(0)->toolTip().contains(QStringLiteral("NotAModule")));
    EXPECT_EQ(browser->item(2)->text(), QStringLiteral("Vuzazirizor"));

    // A module that cannot be used is marked, with its reason, and the old one stays.
    auto click = [&](int row) {
        browser->scrollToItem(browser->item(row));
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->visualItemRect(browser->item(row)).center());
    };
    click(0);
    EXPECT_EQ(browser->item(0)->text(), QStringLiteral("Broken (unavailable)"));
    EXPECT_TRUE(preferences->statusLabel()->text().contains(QStringLiteral("NotAModule")));
    EXPECT_EQ(m_app->controller().installedModuleName(), QStringLiteral("TestGraph"));

    click(2);
    EXPECT_EQ(m_app->controller().installedModuleName(), QStringLiteral("Vuzazirizor"));
    click(1);
    QObject* graph = m_app->controller().moduleObject();
    ASSERT_EQ(m_app->controller().installedModuleName(), QStringLiteral("TestGraph"));

    QTest::mouseClick(preferences->configureButton(), Qt::LeftButton);
    QDialog* sheet = Sheet::attachedSheet(preferences);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("TestGraphSheet"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("accept")), Qt::LeftButton);
    EXPECT_FALSE(Sheet::attachedSheet(preferences));
    EXPECT_NE(m_app->controller().moduleObject(), graph);
    EXPECT_EQ(m_app->controller().installedModuleName(), QStringLiteral("TestGraph"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Heatbay on eight processors: Vuzazirizor's image is 128 x 1024, taller than the offscreen
// screen; the window fits the available area and still shows the whole image.
TEST(MonitorApplicationOnManyProcessors, TheWindowFitsTheScreenAndTheTrayPictureIsReadable)
{
    TestEnvironment::freshHome();
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorAppTestMany"));
    QTemporaryDir dir;
    const QString plugIns = dir.filePath(QStringLiteral("PlugIns"));
    MonitorTest::linkBundle(QStringLiteral(VUZAZIRIZOR_BUNDLE), plugIns, QStringLiteral("Vuzazirizor.Heatbay"));
    QByteArray stat;
    for (int i = 0; i < 8; ++i)
        stat += "cpu" + QByteArray::number(i) + " 10 0 10 80 0 0 0\n";
    MonitorTest::writeFile(dir.path(), "root/proc/stat", stat);
    MonitorTest::writeFile(dir.path(), "root/sys/class/hwmon/hwmon0/name", "coretemp\n");
    MonitorTest::writeFile(dir.path(), "root/sys/class/hwmon/hwmon0/temp1_input", "57000\n");
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("Vuzazirizor"));
    MonitorApplication app(MonitorVariant::heatbay(), plugIns, dir.path(), dir.filePath(QStringLiteral("root")));
    app.start();

    TranslucentWindow* window = app.window();
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(app.controller().windowContentSize(), QSize(128, 1024));
    const QRect room = window->screen()->availableGeometry();
    EXPECT_LE(window->height(), room.height());
    EXPECT_TRUE(room.contains(window->geometry())) << window->geometry().y() << " " << window->geometry().height();
    // Kept in proportion: one band per processor, the lowest one (processor 0) on screen too.
    EXPECT_NEAR(double(window->height()) / window->width(), 8.0, 0.1);
    QImage shown(window->view()->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window->view()->render(&shown);
    EXPECT_GT(qAlpha(shown.pixel(shown.width() / 2, shown.height() - 4)), 0) << "processor 0's band is drawn";

    // The tray shows the temperature at a tray's size, not a squeezed strip.
    const QList<QSize> sizes = app.trayIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(22, 22)));
    const QImage tray = app.trayIcon().pixmap(QSize(22, 22)).toImage();
    EXPECT_EQ(tray.size(), QSize(22, 22));
    EXPECT_EQ(tray, TrayPicture::draw(app.controller().animationImage(), app.controller().mpuInfo().cluster(),
                                      MonitorVariant::Sample::Temperature, 22)
                        .convertToFormat(tray.format()));
}

// The program looks up the default module's fonts and the tray before it knows it is the only
// copy, and raises its window only once it is drawn. Settled, the window is what a start that did
// all of it in turn shows: the same picture, the same size and place, raised and active.
TEST(MonitorApplicationStart, APreparedStartSettlesAsAStartInTurnDoes)
{
    QByteArray stat;
    for (int i = 0; i < 2; ++i)
        stat += "cpu" + QByteArray::number(i) + " 30 5 10 80 0 0 0\n";
    struct Settled
    {
        QImage picture;
        QRect frame;
    };
    const auto startAndSettle = [&](bool prepared) {
        TestEnvironment::freshHome();
        UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorAppTestPrepared"));
        QTemporaryDir dir;
        const QString plugIns = dir.filePath(QStringLiteral("PlugIns"));
        MonitorTest::linkBundle(QStringLiteral(VUZAZIRIZOR_BUNDLE), plugIns, QStringLiteral("Vuzazirizor.Heatbay"));
        MonitorTest::writeFile(dir.path(), "root/proc/stat", stat);
        MonitorTest::writeFile(dir.path(), "root/sys/class/hwmon/hwmon0/name", "coretemp\n");
        MonitorTest::writeFile(dir.path(), "root/sys/class/hwmon/hwmon0/temp1_input", "57000\n");
        MonitorApplication app(MonitorVariant::heatbay(), plugIns, dir.path(), dir.filePath(QStringLiteral("root")));
        if (prepared)
            app.prepareStart();
        app.start();
        TranslucentWindow* window = app.window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(QApplication::activeWindow(), window);
        QTest::qWait(50);
        Settled settled{window->view()->grab().toImage(), window->geometry()};
        app.quit();
        return settled;
    };
    const Settled inTurn = startAndSettle(false);
    const Settled prepared = startAndSettle(true);
    ASSERT_EQ(inTurn.picture.size(), QSize(128, 256));
    EXPECT_EQ(prepared.frame, inTurn.frame);
    EXPECT_EQ(MonitorTest::maxChannelDifference(prepared.picture, inTurn.picture), 0);
    // The picture has the module's texts in it, drawn with the fonts looked up ahead: their edges
    // are many shades.
    QSet<QRgb> shades;
    for (int y = 0; y < prepared.picture.height(); ++y)
        for (int x = 0; x < prepared.picture.width(); ++x)
            shades.insert(prepared.picture.pixel(x, y));
    EXPECT_GT(shades.size(), 20);
}

// A place saved on a screen that is gone puts the window back on the one there is.
TEST(MonitorApplicationPlaces, ASavedPlaceOffTheScreenComesBackOnIt)
{
    TestEnvironment::freshHome();
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorAppTestPlace"));
    QTemporaryDir dir;
    const QString plugIns = dir.filePath(QStringLiteral("PlugIns"));
    MonitorTest::linkBundle(kTestGraph, plugIns, QStringLiteral("TestGraph.Strainbay"));
    MonitorTest::writeFile(dir.path(), "root/proc/stat", "cpu0 10 0 10 80 0 0 0\n");
    UserDefaults::standard().setObject(QStringLiteral("SelectedModule"), QStringLiteral("TestGraph"));
    UserDefaults::standard().setObject(QStringLiteral("NSWindow Frame StrainbayWin_loc"), QStringLiteral("5000 -3000 128 128"));
    MonitorApplication app(MonitorVariant::strainbay(), plugIns, dir.path(), dir.filePath(QStringLiteral("root")));
    app.start();
    ASSERT_TRUE(app.window()->isVisible());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(app.window()->geometry()))
        << app.window()->x() << "," << app.window()->y();
}

// Strainbay's window keeps its 128 points and shows the lower left of the tall image (processor 0)
// at its own size: only a window made smaller for the screen scales its picture.
TEST(MonitorApplicationOnManyProcessors, StrainbaysWindowShowsTheFirstBandUnscaled)
{
    TestEnvironment::freshHome();
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.MonitorAppTestManyLoad"));
    QTemporaryDir dir;
    const QString plugIns = dir.filePath(QStringLiteral("PlugIns"));
    MonitorTest::linkBundle(QStringLiteral(VUZAZIRIZOR_BUNDLE), plugIns, QStringLiteral("Vuzazirizor.Strainbay"));
    QByteArray stat;
    for (int i = 0; i < 8; ++i)
        stat += "cpu" + QByteArray::number(i) + " 10 0 10 80 0 0 0\n";
    MonitorTest::writeFile(dir.path(), "root/proc/stat", stat);
    MonitorApplication app(MonitorVariant::strainbay(), plugIns, dir.path(), dir.filePath(QStringLiteral("root")));
    app.start();
    TranslucentWindow* window = app.window();
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(window->size(), QSize(128, 128));
    const QImage& image = app.controller().animationImage();
    ASSERT_EQ(image.size(), QSize(128, 1024));
    QImage shown(window->view()->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window->view()->render(&shown);
    EXPECT_EQ(MonitorTest::maxChannelDifference(shown, image.copy(0, 1024 - 128, 128, 128)), 0);
}

} // namespace
