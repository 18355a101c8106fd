// Diskwright's steps on the real diskimage tool and system tools, in a temporary HOME.
#include "EngineFixture.h"
#include "ProcessStepRunner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

// One controller runs the five formats in a row, so each pass also needs the one before it to have
// left the controller idle. After creation the test writes a file into the mounted volume,
// finishes, and then looks at the real results on disk.
TEST(EngineEndToEnd, EveryFormatIsCreatedFilledAndFinished)
{
    // Only hformat is looked up; hmount, hls and humount, used at the end, belong to the same
    // package.
    if (QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty())
        GTEST_SKIP() << "hfsutils is needed";
    QTemporaryDir home;
    useAsDiskwrightHome(home.path());

    ProcessStepRunner runner;
    DiskwrightController controller(runner);
    DiskwrightController::Tools tools;
    tools.diskimage = QStringLiteral(DISKIMAGE_TOOL);
    controller.setTools(tools);
    controller.setDelays(0, 0);
    controller.setTemporaryBase(home.path() + QStringLiteral("/tmp"));
    QStringList alerts;
    QObject::connect(&controller, &DiskwrightController::alertRequested,
                     [&](DiskwrightController::AlertKind, const QString& title, const QString& message, DiskwrightController::AlertWindow) {
                         alerts.append(title + QLatin1Char('/') + message);
                     });
    ASSERT_TRUE(controller.start());

    struct Case { const char* format; const char* result; };
    const Case cases[] = {{".img", "Disk1.img"}, {".img-RW", "Disk2.img"}, {".dmg-RW", "Disk3.dmg"}, {".dmg", "Disk4.dmg"}, {".dmg.gz", "Disk5.dmg.gz"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The counter goes up before use, so the first pass is Disk1, and the names match the
        // result column only in this order. Distinct names keep the two .img results apart.
        const QString name = QStringLiteral("Disk%1").arg(++n);
        controller.editImageField(name);
        controller.editVolField(QStringLiteral("Volume %1").arg(n));
        controller.editSizeField(QStringLiteral("5"));
        controller.formatAction(QString::fromLatin1(c.format));
        controller.createAndMount();
        ASSERT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(controller.edited());
        const QString mountPoint = controller.getDiskName();
        ASSERT_EQ(mountPoint, home.path() + QStringLiteral("/Volumes/Volume %1").arg(n));
        QFile file(mountPoint + QStringLiteral("/hello.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        // Closing flushes Qt's buffer to the volume, and an open handle could keep it from
        // unmounting.
        file.close();
        const QString temp = controller.tempname();

        controller.unmountAndCompress();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(controller.edited());
        const QString result = home.path() + QStringLiteral("/Documents/") + QString::fromLatin1(c.result);
        EXPECT_TRUE(QFileInfo::exists(result));
        EXPECT_FALSE(QFileInfo::exists(temp));
        EXPECT_FALSE(QFileInfo::exists(mountPoint));
        EXPECT_TRUE(controller.report().startsWith(QStringLiteral("Size: ")));
        // The plain .dmg must be absent only for the gzipped format, here Disk5.dmg; with .dmg
        // that file is the wanted result.
        EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/Documents/") + name + QStringLiteral(".dmg")) && QString::fromLatin1(c.format) == QLatin1String(".dmg.gz"));
    }
    // The raw read/write image is an HFS volume holding the file.
    QProcess hls;
    // hmount remembers the volume for later hfsutils commands, so hls and humount need no path.
    // With -1, hls prints one name per line, so the comparison fails if anything besides hello.txt
    // is listed.
    hls.start(QStringLiteral("hmount"), {home.path() + QStringLiteral("/Documents/Disk2.img")});
    hls.waitForFinished();
    hls.start(QStringLiteral("hls"), {QStringLiteral("-1")});
    hls.waitForFinished();
    EXPECT_EQ(hls.readAllStandardOutput().trimmed(), QByteArray("hello.txt"));
    hls.start(QStringLiteral("humount"), QStringList());
    hls.waitForFinished();
}
