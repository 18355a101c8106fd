#include "SoundService.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Started
{
    QString program;
    QStringList arguments;
};

class DesktopSoundServiceTest : public ::testing::Test
{
protected:
    DesktopSoundService service(const QString& canberra, const QString& paplay)
    {
        return DesktopSoundService(canberra, paplay, [this](const QString& program, const QStringList& arguments) {
            started.append({program, arguments});
            if (!arguments.isEmpty())
                contents << TestEnvironment::readFile(arguments.last());
            return true;
        });
    }

    QList<Started> started;
    QList<QByteArray> contents;
};

TEST_F(DesktopSoundServiceTest, SystemSoundsPlayTheirThemeNamesThroughCanberra)
{
    DesktopSoundService sounds = service("/usr/bin/canberra-gtk-play", "/usr/bin/paplay");
    sounds.playNamed("Submarine");
    sounds.beep();
    sounds.playNamed("dialog-information");
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0].program, "/usr/bin/canberra-gtk-play");
    EXPECT_EQ(started[0].arguments, QStringList({"--id", "complete"}));
    EXPECT_EQ(started[1].arguments, QStringList({"--id", "bell"}));
    EXPECT_EQ(started[2].arguments, QStringList({"--id", "dialog-information"}));
}

TEST_F(DesktopSoundServiceTest, FilesPlayThroughWhicheverPlayerIsInstalled)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/click.aiff";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("FORM");
    file.close();

    service("/c/canberra-gtk-play", "/p/paplay").playFile(path);
    service("", "/p/paplay").playFile(path);
    service("", "").playFile(path);
    service("", "/p/paplay").playNamed("Submarine"); // theme sounds need canberra
    service("/c/canberra-gtk-play", "").playFile(home + "/missing.aiff");
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].program, "/c/canberra-gtk-play");
    EXPECT_EQ(started[0].arguments, QStringList({"--file", path}));
    EXPECT_EQ(started[1].program, "/p/paplay");
    EXPECT_EQ(started[1].arguments, QStringList({path}));
}

TEST_F(DesktopSoundServiceTest, ADocumentSoundIsPlayedFromAFileHoldingItsBytes)
{
    DesktopSoundService sounds = service("", "/p/paplay");
    sounds.play(ArchivedSound("Pling.aiff", QByteArray("FORM\0\0\0\x04" "AIFF", 12)));
    sounds.play(ArchivedSound());
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].arguments.last().endsWith(".aiff"));
    EXPECT_EQ(contents.value(0), QByteArray("FORM\0\0\0\x04" "AIFF", 12));
}

TEST(SoundRecorderTest, RecordsWhatWouldHaveBeenPlayedWhileInstalled)
{
    {
        SoundRecorder sounds;
        SoundService::shared().playNamed("Submarine");
        SoundService::shared().beep();
        SoundService::shared().play(ArchivedSound("Default.aiff", "x"));
        EXPECT_EQ(sounds.recorder->played, QStringList({"named:Submarine", "beep", "sound:Default.aiff"}));
    }
    EXPECT_EQ(dynamic_cast<RecordingSoundService*>(&SoundService::shared()), nullptr);
}

} // namespace
