/*
 * Checks the built Loudbar bundle from outside, first by the symbols its executable exports and
 * then by running it in a dock host against a private PulseAudio server. In the second test the
 * host adds and starts the bundle, then the test looks at the drawn tile, the host's menu, the
 * popup and the redraw after a change made through pactl.
 */
#include "AudioService.h"
#include "DockHost.h"
#include "DockServer.h"
#include "LoudbarSupport.h"
#include "PulseServer.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace LoudbarSupport;

TEST(LoudbarBundle, ExportsExactlyTheFiveEntryPoints)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", Bundle::open(builtBundle())->executablePath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    std::set<QString> exported;
    // A defined symbol is listed as address, type and name. Lines without three fields are
    // skipped, and so are types other than T, which marks global code.
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields.at(1) == "T")
            exported.insert(QString::fromLatin1(fields.at(2)));
    }
    EXPECT_EQ(exported, std::set<QString>({"DocklingInit", "DocklingGetMenu", "DocklingDoMenuCommand", "DocklingToggle",
                                           "DocklingTerminate"}));
}

QWidget* shownWindowNamed(const QString& name)
{
    // Hidden windows are passed over, so null means "not on screen" and not "never created".
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

TEST(LoudbarBundle, RunsInTheDockHostWithATileAPopupAndNoMenuOfItsOwn)
{
    TestEnvironment::freshHome();
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    int status = -1;
    server.pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"}, &status);
    ASSERT_EQ(status, 0);

    DockHost host(DockServer::Bottom);
    QString error;
    ASSERT_TRUE(host.addDockling(builtBundle(), &error)) << error.toStdString();
    host.show();
    QStringList errors;
    ASSERT_EQ(host.start(&errors), 1) << errors.join('\n').toStdString();
    const int32_t tile = host.tileAt(0)->window();
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    EXPECT_GT(qAlpha(surface->pixel(40, 64)), 0) << "the speaker is drawn";

    // The tile's menu is the host's alone.
    const std::unique_ptr<QMenu> menu = host.menuFor(0);
    // One action in all: the dockling adds nothing to what the host puts there.
    ASSERT_EQ(menu->actions().size(), 1);

    host.toggle(0);
    QWidget* popup = shownWindowNamed("MainWindow");
    ASSERT_TRUE(popup);
    // Beside the tile, flush with the bottom of the strip.
    EXPECT_EQ(popup->frameGeometry().bottom(), host.frameGeometry().bottom());
    host.toggle(0);
    EXPECT_FALSE(shownWindowNamed("MainWindow"));

    // A change elsewhere redraws the tile.
    const QImage before = surface->copy();
    server.pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"}, &status);
    // The surface is fetched again at each try, in case a redraw replaced it.
    QTRY_VERIFY_WITH_TIMEOUT(*DockServer::instance().tileSurface(tile) != before, 5000);
    host.shutdown();
}

} // namespace
