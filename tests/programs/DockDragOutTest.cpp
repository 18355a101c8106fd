#include "LineProgram.h"
#include "PrivateDisplay.h"
#include "SessionBusDaemon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// "NAME BASE64" lines after a word, as a map of name to data.
QHash<QString, QByteArray> formatsOf(const QList<QByteArray>& lines, const QByteArray& word)
{
    QHash<QString, QByteArray> formats;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == word)
            formats.insert(QString::fromUtf8(parts[1]), QByteArray::fromBase64(parts[2]));
    }
    return formats;
}

QList<int> numbersOf(const QByteArray& line)
{
    QList<int> numbers;
    const QList<QByteArray> parts = line.split(' ');
    for (qsizetype i = 1; i < parts.size(); ++i)
        numbers << parts[i].toInt();
    return numbers;
}

} // namespace

// A file, folder or web-link item dragged out of a dock into another program (a file manager, a
// text editor) arrives whole: the other program asks for the data only after the drop, when the
// dock's drag is over and its event loop has gone on, even when the dock was closed meanwhile.
// With Ctrl or Shift the item offers its file as a URL and its link as text; without keys it
// offers the dock's own formats and leaves the tab.
TEST(DockDragOutTest, ItemsDraggedIntoAnotherProgramArriveWhole)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is needed to move the pointer";
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString file = home.filePath("Notes of May.txt");
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("notes");
    notes.close();
    const QString folder = home.filePath("Papers");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = QStringLiteral("https://example.org/a page?x=1&y=\u00e9");

    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QProcessEnvironment environment = bus.environment(home.path());
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");

    LineProgram dock;
    ASSERT_TRUE(dock.start(DOCK_DRAG_PROBE, {file, folder, link}, environment));
    const QList<int> dockFrame = numbersOf(dock.lineOf("ready "));
    ASSERT_EQ(dockFrame.size(), 4) << dock.errors().toStdString();
    // The target stands beside the dock, or below it, never over it.
    const int right = dockFrame[0] + dockFrame[2];
    const int bottom = dockFrame[1] + dockFrame[3];
    const QRect wanted = right <= 1024 - 200 ? QRect(right + 20, 20, 1024 - right - 40, 700)
                                             : QRect(20, bottom + 20, 980, 768 - bottom - 40);
    ASSERT_GE(wanted.height(), 100) << "the dock leaves no room: " << dockFrame[2] << "x" << dockFrame[3];
    LineProgram target;
    ASSERT_TRUE(target.start(DROP_TARGET_PROBE,
                             {QString::number(wanted.x()), QString::number(wanted.y()), QString::number(wanted.width()),
                              QString::number(wanted.height())},
                             environment));
    const QList<int> targetFrame = numbersOf(target.lineOf("ready "));
    ASSERT_EQ(targetFrame.size(), 4) << target.errors().toStdString();
    const QPoint drop(targetFrame[0] + targetFrame[2] / 2, targetFrame[1] + targetFrame[3] / 2);

    const auto xdotool = [&](const QStringList& arguments) { display.run("xdotool", arguments); };
    const auto moveTo = [&](const QPoint& at) {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    };

    struct Item
    {
        const char* title;
        QString path; // empty for a web link
        QString link;
    };
    const Item items[] = {
        {"Notes", file, file},
        {"Papers", folder, folder},
        {"Site", QString(), link},
    };
    // Last without keys: that drag takes the item out of its tab.
    const char* const keys[] = {"ctrl", "shift", ""};
    for (const Item& item : items) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(item.title) + " with keys '" + key + "'");
            dock.send(QByteArray("where ") + item.title);
            const QList<int> at = numbersOf(dock.lineOf(QByteArray("at ") + item.title));
            ASSERT_EQ(at.size(), 3) << "the item is in its tab";
            // The last drag's end closes the dock at once: its window and views are gone before the
            // target asks for the data.
            if (&item == &items[std::size(items) - 1] && !*key)
                dock.send("close after drag");
            const QPoint start(at[1], at[2]);
            moveTo(start);
            xdotool({"mousedown", "1"});
            if (*key)
                xdotool({"keydown", key});
            // The drag starts once the pointer has gone four points from the press.
            int step = 6;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                step = step == 6 ? 8 : 6;
                moveTo(start + QPoint(step, 0));
                return dock.countFresh("drag started") > 0;
            }, kPatience));
            // Over the target until it has answered two moves: the dock heard the first answer
            // before it sent the second position, so it lets go over a target that takes the drop.
            const int movesBefore = target.countFresh("move ");
            bool aside = false;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                aside = !aside;
                moveTo(drop + QPoint(aside ? 4 : 0, 0));
                return target.countFresh("move ") >= movesBefore + 2;
            }, kPatience));
            xdotool({"mouseup", "1"});
            if (*key)
                xdotool({"keyup", key});

            ASSERT_FALSE(target.lineOf("drop").isEmpty()) << target.errors().toStdString();
            const QList<QByteArray> dragLines = dock.linesUpTo("drag ended");
            ASSERT_FALSE(dragLines.isEmpty()) << dock.errors().toStdString();
            // Only now, the dock's drag over and its event loop gone on, does the target ask.
            target.send("read");
            const QHash<QString, QByteArray> received = formatsOf(target.linesUpTo("done"), "format");
            const QHash<QString, QByteArray> offered = formatsOf(dragLines, "offer");

            ASSERT_FALSE(offered.isEmpty());
            for (auto it = offered.cbegin(); it != offered.cend(); ++it) {
                SCOPED_TRACE(it.key().toStdString());
                EXPECT_FALSE(it.value().isEmpty());
                EXPECT_EQ(received.value(it.key()).toBase64().toStdString(), it.value().toBase64().toStdString())
                    << "every format arrives whole";
            }
            EXPECT_EQ(received.value("application/x-desksuite-KLDockTab"), "Apps");
            EXPECT_FALSE(received.value("application/x-desksuite-KLDockPboardType").isEmpty());
            if (*key) {
                EXPECT_EQ(QString::fromUtf8(received.value("text/plain")), item.link);
                const QByteArray uris = received.value("text/uri-list");
                if (item.path.isEmpty()) {
                    EXPECT_FALSE(offered.contains("text/uri-list"));
                } else {
                    const QUrl url(QString::fromUtf8(uris.split('\r').value(0).trimmed()));
                    EXPECT_EQ(url.toLocalFile(), item.path) << uris.toStdString();
                }
            } else {
                EXPECT_FALSE(offered.contains("text/plain"));
                EXPECT_FALSE(offered.contains("text/uri-list"));
            }

            // Taken out of the tab only by the drag without keys (the last one's dock is closed).
            dock.send(QByteArray("where ") + item.title);
            const QByteArray after = dock.lineOf(QByteArray("at ") + item.title);
            EXPECT_EQ(after.endsWith(" none"), !*key) << after.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(folder));
}
