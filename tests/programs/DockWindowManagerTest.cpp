#include "LineProgram.h"
#include "WindowManagerSession.h"

#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kScreenWidth = 1600;

// A dock of one skin on a 1600×1000 display of its own, with or without openbox.
class DockWindow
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
    QRect frame()
    {
        m_dock.send("frame");
        const QList<QByteArray> parts = m_dock.lineOf("frame ").split(' ');
        if (parts.size() != 5)
            return {};
        return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }
    // The frame once it meets the condition, or the last one seen when it never does.
    template<typename Condition> QRect frameWhen(Condition condition)
    {
        QRect last;
        QTest::qWaitFor([&] {
            last = frame();
            return condition(last);
        }, 10000);
        return last;
    }
    int scrollBars()
    {
        m_dock.send("scroll bars");
        const QList<QByteArray> parts = m_dock.lineOf("scroll bars ").split(' ');
        return parts.size() == 3 ? parts[2].toInt() : -1;
    }
    void command(const QByteArray& line, const QByteArray& answer)
    {
        m_dock.send(line);
        m_dock.lineOf(answer);
    }
    // What xprop prints of a property of the dock's window.
    QByteArray property(const QString& name)
    {
        m_dock.send("window id");
        const QString id = QString::fromLatin1(m_dock.lineOf("window id ").mid(10).trimmed());
        return m_display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, name});
    }

private:
    PrivateDisplay m_display{QStringLiteral("1600x1000")};
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    LineProgram m_dock;
};

} // namespace

class DockWindowManagerTest : public ::testing::TestWithParam<Manager>
{
};

// A window manager keeps a window to its size increments; a dock gets the size it asks for all
// the same, whole rows and columns or not, in the standard skin and a metal one.
TEST_P(DockWindowManagerTest, TheSizeADockAsksForIsTheSizeItGets)
{
    for (const char* skin : {"KLStandard", "Azurel"}) {
        SCOPED_TRACE(skin);
        DockWindow dock;
        bool skip = false;
        const std::string why = dock.start(QString::fromLatin1(skin), GetParam(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        for (const QSize& asked : {QSize(785, 300), QSize(595, 300), QSize(640, 437)}) {
            dock.command("resize " + QByteArray::number(asked.width()) + ' ' + QByteArray::number(asked.height()),
                         "resized");
            const QRect got = dock.frameWhen([&](const QRect& frame) { return frame.size() == asked; });
            EXPECT_EQ(got.width(), asked.width()) << managerName(GetParam());
            EXPECT_EQ(got.height(), asked.height()) << managerName(GetParam());
        }
    }
}

// A new dock's one empty tab has nothing to scroll, at the size the window really got.
TEST_P(DockWindowManagerTest, ANewDocksEmptyTabShowsNoScrollBar)
{
    for (const char* skin : {"KLStandard", "Quillon"}) {
        SCOPED_TRACE(skin);
        DockWindow dock;
        bool skip = false;
        const std::string why = dock.start(QString::fromLatin1(skin), GetParam(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        ASSERT_TRUE(dock.frameWhen([](const QRect& frame) { return frame.isValid(); }).isValid());
        EXPECT_EQ(dock.scrollBars(), 0) << managerName(GetParam());
    }
}

// The mini-dock sits against the screen's right edge; narrowing or widening it by its handle
// keeps it there, step after step.
TEST_P(DockWindowManagerTest, TheMiniDocksRightEdgeStaysThroughEveryResizeStep)
{
    DockWindow dock;
    bool skip = false;
    const std::string why = dock.start(QStringLiteral("KLMiniDock"), GetParam(), &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    const auto atEdge = [](const QRect& frame) { return frame.isValid() && frame.x() + frame.width() == kScreenWidth; };
    QRect before = dock.frameWhen(atEdge);
    ASSERT_TRUE(atEdge(before)) << before.x() << "+" << before.width();
    for (int dx : {-100, -200, 100, -100, 200}) {
        SCOPED_TRACE(dx);
        dock.command("drag handle " + QByteArray::number(dx), "dragged");
        const QRect after =
            dock.frameWhen([&](const QRect& frame) { return atEdge(frame) && frame.width() != before.width(); });
        EXPECT_TRUE(atEdge(after)) << managerName(GetParam()) << ": right edge at " << after.x() + after.width();
        before = after;
    }
}

// A dock is sized to its buttons and refuses to be zoomed: a dock with a title bar tells the
// window manager it has no maximise button and cannot be maximised. (Openbox offers both for any
// window that can be resized all the same; the dock gives its size back then.)
TEST_P(DockWindowManagerTest, NoDockWithATitleBarOffersToBeMaximised)
{
    for (const char* skin : {"KLStandard", "KLDrawer"}) {
        SCOPED_TRACE(skin);
        DockWindow dock;
        bool skip = false;
        const std::string why = dock.start(QString::fromLatin1(skin), GetParam(), &skip);
        if (skip)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        ASSERT_TRUE(dock.frameWhen([](const QRect& frame) { return frame.width() > 1; }).width() > 1);
        // The Motif hints: flags (0x1: the functions count, 0x2: the decorations do), functions,
        // decorations... Functions that leave out maximising (0x10) and are not "all but
        // these" (0x1); a title (0x8) without a maximise button (0x40).
        const QByteArray motif = dock.property(QStringLiteral("_MOTIF_WM_HINTS"));
        const QList<QByteArray> fields = motif.mid(motif.indexOf('=') + 1).split(',');
        ASSERT_GE(fields.size(), 3) << motif.toStdString();
        bool read[3] = {};
        const int flags = fields[0].trimmed().toInt(&read[0], 0);
        const int functions = fields[1].trimmed().toInt(&read[1], 0);
        const int decorations = fields[2].trimmed().toInt(&read[2], 0);
        ASSERT_TRUE(read[0] && read[1] && read[2]) << motif.toStdString();
        EXPECT_EQ(flags & 0x3, 0x3) << motif.toStdString();
        EXPECT_EQ(functions & 0x11, 0) << motif.toStdString();
        EXPECT_NE(functions & 0x20, 0) << "the dock can still be closed: " << motif.toStdString();
        EXPECT_EQ(decorations & 0x48, 0x8) << motif.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, DockWindowManagerTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? "Openbox" : "NoManager";
                         });
