#include "DockHost.h"
#include "DockServer.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a user sees of the strip and of each tile's menu; the clock's face changes by the second,
// so its tile is compared only for being drawn.
struct Settled
{
    QRect geometry;
    QImage picture;
    QStringList titles;
    QList<QRectF> bounds;
    QList<QImage> surfaces;
    QList<QStringList> menus;
    QStringList windows;
};

QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isChecked() ? "*" : ""));
    return titles;
}

bool drawn(const QImage& surface)
{
    for (int y = 0; y < surface.height(); y += 4)
        for (int x = 0; x < surface.width(); x += 4)
            if (qAlpha(surface.pixel(x, y)) != 0)
                return true;
    return false;
}

Settled settledOf(DockHost& host)
{
    // Some docklings redraw once the event loop runs (the volume is asked for from a timer).
    QTest::qWait(300);
    Settled state;
    state.geometry = host.geometry();
    state.picture = host.grab().toImage();
    DockServer& dock = DockServer::instance();
    for (int i = 0; i < host.count(); ++i) {
        TileView* tile = host.tileAt(i);
        const bool clock = host.docklingAt(i)->bundle().bundlePath().endsWith("/Beatclock.dockling");
        const QImage* surface = dock.tileSurface(tile->window());
        EXPECT_TRUE(surface && drawn(*surface)) << host.docklingAt(i)->bundle().bundlePath().toStdString();
        if (clock) {
            QPainter painter(&state.picture);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(tile->pos() * state.picture.devicePixelRatio(), tile->size() * state.picture.devicePixelRatio()),
                             Qt::transparent);
        }
        state.surfaces << (clock || !surface ? QImage() : *surface);
        state.titles << tile->toolTip();
        state.bounds << dock.tileBounds(tile->window()).value_or(QRectF());
        state.menus << titlesOf(*host.menuFor(i));
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != &host)
            state.windows << widget->objectName();
    state.windows.sort();
    return state;
}

Settled startedAtOnce(const QStringList& bundles)
{
    DockHost host;
    for (const QString& bundle : bundles) {
        QString error;
        EXPECT_TRUE(host.addDockling(bundle, &error)) << error.toStdString();
    }
    host.show();
    QStringList errors;
    EXPECT_EQ(host.start(&errors), bundles.size()) << errors.join('\n').toStdString();
    return settledOf(host);
}

// Every dockling the suite builds, in one strip that paints before their libraries load, settles
// as the strip that loads them all first: the same tiles, pictures, titles, menus and windows.
TEST(DockhostDeferredStart, EveryBuiltDocklingSettlesAsWhenStartedAtOnce)
{
    if (!usePrivateSessionBus())
        GTEST_SKIP() << "no session bus can be started (dbus-daemon)";
    TestEnvironment::freshHome();
    UserDefaults::global().setInteger("SuiteSystemVersion", 0x1021);
    QStringList bundles;
    for (const QFileInfo& bundle : QDir(SUITE_PRODUCTS_DIR).entryInfoList({"*.dockling"}, QDir::Dirs, QDir::Name))
        bundles << bundle.filePath();
    ASSERT_EQ(bundles.size(), 7);

    // The first start in a fresh home warns and writes first settings; the ones compared follow it.
    startedAtOnce(bundles);
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Settled eager = startedAtOnce(bundles);

    DockHost host;
    for (const QString& bundle : bundles) {
        QString error;
        ASSERT_TRUE(host.addBundle(bundle, &error)) << error.toStdString();
    }
    QStringList failures;
    QObject::connect(&host, &DockHost::docklingFailed, [&](const QString& why) { failures << why; });
    QSignalSpy done(&host, &DockHost::started);
    host.show();
    host.startAfterFirstPaint();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.first().first().toInt(), 7);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

    const Settled deferred = settledOf(host);
    EXPECT_EQ(deferred.geometry, eager.geometry);
    EXPECT_EQ(deferred.titles, eager.titles);
    EXPECT_EQ(deferred.bounds, eager.bounds);
    EXPECT_EQ(deferred.menus, eager.menus);
    EXPECT_EQ(deferred.windows, eager.windows);
    ASSERT_EQ(deferred.surfaces.size(), eager.surfaces.size());
    for (int i = 0; i < deferred.surfaces.size(); ++i)
        EXPECT_TRUE(deferred.surfaces[i] == eager.surfaces[i]) << bundles[i].toStdString();
    EXPECT_TRUE(deferred.picture == eager.picture) << "the settled strip looks the same";

    // They answer through their tiles: the clock takes the other time.
    const int clock = int(bundles.indexOf(QRegularExpression(".*/Beatclock\\.dockling")));
    ASSERT_GE(clock, 0);
    std::unique_ptr<QMenu> menu = host.menuFor(clock);
    QAction* other = nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isChecked() && action->text() != "Quit Dock Host")
            other = action;
    ASSERT_NE(other, nullptr);
    const QString chosen = other->text();
    host.choose(clock, other);
    EXPECT_TRUE(titlesOf(*host.menuFor(clock)).contains(chosen + "*"));
}

} // namespace
