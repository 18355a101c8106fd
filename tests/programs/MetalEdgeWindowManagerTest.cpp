#include "LineProgram.h"
#include "WindowManagerSession.h"

#include <QDir>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

namespace {

constexpr int kStrip = 20;

// A metal panel (Azurel) as the probe shows it; every rectangle in the screen's coordinates.
struct PanelState {
    QByteArray location;
    bool open = false;
    QRect window;
    QRect tab;
    QRect corner;
    QRect column;
    QRect view;
    // Where the X server has the window: the window manager's last answer.
    QRect server;
};

// A new dock in a metal skin on a display of its own, with or without openbox.
class MetalPanel
{
public:
    MetalPanel(const QSize& screen) : m_screen(screen), m_display(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())) {}

    // Empty when it runs; otherwise why the test cannot run here (a skip) or what failed.
    std::string start(Manager manager, bool* skip)
    {
        QProcessEnvironment environment;
        if (std::string why = startSession(m_display, manager, m_home, m_bus, {}, &environment, skip); !why.empty())
            return why;
        if (!m_dock.start(DOCK_WINDOW_PROBE, {QStringLiteral("Azurel")}, environment) || m_dock.lineOf("ready").isEmpty())
            return "the dock did not start: " + m_dock.errors().toStdString();
        return {};
    }

    QRect screen() const { return QRect(QPoint(0, 0), m_screen); }

    PanelState state()
    {
        m_dock.send("metal state");
        const QList<QByteArray> words = m_dock.lineOf("metal state ").split(' ');
        PanelState state;
        if (words.size() != 24)
            return state;
        state.location = words[2];
        state.open = words[3] == "1";
        const auto rect = [&](int at) {
            return QRect(words[at].toInt(), words[at + 1].toInt(), words[at + 2].toInt(), words[at + 3].toInt());
        };
        state.window = rect(4);
        state.tab = rect(8);
        state.corner = rect(12);
        state.column = rect(16);
        state.view = rect(20);
        state.server = serverWindow();
        return state;
    }
    // Where the X server has the panel's window, asked of the server by a tool of its own.
    QRect serverWindow()
    {
        m_dock.send("metal window");
        const QString id = QString::fromLatin1(m_dock.lineOf("metal window ").mid(13).trimmed());
        const QString info = QString::fromLatin1(m_display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
        const auto field = [&info](const char* name) {
            const QRegularExpressionMatch match =
                QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }
    // The state once it meets the condition, or the last one seen when it never does.
    template<typename Condition> PanelState stateWhen(Condition condition)
    {
        PanelState last;
        (void)QTest::qWaitFor([&] {
            last = state();
            return condition(last);
        }, 20000);
        return last;
    }
    void command(const QByteArray& line, const QByteArray& answer)
    {
        m_dock.send(line);
        m_dock.lineOf(answer);
    }

    // Drags the open panel by its metal to within snapping distance of an edge.
    void dragTo(const QByteArray& edge)
    {
        const QRect at = state().window;
        QPoint target((m_screen.width() - at.width()) / 2, (m_screen.height() - at.height()) / 2);
        if (edge == "Left")
            target.setX(10);
        else if (edge == "Right")
            target.setX(m_screen.width() - at.width() - 10);
        else if (edge == "Top")
            target.setY(10);
        else if (edge == "Bottom")
            target.setY(m_screen.height() - at.height() - 10);
        const QPoint by = target - at.topLeft();
        command("metal drag " + QByteArray::number(by.x()) + ' ' + QByteArray::number(by.y()), "metal dragged");
    }

    // With METAL_SHOTS set to a folder, a picture of the whole screen there.
    void screenshot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("METAL_SHOTS");
        if (shots.isEmpty() || !QDir(shots).exists())
            return;
        const QString path = QDir(shots).filePath(name + QStringLiteral(".png"));
        m_display.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    }

private:
    QSize m_screen;
    PrivateDisplay m_display;
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    LineProgram m_dock;
};

// The strip of a panel docked at an edge: the side of the window away from that edge.
QRect stripOf(const QByteArray& edge, const QRect& window)
{
    if (edge == "Right")
        return QRect(window.x(), window.y(), kStrip, window.height());
    if (edge == "Left")
        return QRect(window.right() - kStrip + 1, window.y(), kStrip, window.height());
    if (edge == "Top")
        return QRect(window.x(), window.bottom() - kStrip + 1, window.width(), kStrip);
    return QRect(window.x(), window.y(), window.width(), kStrip);
}

// Whether a rectangle lies against the given edge of the screen.
bool againstEdge(const QByteArray& edge, const QRect& rect, const QRect& screen)
{
    if (edge == "Right")
        return rect.right() == screen.right();
    if (edge == "Left")
        return rect.left() == screen.left();
    if (edge == "Top")
        return rect.top() == screen.top();
    return rect.bottom() == screen.bottom();
}

// Open and docked at that edge, wholly on the screen, and where the X server has it too.
bool dockedOpen(const QByteArray& edge, const PanelState& s, const QRect& screen)
{
    return s.location == edge && s.open && againstEdge(edge, s.window, screen) && screen.contains(s.window)
           && s.server == s.window;
}

// The edge tab of a panel docked at the bottom overlaps its box by a point: on screen but for that.
bool tabShown(const QRect& tab, const QRect& within)
{
    return tab.isValid() && within.contains(tab.adjusted(0, 1, 0, -1));
}

std::string describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

using Setting = std::tuple<Manager, QSize>;

std::string settingName(const Setting& setting)
{
    const QSize screen = std::get<1>(setting);
    return (std::get<0>(setting) == Manager::Openbox ? std::string("Openbox") : std::string("NoManager")) + "_"
           + std::to_string(screen.width()) + "x" + std::to_string(screen.height());
}

} // namespace

class MetalEdgeWindowManagerTest : public ::testing::TestWithParam<Setting>
{
protected:
    Manager manager() const { return std::get<0>(GetParam()); }
    QSize screenSize() const { return std::get<1>(GetParam()); }
};

// Docked at each edge in turn, the panel lies against that edge with its strip and tab on screen;
// its tab slides it shut, leaving only the strip on screen against the edge, and open again.
TEST_P(MetalEdgeWindowManagerTest, OnEachEdgeThePanelKeepsItsStripOnScreenAndSlidesShutAndOpen)
{
    MetalPanel panel(screenSize());
    bool skip = false;
    const std::string why = panel.start(manager(), &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    const QRect screen = panel.screen();
    ASSERT_TRUE(panel.stateWhen([](const PanelState& s) { return s.window.isValid(); }).window.isValid());
    panel.screenshot(QString::fromStdString("Float_" + settingName(GetParam())));

    for (const QByteArray edge : {"Left", "Top", "Right", "Bottom", "Left"}) {
        SCOPED_TRACE(edge.toStdString());
        panel.dragTo(edge);
        const auto docked = [&](const PanelState& s) { return dockedOpen(edge, s, screen); };
        const PanelState open = panel.stateWhen(docked);
        EXPECT_TRUE(docked(open)) << open.location.toStdString() << " at " << describe(open.window) << ", on the server at "
                                  << describe(open.server);
        EXPECT_TRUE(tabShown(open.tab, stripOf(edge, open.window))) << "tab at " << describe(open.tab);
        EXPECT_TRUE(tabShown(open.tab, screen)) << "tab at " << describe(open.tab);
        EXPECT_TRUE(screen.contains(open.corner) && open.window.contains(open.corner))
            << "corner at " << describe(open.corner);
        panel.screenshot(QString::fromStdString(edge.toStdString() + "Open_" + settingName(GetParam())));

        panel.command("metal tab", "metal clicked");
        // Shut, what is left on screen of the window is its strip, against the edge.
        const auto shut = [&](const PanelState& s) {
            const QRect shown = s.window & screen;
            return !s.open && shown == stripOf(edge, s.window) && againstEdge(edge, shown, screen);
        };
        const PanelState closed = panel.stateWhen(shut);
        EXPECT_TRUE(shut(closed)) << "on screen: " << describe(closed.window & screen) << " of "
                                  << describe(closed.window);
        EXPECT_TRUE(tabShown(closed.tab, screen)) << "tab at " << describe(closed.tab);
        panel.screenshot(QString::fromStdString(edge.toStdString() + "Shut_" + settingName(GetParam())));

        panel.command("metal tab", "metal clicked");
        // Open again exactly where it was: the same place along its edge and the same size.
        const auto asBefore = [&](const PanelState& s) { return docked(s) && s.window == open.window; };
        const PanelState reopened = panel.stateWhen(asBefore);
        EXPECT_TRUE(asBefore(reopened)) << reopened.location.toStdString() << " at " << describe(reopened.window)
                                        << ", before at " << describe(open.window);
    }
}

// A panel docked on an edge and resized by its corner is saved; the dock reopens with the panel in
// exactly that size against that edge, its tab column, resize corner and tab view whole inside the
// window and the screen. Whatever else sizes it (595×300 here) it keeps to its edge.
TEST_P(MetalEdgeWindowManagerTest, ASavedFrameReopensAtItsSizeWithEverythingOnScreen)
{
    for (const QByteArray edge : {"Right", "Left", "Top", "Bottom"}) {
        SCOPED_TRACE(edge.toStdString());
        MetalPanel panel(screenSize());
        bool skip = false;
        const std::string why = panel.start(manager(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        const QRect screen = panel.screen();
        ASSERT_TRUE(panel.stateWhen([](const PanelState& s) { return s.window.isValid(); }).window.isValid());
        panel.dragTo(edge);
        const auto docked = [&](const PanelState& s) { return dockedOpen(edge, s, screen); };
        const QSize before = panel.stateWhen(docked).window.size();
        // A column and a row more, from the corner each edge shows (towards the screen's middle).
        const QPoint grow = edge == "Right" ? QPoint(-130, 90) : edge == "Bottom" ? QPoint(130, -90) : QPoint(130, 90);
        panel.command("metal corner " + QByteArray::number(grow.x()) + ' ' + QByteArray::number(grow.y()), "metal resized");
        const PanelState grown = panel.stateWhen([&](const PanelState& s) { return docked(s) && s.window.size() != before; });
        ASSERT_TRUE(docked(grown) && grown.window.width() > before.width() && grown.window.height() > before.height())
            << describe(grown.window) << " from " << before.width() << "x" << before.height();
        const QRect saved = grown.window;

        panel.command("metal reopen", "metal reopened");
        const auto whole = [&](const PanelState& s) { return docked(s) && s.window == saved; };
        const PanelState again = panel.stateWhen(whole);
        EXPECT_TRUE(whole(again)) << again.location.toStdString() << " at " << describe(again.window) << ", saved "
                                  << describe(saved);
        for (const auto& [name, part] : {std::pair{"tab column", again.column}, std::pair{"resize corner", again.corner},
                                         std::pair{"tab view", again.view}}) {
            EXPECT_TRUE(part.isValid() && again.window.contains(part) && screen.contains(part))
                << name << " at " << describe(part) << " in " << describe(again.window);
        }
        EXPECT_TRUE(tabShown(again.tab, again.window & screen)) << "edge tab at " << describe(again.tab);
        panel.screenshot(QString::fromStdString(edge.toStdString() + "Reopened_" + settingName(GetParam())));

        const QSize asked(595, 300);
        panel.command("metal resize " + QByteArray::number(asked.width()) + ' ' + QByteArray::number(asked.height()),
                      "metal resized");
        const auto kept = [&](const PanelState& s) { return docked(s) && s.window.size() == asked; };
        const PanelState resized = panel.stateWhen(kept);
        EXPECT_TRUE(kept(resized)) << resized.location.toStdString() << " at " << describe(resized.window);
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, MetalEdgeWindowManagerTest,
                         ::testing::Combine(::testing::Values(Manager::None, Manager::Openbox),
                                            ::testing::Values(QSize(1600, 1000), QSize(1024, 768))),
                         [](const ::testing::TestParamInfo<Setting>& info) { return settingName(info.param); });
