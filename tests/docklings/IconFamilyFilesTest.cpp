#include "HostileFiles.h"
#include "IconRegistry.h"
#include "TestBundles.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// An icon file that is a device, a pipe, a folder or a sparse giant gives no icon and no wait.
TEST(IconFamilyFiles, FilesThatAreNotRegularOrPastTheBoundGiveNoIcon)
{
    const QString folder = TestBundles::newFolder();
    for (const HostileFiles::Case& c : HostileFiles::make(folder, "logo.icns")) {
        SCOPED_TRACE(c.name.toStdString());
        carbon::Status status = carbon::kNoErr;
        EXPECT_EQ(carbon::IconFamily::read(c.path, &status), nullptr);
        EXPECT_NE(status, carbon::kNoErr);
        EXPECT_EQ(carbon::IconRegistry::registerFile(carbon::fourCC("HOST"), carbon::fourCC("logo"), c.path),
                  status);
        EXPECT_EQ(carbon::IconRegistry::find(carbon::fourCC("HOST"), carbon::fourCC("logo")), nullptr);
    }
}

// A picture the decoders read happily whatever follows it (a PNG) is refused once its file is past
// the bound: the bound is on the file, not on what a decoder happens to look at.
TEST(IconFamilyFiles, APicturePaddedPastTheBoundIsRefusedAndOneWithinItIsRead)
{
    const QString folder = TestBundles::newFolder();
    const struct {
        const char* what;
        qint64 size;
        bool read;
    } cases[] = {
        {"as shipped", 0, true},
        {"padded to the bound", qint64(32) << 20, true},
        {"one byte past the bound", (qint64(32) << 20) + 1, false},
        {"a sparse giant", qint64(4) << 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/" + c.what + ".icns";
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG"));
        if (c.size > 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, off_t(c.size)), 0);
            ::close(fd);
        }
        carbon::Status status = carbon::kNoErr;
        const carbon::IconRef icon = carbon::IconFamily::read(path, &status);
        EXPECT_EQ(icon != nullptr, c.read);
        EXPECT_EQ(status, c.read ? carbon::kNoErr : carbon::kInvalidIconErr);
        if (icon) {
            EXPECT_EQ(icon->imageFor(48).pixelColor(10, 10), QColor(Qt::red));
        }
    }
}

} // namespace
