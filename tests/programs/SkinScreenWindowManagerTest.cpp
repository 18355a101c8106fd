#include "LineProgram.h"
#include "WindowManagerSession.h"

#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::string describe(const QRect& rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "×"
        + std::to_string(rect.height());
}

QList<QRect> rectsOf(const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    QList<QRect> rects;
    for (qsizetype i = 1; i + 3 < words.size(); i += 4)
        rects << QRect(words[i].toInt(), words[i + 1].toInt(), words[i + 2].toInt(), words[i + 3].toInt());
    return rects;
}

// A dock on a display of its own of the given size, with or without openbox, whose screen can be
// made smaller as a display's resolution is changed.
class ScreenDock
{
public:
    explicit ScreenDock(const QSize& size)
        : m_size(size), m_display(QString::number(size.width()) + 'x' + QString::number(size.height()))
    {
    }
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
    QRect screenRect() const { return QRect(QPoint(0, 0), m_size); }
    void command(const QByteArray& line, const QByteArray& answer)
    {
        m_dock.send(line);
        m_dock.lineOf(answer);
    }
    // The dock's frame and its companion's (empty without one).
    QList<QRect> pair()
    {
        m_dock.send("pair");
        return rectsOf(m_dock.lineOf("pair "));
    }
    // The "+" tab, the "info" tab and the shown vertical scroll bar, on the screen.
    QList<QRect> parts()
    {
        m_dock.send("parts");
        return rectsOf(m_dock.lineOf("parts "));
    }
    QRect screenArea()
    {
        m_dock.send("screen");
        const QList<QRect> rects = rectsOf(m_dock.lineOf("screen "));
        return rects.value(0);
    }
    // The dock and its companion once both lie on the screen, or as last seen.
    QList<QRect> pairOnScreen()
    {
        QList<QRect> last;
        QTest::qWaitFor([&] {
            last = pair();
            return onScreen(last);
        }, 10000);
        return last;
    }
    bool onScreen(const QList<QRect>& windows) const
    {
        if (windows.size() != 2 || !windows[0].isValid())
            return false;
        return screenRect().contains(windows[0]) && (windows[1].isEmpty() || screenRect().contains(windows[1]));
    }
    // Makes the screen smaller as a change of resolution does; false when that cannot be done here.
    bool shrinkScreen(const QSize& size)
    {
        if (QStandardPaths::findExecutable("xrandr").isEmpty())
            return false;
        const QString mode = QString::number(size.width()) + 'x' + QString::number(size.height());
        m_display.run("xrandr", {"--newmode", mode, "0", QString::number(size.width()), "0", "0", "0",
                                 QString::number(size.height()), "0", "0", "0"});
        m_display.run("xrandr", {"--addmode", "screen", mode});
        m_display.run("xrandr", {"--output", "screen", "--mode", mode, "--fb", mode});
        if (!QTest::qWaitFor([&] { return screenArea().size() == size; }, 10000))
            return false;
        m_size = size;
        return true;
    }

private:
    QSize m_size;
    PrivateDisplay m_display;
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    LineProgram m_dock;
};

} // namespace

class SkinScreenWindowManagerTest : public ::testing::TestWithParam<Manager>
{
};

// A widened standard dock at the screen's right edge switched to Quillon: the dock and its
// companion lie wholly on the screen, large or small, with the "+" and "info" tabs and the scroll
// bar on it.
TEST_P(SkinScreenWindowManagerTest, QuillonSwitchedNearTheEdgeLiesWhollyOnTheScreen)
{
    for (const QSize& size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()));
        ScreenDock dock(size);
        bool skip = false;
        const std::string why = dock.start(QStringLiteral("KLStandard"), GetParam(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        dock.command("fill 6 40", "filled");
        // Too low for its 40 items: a scroll bar shows.
        dock.command("resize 785 200", "resized");
        dock.command("move " + QByteArray::number(size.width() - 800) + " 100", "moved");
        dock.command("switch Quillon", "switched");
        const QList<QRect> pair = dock.pairOnScreen();
        ASSERT_EQ(pair.size(), 2);
        EXPECT_TRUE(dock.onScreen(pair)) << managerName(GetParam()) << ": dock " << describe(pair[0]) << ", companion "
                                         << describe(pair[1]);
        EXPECT_FALSE(pair[0].intersects(pair[1])) << "the companion covers the dock";
        const QList<QRect> parts = dock.parts();
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(parts[0].isValid() && dock.screenRect().contains(parts[0])) << "+ at " << describe(parts[0]);
        EXPECT_TRUE(parts[1].isValid() && dock.screenRect().contains(parts[1])) << "info at " << describe(parts[1]);
        EXPECT_TRUE(parts[2].isValid() && dock.screenRect().contains(parts[2])) << "scroll bar at " << describe(parts[2]);
    }
}

// The companion dragged far towards the side the dock hangs on: the dock stops at the screen's edge.
TEST_P(SkinScreenWindowManagerTest, TheCompanionDraggedToAnEdgeKeepsTheDockOnTheScreen)
{
    ScreenDock dock(QSize(1600, 1000));
    bool skip = false;
    const std::string why = dock.start(QStringLiteral("Quillon"), GetParam(), &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    ASSERT_TRUE(dock.onScreen(dock.pairOnScreen()));
    for (const QByteArray& drag : {QByteArray("1500 0"), QByteArray("0 900"), QByteArray("-1500 -900")}) {
        SCOPED_TRACE(drag.toStdString());
        dock.command("drag companion " + drag, "dragged");
        // Whatever the window manager makes of the moves, both settle on the screen.
        const QList<QRect> pair = dock.pairOnScreen();
        EXPECT_TRUE(dock.onScreen(pair)) << managerName(GetParam()) << ": dock " << describe(pair.value(0))
                                         << ", companion " << describe(pair.value(1));
    }
}

// Each skin's dock near the far corner of a large screen is back inside when the screen is made
// smaller.
TEST_P(SkinScreenWindowManagerTest, AfterTheScreenShrinksEveryDockIsBackInside)
{
    for (const char* skin : {"KLStandard", "Azurel", "Quillon", "KLMiniDock", "KLDrawer"}) {
        SCOPED_TRACE(skin);
        ScreenDock dock(QSize(1600, 1000));
        bool skip = false;
        const std::string why = dock.start(QString::fromLatin1(skin), GetParam(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        dock.command("follow screens", "following");
        // The strips keep to their screen edge; the others go near the far corner.
        const bool strip = QByteArray(skin) == "KLMiniDock" || QByteArray(skin) == "KLDrawer";
        const QList<QRect> before = dock.pairOnScreen();
        ASSERT_EQ(before.size(), 2);
        // The drawer column stands against the right edge, border and all.
        if (QByteArray(skin) == "KLDrawer")
            EXPECT_EQ(before[0].right(), 1599) << managerName(GetParam()) << ": " << describe(before[0]);
        // The window manager has carried the dock well past the smaller screen before it changes.
        // Under load it can drop a synthetic drag's moves: a drag that moved nothing is made again.
        if (!strip) {
            const auto far = [&] {
                const QList<QRect> now = dock.pair();
                const QRect whole = now.value(1).isEmpty() ? now.value(0) : now.value(0).united(now.value(1));
                return whole.right() > 1200 && whole.bottom() > 850;
            };
            bool moved = false;
            for (int attempt = 0; attempt < 4 && !moved; ++attempt) {
                const QList<QRect> at = attempt == 0 ? before : dock.pairOnScreen();
                ASSERT_EQ(at.size(), 2);
                const QRect pair = at[1].isEmpty() ? at[0] : at[0].united(at[1]);
                const QPoint to = QPoint(1600 - 30, 1000 - 30) - pair.bottomRight();
                if (QByteArray(skin) == "Quillon")
                    dock.command("drag companion " + QByteArray::number(to.x()) + ' ' + QByteArray::number(to.y()),
                                 "dragged");
                else
                    dock.command("move " + QByteArray::number(at[0].x() + to.x()) + ' '
                                     + QByteArray::number(at[0].y() + to.y()),
                                 "moved");
                moved = QTest::qWaitFor(far, 10000);
            }
            ASSERT_TRUE(moved) << describe(dock.pair().value(0));
        }
        if (!dock.shrinkScreen(QSize(1024, 768)))
            GTEST_SKIP() << "the screen cannot be resized here (xrandr)";
        const QList<QRect> after = dock.pairOnScreen();
        EXPECT_TRUE(dock.onScreen(after)) << managerName(GetParam()) << ": dock " << describe(after.value(0))
                                          << ", companion " << describe(after.value(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, SkinScreenWindowManagerTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? "Openbox" : "NoManager";
                         });
