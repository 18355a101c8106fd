/*
 * Starts each of two monitor programs on a private X display where a tray is already running, and
 * judges them from outside through the output of xdotool and xprop. A program passes when one
 * visible window of its class carries the embedding property, is square and at least 16 pixels
 * wide, and the process still runs afterwards. The tray and display are shared by both rounds,
 * while home folder, bus and process are new in each.
 */
#include "PrivateDisplay.h"
#include "SessionBusDaemon.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// With a tray on the display, each monitor shows its icon there at once, embedded and drawn at
// the tray's size, and keeps running.
TEST(MonitorTrayTest, EachMonitorShowsItsIconInTheTray)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty()
        || QStandardPaths::findExecutable("trayer").isEmpty())
        GTEST_SKIP() << "trayer, xdotool and xprop are needed for a tray to look at";
    // Declared before the tray and the monitors, so it is destroyed after them, also when an
    // ASSERT returns early.
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    QProcess tray;
    ASSERT_TRUE(display.startTray(tray));

    const QString products = QStringLiteral(SUITE_PRODUCTS_DIR);
    for (const QString name : {QStringLiteral("Heatbay"), QStringLiteral("Strainbay")}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir home;
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        QProcessEnvironment environment = bus.environment(home.path());
        environment.insert("DISPLAY", display.name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(products + "/" + name + ".app/Contents/Linux/" + name, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        // The program's windows that are embedded in the tray, as "WIDTHxHEIGHT" each.
        const auto embedded = [&] {
            QStringList sizes;
            // A window the tray reparents while xdotool walks the tree can be listed twice.
            QStringList windows = QString::fromLatin1(display.run("xdotool", {"search", "--onlyvisible", "--class", "^" + name + "$"}))
                                      .split('\n', Qt::SkipEmptyParts);
            windows.removeDuplicates();
            for (const QString& window : std::as_const(windows)) {
                // xprop prints the name followed by "(" and the type only when the property is
                // set; otherwise the name is followed by a colon, so the bracket has to be part of
                // the match.
                if (!display.run("xprop", {"-id", window, "_XEMBED_INFO"}).contains("_XEMBED_INFO("))
                    continue;
                const QByteArray geometry = display.run("xdotool", {"getwindowgeometry", window});
                const int at = geometry.indexOf("Geometry: ");
                // The label is 10 characters long: "Geometry: 24x24" yields "24x24". A window
                // without a readable geometry still counts, as an empty string, which the check
                // for two sides then rejects.
                sizes.append(at < 0 ? QString() : QString::fromLatin1(geometry.mid(at + 10).split('\n').first().trimmed()));
            }
            return sizes;
        };
        // Generous: the machine may be busy with other tests' programs.
        QStringList icons;
        // The wait ends at the first non-empty list, and icons keeps that list for the checks
        // below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !(icons = embedded()).isEmpty(); }, 60000))
            << process.readAllStandardError().toStdString();
        ASSERT_EQ(icons.size(), 1) << icons.join(' ').toStdString();
        const QStringList sides = icons.first().split('x');
        ASSERT_EQ(sides.size(), 2) << icons.first().toStdString();
        EXPECT_EQ(sides[0], sides[1]);
        EXPECT_GE(sides[0].toInt(), 16);
        EXPECT_EQ(process.state(), QProcess::Running);
        const QByteArray log = process.readAllStandardError();
        EXPECT_FALSE(log.contains("No Icon set")) << log.toStdString();
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    tray.terminate();
    if (!tray.waitForFinished(5000))
        tray.kill();
    tray.waitForFinished(5000);
}

} // namespace
