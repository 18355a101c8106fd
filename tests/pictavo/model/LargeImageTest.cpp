#include "PictavoController.h"
#include "SlideshowFixture.h"
#include "UserDefaults.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

// A field of /proc/self/status in kilobytes; -1 when unknown.
qint64 statusKilobytes(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

TEST(LargeImage, AFiftyMegapixelPhotoIsShownAtScreenSizeWithBoundedMemory)
{
    SlideshowFolder folder;
    {
        QImage photo(8000, 6250, QImage::Format_RGB32); // 50 megapixels, 200 MB in memory
        photo.fill(QColor(30, 60, 90));
        QPainter painter(&photo);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(i * 200, (i * 137) % 6000, 180, 250, QColor::fromHsv(i * 9, 180, 220));
        painter.end();
        ASSERT_TRUE(photo.save(folder.file("big.jpg"), "JPG", 85));
    }
    malloc_trim(0);
    // Peak resident size counts from here on.
    QFile clearRefs("/proc/self/clear_refs");
    const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    clearRefs.close();
    const qint64 before = statusKilobytes("VmRSS:");

    UserDefaults defaults("org.desksuite.PictavoTest");
    FakeSlideshowTimer timer;
    PictavoController controller(defaults, timer);
    controller.setDisplaySize(QSize(1280, 800));
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    ASSERT_EQ(controller.shownKind(), FileKind::Image) << controller.note().toStdString();
    EXPECT_EQ(controller.shownImage().size(), QSize(1024, 800));

    const qint64 peak = statusKilobytes("VmHWM:");
    if (!peakReset || before < 0 || peak < 0)
        GTEST_SKIP() << "the peak resident size cannot be measured here";
    const qint64 growthMB = (peak - before) / 1024;
    std::printf("50-megapixel JPEG shown at 1280x800: peak RSS %lld MB, %lld MB above the start (full decode: 200 MB)\n",
                static_cast<long long>(peak / 1024), static_cast<long long>(growthMB));
    RecordProperty("peak_rss_growth_mb", int(growthMB));
    EXPECT_LT(growthMB, 100);
}

} // namespace
