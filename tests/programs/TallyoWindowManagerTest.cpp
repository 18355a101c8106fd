#include "WindowManagerSession.h"

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1024, 768);

std::string text(const QRect& frame)
{
    return QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).toStdString();
}

// The real Tallyo on a 1024×768 display of its own, with or without openbox, worked from outside
// with xdotool as a user works it with the keyboard.
class Tallyo
{
public:
    ~Tallyo()
    {
        m_program.terminate();
        if (!m_program.waitForFinished(5000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    // Empty when it runs; otherwise why the test cannot run here (a skip) or what failed.
    std::string start(Manager manager, bool* skip)
    {
        m_manager = manager;
        QProcessEnvironment environment;
        if (std::string why = startSession(m_display, manager, m_home, m_bus, {"xdotool", "xwininfo"}, &environment, skip); !why.empty())
            return why;
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Linux/Tallyo"), {});
        if (!m_program.waitForStarted(10000))
            return "Tallyo did not start";
        QTest::qWaitFor([&] { return windows().size() == 1; }, 60000);
        if (windows().size() != 1)
            return "the keypad did not show: " + m_program.readAllStandardError().toStdString();
        m_keypad = windows().first();
        return {};
    }

    // The program's windows on the screen.
    QStringList windows() const
    {
        QStringList found = QString::fromLatin1(m_display.run(
                                                    "xdotool", {"search", "--onlyvisible", "--pid",
                                                                QString::number(m_program.processId())}))
                                .split('\n', Qt::SkipEmptyParts);
        found.removeDuplicates();
        return found;
    }

    // A window's frame, the window manager's decoration included, or only what it holds.
    QRect frame(const QString& window, bool decorated = true) const
    {
        QRect inside;
        for (const QString& line : QString::fromLatin1(m_display.run("xwininfo", {"-id", window})).split('\n')) {
            const QString value = line.section(':', 1).trimmed();
            if (line.contains("Absolute upper-left X"))
                inside.moveLeft(value.toInt());
            else if (line.contains("Absolute upper-left Y"))
                inside.moveTop(value.toInt());
            else if (line.trimmed().startsWith("Width:"))
                inside.setWidth(value.toInt());
            else if (line.trimmed().startsWith("Height:"))
                inside.setHeight(value.toInt());
        }
        // left, right, top, bottom
        const QStringList extents =
            QString::fromLatin1(m_display.run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"})).section('=', 1).split(',');
        if (decorated && extents.size() == 4)
            inside.adjust(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
        return inside;
    }
    QRect keypadFrame() const { return frame(m_keypad); }

    // Puts the keypad's frame at a point, as a user drags it there. How the window manager reads a
    // move depends on the window's gravity, so the move is corrected by what it did.
    void moveKeypad(const QPoint& to)
    {
        QPoint asked = to;
        for (int attempt = 0; attempt < 3 && keypadFrame().topLeft() != to; ++attempt) {
            const QRect before = keypadFrame();
            m_display.run("xdotool", {"windowmove", m_keypad, QString::number(asked.x()), QString::number(asked.y())});
            QTest::qWaitFor([&] { return keypadFrame() != before; }, 5000);
            asked += to - keypadFrame().topLeft();
        }
    }

    // A shortcut typed into the keypad; waits until a window more is on the screen.
    bool press(const QString& keys)
    {
        const qsizetype before = windows().size();
        m_display.run("xdotool", {m_manager == Manager::Openbox ? "windowactivate" : "windowfocus", "--sync", m_keypad});
        m_display.run("xdotool", {"key", "--clearmodifiers", keys});
        return QTest::qWaitFor([&] { return windows().size() > before; }, 30000);
    }

private:
    PrivateDisplay m_display{QStringLiteral("1024x768")};
    QTemporaryDir m_home;
    SessionBusDaemon m_bus;
    QProcess m_program;
    Manager m_manager = Manager::None;
    QString m_keypad;
};

} // namespace

class TallyoWindowManagerTest : public ::testing::TestWithParam<Manager>
{
protected:
    void openAllAndCheck(bool right);
};

// With the keypad in the screen's top left corner (where it opens) or dragged to its top right one, the list and tape drawers, Constants, Conversions and the script
// window all open on the 1024×768 screen, and no two of the six cover each other.
TEST_P(TallyoWindowManagerTest, DrawersAndWindowsOpenBesideTheKeypadWithoutCoveringEachOther)
{
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "top right corner" : "top left corner");
        openAllAndCheck(right);
    }
}

void TallyoWindowManagerTest::openAllAndCheck(bool right)
{
    Tallyo tallyo;
    bool skip = false;
    const std::string why = tallyo.start(GetParam(), &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    // It opens in the top left corner of the screen, the window manager's decoration on the screen.
    QTest::qWaitFor([&] { return tallyo.keypadFrame().topLeft() == kScreen.topLeft(); }, 10000);
    EXPECT_EQ(tallyo.keypadFrame().topLeft(), kScreen.topLeft()) << text(tallyo.keypadFrame());
    const QSize keypad = tallyo.keypadFrame().size();
    const QPoint corner = right ? QPoint(kScreen.right() + 1 - keypad.width(), kScreen.top()) : kScreen.topLeft();
    tallyo.moveKeypad(corner);
    ASSERT_EQ(tallyo.keypadFrame().topLeft(), corner) << text(tallyo.keypadFrame());

    for (const char* keys : {"ctrl+l", "ctrl+t", "ctrl+k", "ctrl+u", "ctrl+r"})
        ASSERT_TRUE(tallyo.press(QString::fromLatin1(keys))) << keys << " opened nothing";

    // Frames settle once the window manager has decorated the new windows.
    const auto apart = [&](std::string* report) {
        const QStringList windows = tallyo.windows();
        if (windows.size() != 6) {
            *report = std::to_string(windows.size()) + " windows instead of 6";
            return false;
        }
        QList<QRect> frames;
        for (const QString& window : windows)
            frames << tallyo.frame(window);
        report->clear();
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (!kScreen.contains(frames[i]))
                *report += text(frames[i]) + " leaves the screen; ";
            for (qsizetype j = i + 1; j < frames.size(); ++j) {
                if (frames[i].intersects(frames[j]))
                    *report += text(frames[i]) + " and " + text(frames[j]) + " overlap; ";
            }
        }
        return report->empty();
    };
    std::string report;
    QTest::qWaitFor([&] { return apart(&report); }, 20000);
    EXPECT_TRUE(apart(&report)) << report;
}

INSTANTIATE_TEST_SUITE_P(Managers, TallyoWindowManagerTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? "Openbox" : "NoManager";
                         });
