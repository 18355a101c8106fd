#include "ImageDecoder.h"

#include "HostileFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A picture that is a pipe named *.png, a device or a sparse giant is refused at once, naming it.
TEST(ImageDecoderFiles, ReadsAPictureAndRefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.path() + "/real.png"));
    const DecodedImage real = ImageDecoder::decode(dir.path() + "/real.png", QSize(100, 100));
    EXPECT_EQ(real.image.size(), QSize(40, 30)) << real.error.toStdString();

    for (const HostileFiles::Case& c : HostileFiles::make(dir.path(), "photo.png", qint64(8) << 30)) {
        SCOPED_TRACE(c.name.toStdString());
        const DecodedImage decoded = ImageDecoder::decode(c.path, QSize(100, 100));
        EXPECT_TRUE(decoded.image.isNull());
        EXPECT_TRUE(decoded.error.startsWith(c.path + ": ")) << decoded.error.toStdString();
    }
}
