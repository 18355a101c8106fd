#include "LineProgram.h"
#include "WindowManagerSession.h"

#include <QDir>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QRect rectAt(const QList<QByteArray>& parts, int first)
{
    return QRect(parts.value(first).toInt(), parts.value(first + 1).toInt(), parts.value(first + 2).toInt(),
                 parts.value(first + 3).toInt());
}

// A dock of one skin on a 1024×768 display of its own, with or without openbox, whose sheets
// and panels are opened and looked at from outside.
class SheetDock
{
public:
    // Empty when it runs; otherwise why the test cannot run here (a skip) or what failed.
    std::string start(const QString& skin, Manager manager, bool* skip)
    {
        QProcessEnvironment environment;
        if (std::string why = startSession(m_display, manager, m_home, m_bus, {}, &environment, skip); !why.empty())
            return why;
        if (!m_dock.start(DOCK_WINDOW_PROBE, {skin}, environment) || m_dock.lineOf("ready").isEmpty())
            return "the dock did not start: " + m_dock.errors().toStdString();
        return {};
    }
    void command(const QByteArray& line, const QByteArray& answer)
    {
        m_dock.send(line);
        m_dock.lineOf(answer);
    }

    struct Where
    {
        QRect sheet; // invalid when no sheet is up
        QRect window;
        int contentTop = 0;
    };
    Where where()
    {
        m_dock.send("sheet where");
        const QList<QByteArray> parts = m_dock.lineOf("sheet ").split(' ');
        Where at;
        if (parts.value(1) == "none") {
            at.window = rectAt(parts, 2);
            at.contentTop = parts.value(6).toInt();
        } else if (parts.size() == 10) {
            at.sheet = rectAt(parts, 1);
            at.window = rectAt(parts, 5);
            at.contentTop = parts.value(9).toInt();
        }
        return at;
    }
    template<typename Condition> Where whereWhen(Condition condition)
    {
        Where last;
        QTest::qWaitFor([&] {
            last = where();
            return condition(last);
        }, 10000);
        return last;
    }

    struct Panel
    {
        QRect panel;
        QRect ok;
        QRect cancel;
    };
    Panel panel()
    {
        m_dock.send("sheet panel where");
        const QList<QByteArray> parts = m_dock.lineOf("panel ").split(' ');
        if (parts.size() != 13)
            return {};
        return {rectAt(parts, 1), rectAt(parts, 5), rectAt(parts, 9)};
    }
    template<typename Condition> Panel panelWhen(Condition condition)
    {
        Panel last;
        QTest::qWaitFor([&] {
            last = panel();
            return condition(last);
        }, 10000);
        return last;
    }
    bool edited()
    {
        m_dock.send("sheet edited");
        return m_dock.lineOf("sheet edited ").endsWith('1');
    }

    // A picture of the whole screen into the folder SHEET_SHOTS names, when it names one.
    void shoot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("SHEET_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The picture shows what is drawn: the events before it settle first.
        QTest::qWait(300);
        m_display.run("import", {"-window", "root", folder + "/" + name + ".png"});
    }

private:
    PrivateDisplay m_display{QStringLiteral("1024x768")};
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    LineProgram m_dock;
};

} // namespace

class DockSheetWindowManagerTest : public ::testing::TestWithParam<Manager>
{
protected:
    // Opens the dock's sheets and panels one by one and checks where they are; empty when the
    // checks could run, else why not ("skip: " when this display cannot run them).
    std::string checkSheets(const QString& skin);
};

// On a small screen the standard dock's sheets are larger than its window: the window grows to hold each one
// below its title, inside the screen, and gets its size and place back after, without counting
// that as a change of the dock; the colour and font panels the sheets open leave the sheet's OK
// and Cancel in sight and stay on the screen.
TEST_P(DockSheetWindowManagerTest, SheetsFitTheirWindowAndPanelsLeaveTheirButtonsInSight)
{
    for (const char* skin : {"KLStandard", "KLMiniDock", "KLDrawer", "Quillon", "Azurel"}) {
        SCOPED_TRACE(skin);
        const std::string why = checkSheets(QString::fromLatin1(skin));
        if (why.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << why;
        EXPECT_EQ(why, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, DockSheetWindowManagerTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? "Openbox" : "NoManager";
                         });

std::string DockSheetWindowManagerTest::checkSheets(const QString& skin)
{
    const std::string manager = managerName(GetParam());
    SheetDock dock;
    bool skip = false;
    const std::string why = dock.start(skin, GetParam(), &skip);
    if (skip)
        return "skip: " + why;
    if (!why.empty())
        return why;
    const QRect screen(0, 0, 1024, 768);
    const QString shots = (GetParam() == Manager::Openbox ? "openbox-" : "nomanager-") + skin;
    const SheetDock::Where first = dock.whereWhen([](const SheetDock::Where& at) { return at.window.isValid(); });
    if (!first.window.isValid())
        return "the dock's window never showed";
    const auto settled = [](const SheetDock::Where& at) {
        return at.sheet.isValid() && at.window.contains(at.sheet) && at.sheet.top() >= at.contentTop;
    };
    // Every sheet gives the window back the frame it had before the first: a window manager may
    // still answer the sizes lent to one sheet after the dock looks its own again.
    const QRect before = first.window;
    for (const char* kind : {"item", "tab", "skin"}) {
        SCOPED_TRACE(kind);
        dock.command(QByteArray("sheet open ") + kind, "sheet opened");
        const SheetDock::Where at = dock.whereWhen(settled);
        EXPECT_TRUE(at.window.contains(at.sheet))
            << manager << ": sheet " << at.sheet.x() << "," << at.sheet.y() << " " << at.sheet.width() << "x"
            << at.sheet.height() << " in window " << at.window.x() << "," << at.window.y() << " " << at.window.width()
            << "x" << at.window.height();
        EXPECT_GE(at.sheet.top(), at.contentTop) << manager << ": the title stays in sight";
        EXPECT_TRUE(screen.contains(at.window)) << manager;
        dock.shoot(QStringLiteral("%1-%2-sheet").arg(shots, kind));

        if (QByteArray(kind) != "skin") {
            for (const char* button : {"ColorButton", "FontButton"}) {
                SCOPED_TRACE(button);
                if (QByteArray(kind) == "item" && QByteArray(button) == "ColorButton")
                    continue;
                dock.command(QByteArray("sheet panel ") + button, "sheet pressed");
                const auto clear = [&](const SheetDock::Panel& shown) {
                    return shown.panel.isValid() && shown.ok.isValid() && !shown.panel.intersects(shown.ok)
                        && !shown.panel.intersects(shown.cancel) && screen.contains(shown.panel);
                };
                const SheetDock::Panel shown = dock.panelWhen(clear);
                EXPECT_TRUE(shown.panel.isValid()) << manager << ": no panel shown";
                EXPECT_FALSE(shown.panel.intersects(shown.ok)) << manager << ": the panel covers OK";
                EXPECT_FALSE(shown.panel.intersects(shown.cancel)) << manager << ": the panel covers Cancel";
                EXPECT_TRUE(screen.contains(shown.panel))
                    << manager << ": panel " << shown.panel.x() << "," << shown.panel.y() << " " << shown.panel.width()
                    << "x" << shown.panel.height();
                dock.shoot(QStringLiteral("%1-%2-%3").arg(shots, kind, button));
            }
        }
        dock.command("sheet cancel", "sheet cancelled");
        const SheetDock::Where after =
            dock.whereWhen([&](const SheetDock::Where& now) { return !now.sheet.isValid() && now.window == before; });
        EXPECT_FALSE(after.sheet.isValid()) << manager;
        EXPECT_EQ(after.window, before) << manager << ": the window takes its size and place back";
        EXPECT_FALSE(dock.edited()) << manager << ": the room lent to a sheet is no change of the dock";
    }
    return {};
}
