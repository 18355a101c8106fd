#include "LineProgram.h"
#include "PrivateDisplay.h"
#include "PulseServer.h"
#include "SessionBusDaemon.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class Manager { None, Openbox };

std::string managerName(Manager manager)
{
    return manager == Manager::Openbox ? "under openbox" : "without a window manager";
}

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
         + std::to_string(r.height());
}

// The real dock host with the real Loudbar, on a display of its own.
class DockhostWithLoudbar
{
public:
    ~DockhostWithLoudbar() { stop(); }
    bool start(const QString& display, const QString& edge, const QString& home, const SessionBusDaemon& bus)
    {
        QProcessEnvironment environment = bus.environment(home);
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(SUITE_PRODUCTS_DIR "/dockhost.app/Contents/Linux/dockhost",
                        {"--edge", edge, SUITE_PRODUCTS_DIR "/Loudbar.dockling"});
        return m_process.waitForStarted(10000);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// What became of a double click on the tile.
struct Opened {
    bool seen = false;   // the popup showed
    bool placed = false; // and stood where it should
    QRect popup;         // where it was seen last
};

} // namespace

// A 1600×1000 display of the test's own, with or without openbox, a private sound server and bus.
class DockhostPopupPlacementTest : public ::testing::TestWithParam<Manager>
{
protected:
    void SetUp() override
    {
        if (m_display.name().isEmpty())
            GTEST_SKIP() << "Xvfb could not be started";
        if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
            GTEST_SKIP() << "xdotool or xwininfo is missing";
        if (GetParam() == Manager::Openbox && !m_display.startWindowManager())
            GTEST_SKIP() << "openbox could not be started";
        ASSERT_TRUE(m_pulse.isRunning()) << m_pulse.failure().toStdString();
        QString why;
        ASSERT_TRUE(m_bus.start(&why)) << why.toStdString();
    }

    // A visible window of that exact title, where the server has it; empty when there is none.
    QRect windowTitled(const QString& title, QString* id = nullptr) const
    {
        QStringList windows = QString::fromLatin1(m_display.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}))
                                  .split('\n', Qt::SkipEmptyParts);
        windows.removeDuplicates();
        if (windows.size() != 1)
            return {};
        const QString info = QString::fromLatin1(m_display.run("xwininfo", {"-id", windows.first()}));
        const auto field = [&info](const char* name) {
            const QRegularExpressionMatch match =
                QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        if (id)
            *id = windows.first();
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }

    // The strip once it meets the condition, or the last one seen.
    QRect stripWhen(const std::function<bool(const QRect&)>& condition, QString* id = nullptr) const
    {
        QRect strip;
        // The caller looks at what came.
        static_cast<void>(QTest::qWaitFor([&] {
            strip = windowTitled("dockhost", id);
            return condition(strip);
        }, kPatience));
        return strip;
    }

    // Double clicks the tile until the popup shows (a click the host took for a single one opens
    // the tile's menu, which Escape closes), and follows the popup until it stands where it
    // should or closes again (it closes itself a few seconds after opening).
    Opened openPopup(const QPoint& tile, const std::function<bool(const QRect&)>& where) const
    {
        Opened opened;
        for (int attempt = 0; attempt < 3 && !opened.seen; ++attempt) {
            m_display.run("xdotool", {"key", "Escape"});
            m_display.run("xdotool", {"mousemove", QString::number(tile.x()), QString::number(tile.y()), "click",
                                      "--repeat", "2", "--delay", "50", "1"});
            const bool settled = QTest::qWaitFor([&] {
                const QRect now = windowTitled("Loudbar");
                if (now.isValid()) {
                    opened.seen = true;
                    opened.popup = now;
                    opened.placed = where(now);
                }
                return opened.placed || (opened.seen && !now.isValid());
            }, 20000);
            if (settled)
                break;
        }
        return opened;
    }

    // Centred on the mouse along the strip and flush with the strip's outer edge.
    static std::function<bool(const QRect&)> against(bool bottom, const QRect& strip, const QPoint& mouse)
    {
        return [=](const QRect& popup) {
            return bottom ? popup.bottom() == strip.bottom() && popup.x() == mouse.x() - popup.width() / 2
                          : popup.right() == strip.right() && popup.y() == mouse.y() - popup.height() / 2;
        };
    }

    static bool isStrip(const QRect& strip) { return strip.width() == 144 && strip.height() == 144; }

    PrivateDisplay m_display{QStringLiteral("1600x1000")};
    PulseServer m_pulse;
    SessionBusDaemon m_bus;
};

// Loudbar's popup opens against the strip's outer edge, where the window manager really put the
// strip, in every start: it is placed from the rectangle the host publishes.
TEST_P(DockhostPopupPlacementTest, LoudbarsPopupLiesAgainstTheStripInEveryStart)
{
    // The fault came in most starts, not all: each edge is started again and again.
    const struct {
        const char* edge;
        int starts;
    } cases[] = {{"bottom", 5}, {"right", 3}};
    for (const auto& c : cases) {
        for (int start = 1; start <= c.starts; ++start) {
            SCOPED_TRACE(std::string(c.edge) + ", start " + std::to_string(start) + ", " + managerName(GetParam()));
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            DockhostWithLoudbar host;
            ASSERT_TRUE(host.start(m_display.name(), QString::fromLatin1(c.edge), home.path(), m_bus));
            // One tile: the strip is 144 pixels square once it is up.
            const QRect strip = stripWhen(isStrip);
            ASSERT_TRUE(isStrip(strip)) << "no strip";
            const QPoint tile = strip.center();

            const Opened opened = openPopup(tile, against(QByteArray(c.edge) == "bottom", strip, tile));
            ASSERT_TRUE(opened.seen) << "the popup never opened";
            EXPECT_TRUE(host.running());
            EXPECT_TRUE(opened.placed) << "strip " << describe(strip) << "; popup " << describe(opened.popup);
        }
    }
}

// The strip moved after the start (by the window manager, asked from outside) takes the popup along.
TEST_P(DockhostPopupPlacementTest, APopupFollowsTheStripWhereverItWasMoved)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    DockhostWithLoudbar host;
    ASSERT_TRUE(host.start(m_display.name(), QStringLiteral("bottom"), home.path(), m_bus));
    QString id;
    ASSERT_TRUE(isStrip(stripWhen(isStrip, &id))) << "no strip";

    for (const QPoint& to : {QPoint(300, 500), QPoint(1100, 200)}) {
        SCOPED_TRACE("moved to " + std::to_string(to.x()) + "," + std::to_string(to.y()) + ", " + managerName(GetParam()));
        // The popup of a previous round closes first, so the next double click opens it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !windowTitled("Loudbar").isValid(); }, kPatience));
        m_display.run("xdotool", {"windowmove", id, QString::number(to.x()), QString::number(to.y())});
        const QRect strip = stripWhen([&](const QRect& s) { return isStrip(s) && s.topLeft() == to; });
        ASSERT_EQ(strip.topLeft(), to) << "the strip did not move";
        const QPoint tile = strip.center();

        const Opened opened = openPopup(tile, against(true, strip, tile));
        ASSERT_TRUE(opened.seen) << "the popup never opened";
        EXPECT_TRUE(opened.placed) << "strip " << describe(strip) << "; popup " << describe(opened.popup);
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, DockhostPopupPlacementTest, ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? std::string("Openbox") : std::string("NoManager");
                         });
