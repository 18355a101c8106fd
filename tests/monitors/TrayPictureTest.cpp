#include "TrayPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

MPUInfoCluster loads(const QList<double>& busy)
{
    MPUInfoCluster cluster;
    for (double share : busy)
        cluster.append({{"load.user", share / 2}, {"load.kernel", share / 2}, {"load.nice", 0.0}, {"load.idle", 1 - share}});
    return cluster;
}

// Rows of a column that are lit (opaque and not the dark background).
int litRows(const QImage& image, int x)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && std::max({c.red(), c.green(), c.blue()}) > 100)
            ++lit;
    }
    return lit;
}

// One bar per processor at a tray's size: the height says the load at a glance.
TEST(TrayPicture, LoadBarsStandForEachProcessorsBusyShare)
{
    struct Case {
        const char* what;
        int side;
        QList<double> busy;
        QList<int> columnX;
        QList<int> expectedRows; // of the inner side - 2
    };
    const Case cases[] = {
        {"eight processors at 22", 22, {1, 0, 0.5, 0.25, 1, 1, 0, 0}, {2, 5, 7}, {20, 0, 10}},
        // 14 processors at 16 points: 7 bars, each the mean of two processors.
        {"grouped", 16, {1, 1, 0, 0, 1, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0}, {1, 3, 5, 7}, {14, 0, 7, 7}},
    };
    const QImage tall(128, 1024, QImage::Format_ARGB32_Premultiplied);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = TrayPicture::draw(tall, loads(c.busy), MonitorVariant::Sample::Load, c.side);
        ASSERT_EQ(picture.size(), QSize(c.side, c.side));
        for (int i = 0; i < c.columnX.size(); ++i)
            EXPECT_EQ(litRows(picture, c.columnX[i]), c.expectedRows[i]) << "column at " << c.columnX[i];
    }
}

TEST(TrayPicture, ASquareModuleImageIsScaledAndTheTemperatureIsWritten)
{
    QImage square(128, 128, QImage::Format_ARGB32_Premultiplied);
    square.fill(QColor(10, 200, 30));
    const QImage scaled = TrayPicture::draw(square, loads({0.5}), MonitorVariant::Sample::Load, 24);
    EXPECT_EQ(scaled.pixelColor(12, 12), QColor(10, 200, 30));

    MPUInfoCluster warm = loads({0.1});
    warm[0].insert("temperature", 57);
    MPUInfoCluster hot = warm;
    hot[0].insert("temperature", 95);
    const MPUInfoCluster none = loads({0.1});
    const QImage a = TrayPicture::draw(square, warm, MonitorVariant::Sample::Temperature, 22);
    const QImage b = TrayPicture::draw(square, hot, MonitorVariant::Sample::Temperature, 22);
    const QImage c = TrayPicture::draw(square, none, MonitorVariant::Sample::Temperature, 22);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // Hot reads red, warm does not; white digits stand on it.
    EXPECT_GT(b.pixelColor(2, 11).red(), 150);
    EXPECT_LT(b.pixelColor(2, 11).blue(), 80);
    EXPECT_LT(a.pixelColor(2, 11).red(), b.pixelColor(2, 11).red());
    int white = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            if (qGray(a.pixel(x, y)) > 230 && qAlpha(a.pixel(x, y)) == 255)
                ++white;
    EXPECT_GT(white, 15);
}

} // namespace
