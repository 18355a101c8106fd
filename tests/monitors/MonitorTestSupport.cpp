/*
 * Puts test fixtures on disk and compares rendered images for the monitor tests. The file helpers
 * report failures through gtest's fatal assertions, which end only the helper: the calling test
 * runs on unless it checks for the failure itself.
 */
#include "MonitorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace MonitorTest {

void writeFile(const QString& root, const QString& relativePath, const QByteArray& contents)
{
    const QString path = root + QLatin1Char('/') + relativePath;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
}

int maxChannelDifference(const QImage& actual, const QImage& expected, QPoint* where)
{
    if (actual.size() != expected.size())
        return -1;
    // Both images are brought to one 32-bit format so that each scan line can be read as QRgb
    // values, whatever format they came in.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* re = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(ra[x]) - qRed(re[x])), std::abs(qGreen(ra[x]) - qGreen(re[x])),
                                    std::abs(qBlue(ra[x]) - qBlue(re[x])), std::abs(qAlpha(ra[x]) - qAlpha(re[x]))});
            // Strictly greater keeps the first pixel in row order among equals; identical images
            // return 0 and leave where untouched.
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

void linkBundle(const QString& bundle, const QString& folder, const QString& name)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(bundle, folder + QLatin1Char('/') + name)) << qPrintable(bundle);
}

} // namespace MonitorTest
