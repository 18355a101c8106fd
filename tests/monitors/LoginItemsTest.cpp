/*
 * Checks which desktop entries in the autostart folder make LoginItems report an app bundle as a
 * login item. Each test writes an entry below a fresh home, sets or clears XDG_CONFIG_HOME, which
 * decides where that folder is, and then asks by the bundle's folder name, such as Heatbay.app.
 */
#include "LoginItems.h"
#include "MonitorTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginItemsTest, AnEnabledAutostartEntryThatStartsTheBundleMakesALoginItem)
{
    struct Case
    {
        const char* what;
        QByteArray entry;
        bool heatbay;
    } cases[] = {
        {"plain path", "[Desktop Entry]\nType=Application\nExec=/opt/suite/Heatbay.app/Contents/Linux/Heatbay\n", true},
        {"quoted path with spaces", "[Desktop Entry]\nExec=\"/home/u/My Apps/Heatbay.app/Contents/Linux/Heatbay\" --x\n", true},
        {"hidden entry", "[Desktop Entry]\nExec=/opt/Heatbay.app/Contents/Linux/Heatbay\nHidden=true\n", false},
        {"another program", "[Desktop Entry]\nExec=/opt/Strainbay.app/Contents/Linux/Strainbay\n", false},
        {"name only inside an argument", "[Desktop Entry]\nExec=/usr/bin/env Heatbay.app\n", false},
        {"exec of another group", "[Desktop Action x]\nExec=/opt/Heatbay.app/Contents/Linux/Heatbay\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString home = TestEnvironment::freshHome();
        // A value inherited from the session would lead the lookup away from the .config folder
        // written below.
        qunsetenv("XDG_CONFIG_HOME");
        MonitorTest::writeFile(home, ".config/autostart/monitor.desktop", c.entry);
        EXPECT_EQ(LoginItems::isLoginItem(QStringLiteral("Heatbay.app")), c.heatbay);
    }
}

TEST(LoginItemsTest, FollowsXdgConfigHome)
{
    const QString home = TestEnvironment::freshHome();
    MonitorTest::writeFile(home, "cfg/autostart/s.desktop", "[Desktop Entry]\nExec=/a/Strainbay.app/Contents/Linux/Strainbay\n");
    qputenv("XDG_CONFIG_HOME", (home + "/cfg").toLocal8Bit());
    EXPECT_TRUE(LoginItems::isLoginItem(QStringLiteral("Strainbay.app")));
    qunsetenv("XDG_CONFIG_HOME");
    // The same entry is still on disk, but under cfg. Without the variable the lookup goes to
    // .config, so the environment has to be read again on each call.
    EXPECT_FALSE(LoginItems::isLoginItem(QStringLiteral("Strainbay.app")));
}

} // namespace
