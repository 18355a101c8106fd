#include "MonitorApplication.h"
#include "MonitorTestSupport.h"
#include "Preferences.h"
#include "TestEnvironment.h"
#include "TranslucentWindow.h"
#include "UserDefaults.h"
#include "WindowService.h"

#include "Sheet.h"

#include <QAction>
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

    m_app->windowAction()->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(m_app->windowAction()->text(), QStringLiteral("Show Window"));
    EXPECT_FALSE(m_app->onTopAction()->isEnabled());

    m_app->onTopAction()->setEnabled(true);
    m_app->onTopAction()->trigger();
    EXPECT_EQ(WindowService::level(window), WindowLevel::Normal);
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

} // namespace
