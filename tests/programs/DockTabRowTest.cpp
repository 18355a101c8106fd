#include "LineProgram.h"
#include "WindowManagerSession.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The standard skin's tab row on a real display of 1024×768, with and without openbox: a dock of
// six tabs in its new window shows the start of every label, and the keyboard, as the desktop
// delivers it, steps through the dock's tabs.
namespace {

struct TabRow
{
    bool scrolls = false;
    QString selected;
    QStringList shown;
};

class TabRowDock
{
public:
    // Empty when it runs; otherwise why the test cannot run here (a skip) or what failed.
    std::string start(Manager manager, bool* skip)
    {
        m_manager = manager;
        QProcessEnvironment environment;
        if (std::string why = startSession(m_display, manager, m_home, m_bus, {"xdotool"}, &environment, skip); !why.empty())
            return why;
        if (!m_dock.start(DOCK_WINDOW_PROBE, {"KLStandard"}, environment) || m_dock.lineOf("ready").isEmpty())
            return "the dock did not start: " + m_dock.errors().toStdString();
        return {};
    }

    void addTab(const QByteArray& label)
    {
        m_dock.send("add tab " + label);
        m_dock.lineOf("added");
    }

    TabRow row()
    {
        m_dock.send("tab row");
        const QString line = QString::fromUtf8(m_dock.lineOf("tab row "));
        const QStringList parts = line.split(QLatin1Char(' '));
        TabRow row;
        if (parts.size() != 5)
            return row;
        row.scrolls = parts.at(2) == "1";
        row.selected = parts.at(3);
        row.shown = parts.at(4).split(QLatin1Char('|'));
        return row;
    }

    // The dock's window takes the keyboard, as a click on it would give it.
    bool focus()
    {
        const QStringList windows = QString::fromLatin1(m_display.run("xdotool", {"search", "--onlyvisible", "--name", "^Probe"}))
                                        .split('\n', Qt::SkipEmptyParts);
        if (windows.isEmpty())
            return false;
        const QString verb = m_manager == Manager::Openbox ? "windowactivate" : "windowfocus";
        m_display.run("xdotool", {verb, "--sync", windows.last()});
        return true;
    }

    void key(const QString& keys) { m_display.run("xdotool", {"key", keys}); }

    // The selected tab once it is the expected one, or the last one seen.
    QString selectedWhen(const QString& expected)
    {
        QString last;
        QTest::qWaitFor([&] {
            last = row().selected;
            return last == expected;
        }, 20000);
        return last;
    }

private:
    PrivateDisplay m_display{QStringLiteral("1024x768")};
    Manager m_manager = Manager::None;
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    LineProgram m_dock;
};

} // namespace

class DockTabRowTest : public ::testing::TestWithParam<Manager>
{
};

TEST_P(DockTabRowTest, SixTabsShowTheirLabelsAndTheKeysStepThroughThem)
{
    TabRowDock dock;
    bool skip = false;
    const std::string why = dock.start(GetParam(), &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    const QStringList labels = {"Apps", "Documents", "Internet", "Utilities", "Pictures", "Music"};
    for (const QString& label : labels.mid(1))
        dock.addTab(label.toUtf8());
    const TabRow row = dock.row();
    ASSERT_EQ(row.shown.size(), labels.size() + 2);
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_TRUE(row.shown.at(i).startsWith(labels.at(i).left(3))) << row.shown.at(i).toStdString();
    EXPECT_EQ(row.shown.mid(labels.size()), QStringList({"+", "info"}));
    EXPECT_EQ(row.selected, "Music") << "a new tab is selected";

    ASSERT_TRUE(dock.focus());
    dock.key("ctrl+Tab");
    EXPECT_EQ(dock.selectedWhen("Apps"), "Apps") << "past + and info back to the first tab";
    dock.key("ctrl+Next");
    EXPECT_EQ(dock.selectedWhen("Documents"), "Documents");
    dock.key("ctrl+shift+Tab");
    EXPECT_EQ(dock.selectedWhen("Apps"), "Apps");
    dock.key("ctrl+Prior");
    EXPECT_EQ(dock.selectedWhen("Music"), "Music");
}

INSTANTIATE_TEST_SUITE_P(Managers, DockTabRowTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? "Openbox" : "NoManager";
                         });
