#include "IconPicker.h"
#include "PictureFile.h"

#include "HostileFiles.h"
#include "PipeWatch.h"
#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

// A picture a program does not own is read through the bounded reader and decoded from its bytes:
// a real one shows; a file that is no picture, a pipe, a device, a folder or a giant (or a link to
// one) gives none, with a message naming it, and nothing waits on the pipe. The icon picker's
// reader refuses the same.
TEST(PictureFile, ReadsAPictureAndRefusesWhatIsNoneOrNoRegularFile)
{
    const QString home = TestEnvironment::freshHome();
    QImage red(12, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home + "/red.png"));
    QString error;
    const QImage read = PictureFile::read(home + "/red.png", &error);
    EXPECT_EQ(read.size(), QSize(12, 8)) << error.toStdString();
    EXPECT_EQ(read.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(IconPicker::readPicture(home + "/red.png").size(), QSize(12, 8));

    QFile text(home + "/text.png");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    for (const QString& none : {home + "/text.png", home + "/missing.png"}) {
        error.clear();
        EXPECT_TRUE(PictureFile::read(none, &error).isNull()) << none.toStdString();
        EXPECT_TRUE(error.startsWith(none + ": ")) << error.toStdString();
    }

    const QList<HostileFiles::Case> cases = HostileFiles::make(home + "/hostile", "picture.png", PictureFile::kMaxBytes + 1);
    const QStringList pipes = HostileFiles::pipesOf(cases);
    ASSERT_EQ(pipes.size(), 1);
    PipeWatch watch(pipes);
    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        error.clear();
        EXPECT_TRUE(PictureFile::read(c.path, &error).isNull());
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        EXPECT_TRUE(IconPicker::readPicture(c.path).isNull());
    }
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}
