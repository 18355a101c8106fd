/*
 * Checks that the resources in an image's companion file are read and added to only when that
 * companion is a regular file within a size bound. One test puts other kinds of files in its place
 * and expects both reading and adding to fail with a message; the other adds resources where no
 * companion exists, reads them back, and then lengthens the file past the bound.
 */
#include "AppleDouble.h"
#include "HostileFiles.h"
#include "ImageResources.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

ResourceFork agreement()
{
    ResourceFork fork;
    fork.add(Resource{"TEXT", 5002, {}, 0, "You may copy this disk."});
    return fork;
}

// A companion that is a device, a pipe, a folder or a sparse giant is refused by name, with no
// wait, and adding resources does not write through it.
TEST(ImageResourcesFiles, ACompanionThatIsNotARegularFileOrPastTheBoundIsRefused)
{
    QTemporaryDir folder;
    // The cast comes before the shift, as 4 << 30 overflows an int; the size is 4294967297 bytes,
    // one past 4 GiB.
    for (const HostileFiles::Case& c : HostileFiles::make(folder.path(), "._image.img", (qint64(4) << 30) + 1, false)) {
        SCOPED_TRACE(c.name.toStdString());
        const QString image = QFileInfo(c.path).path() + "/image.img";
        ASSERT_EQ(AppleDouble::companionPath(image), c.path);
        const QFileInfo before(c.path);
        QString error;
        EXPECT_FALSE(ImageResources::companion(image, &error));
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        error.clear();
        EXPECT_FALSE(ImageResources::addToCompanion(image, agreement(), &error));
        EXPECT_FALSE(error.isEmpty());
        const QFileInfo after(c.path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
    }
}

TEST(ImageResourcesFiles, ACompanionIsReadBackAndOnePaddedPastTheBoundIsNot)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("image.img");
    QString error;
    // A companion that does not exist counts as an empty fork; no value at all means that it could
    // not be read.
    std::optional<ResourceFork> none = ImageResources::companion(image, &error);
    ASSERT_TRUE(none) << "no companion: no resources";
    EXPECT_TRUE(none->isEmpty());

    ASSERT_TRUE(ImageResources::addToCompanion(image, agreement(), &error)) << error.toStdString();
    std::optional<ResourceFork> read = ImageResources::companion(image, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_TRUE(read->find("TEXT", 5002));
    EXPECT_EQ(read->find("TEXT", 5002)->data, QByteArray("You may copy this disk."));

    const QString companion = AppleDouble::companionPath(image);
    const int fd = ::open(QFile::encodeName(companion).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // ftruncate() lengthens the file without writing the bytes, so going past the bound is quick.
    ASSERT_EQ(::ftruncate(fd, off_t(ResourceFork::kMaxForkSize + 4096 + 1)), 0);
    ::close(fd);
    error.clear();
    EXPECT_FALSE(ImageResources::companion(image, &error));
    EXPECT_TRUE(error.startsWith(companion + ": ")) << error.toStdString();
}

} // namespace
