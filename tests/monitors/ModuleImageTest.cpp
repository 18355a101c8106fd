// The modules' images for fixed inputs against images computed here from the drawing rules:
// a 128-column history per band (the previous period to the left of the current one), the
// stacked columns or bars of each frame, and the scale laid over each band.
#include "MPUInfoBayModule.h"
#include "ModuleDrawing.h"
#include "MonitorTestSupport.h"
#include "NetStatModule.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include "Bundle.h"
#include "PluginLoader.h"
#include "Sheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// Returns null when there is no bundle at the path or it has no principal class; the fixtures
// assert on the result. The caller owns the instance.
std::unique_ptr<QObject> makeModule(const QString& bundlePath)
{
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(bundlePath);
    if (!bundle)
        return nullptr;
    const PluginClass* principal = bundle->principalClass();
    return principal ? std::unique_ptr<QObject>(principal->instantiate()) : nullptr;
}

// The frames a band shows after `frames` frames: screen column -> the frame drawn there, or
// nothing for a column of the empty background.
std::array<std::optional<int>, 128> shownFrames(int frames)
{
    std::array<std::optional<int>, 128> hist{}, previous{}, shown{};
    for (int tick = 0; tick < frames; ++tick) {
        const int x = tick % 128;
        hist[x] = tick;
        // The current period takes the right-hand x columns and the previous one the rest. Column
        // x of hist is not among them, so a frame's own values appear one frame later: after 5
        // frames columns 124 to 127 show frames 0 to 3. After 131 frames x is 2, columns 0 to 125
        // show frames 2 to 127 and the last two show 128 and 129.
        for (int j = 0; j < 128; ++j)
            shown[j] = j < 128 - x ? previous[j + x] : hist[j - (128 - x)];
        // After column 127 is filled the period becomes the previous one. This must follow the
        // composition above, which still needs the older period.
        if ((tick + 1) % 128 == 0) {
            previous = hist;
            hist = {};
        }
    }
    return shown;
}

QColor rgbaF(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Source-over of a colour on another, both unpremultiplied.
QColor over(const QColor& top, const QColor& bottom)
{
    const double ta = top.alphaF(), ba = bottom.alphaF();
    // Two layers of alpha 0.8 give 0.8 + 0.8 * 0.2 = 0.96. Dividing by this sum takes the alpha
    // back out of the mixed channels, so at least one of the two colours must not be fully
    // transparent.
    const double a = ta + ba * (1 - ta);
    auto mix = [&](double t, double b) { return (t * ta + b * ba * (1 - ta)) / a; };
    return rgbaF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()), a);
}

// A scale image: at each y the dash line at dashX and the label ending at labelRight.
QImage scaleImage(const QList<std::pair<double, QString>>& lines, int dashes, double dashX, double labelRight,
                  const QColor& color)
{
    QImage gauge(128, 128, QImage::Format_ARGB32_Premultiplied);
    gauge.fill(Qt::transparent);
    QPainter painter(&gauge);
    const QFont font = ModuleDrawing::getFont(QStringLiteral("Helvetica"), 9);
    for (const auto& [y, label] : lines) {
        ModuleDrawing::drawTextAt(painter, 128, dashX, y, QString(dashes, QLatin1Char('-')), font, color);
        // Taking the measured width off the right edge makes labels of different lengths end at
        // the same x.
        ModuleDrawing::drawTextAt(painter, 128, labelRight - ModuleDrawing::textWidth(label, font), y, label, font, color);
    }
    return gauge;
}

class ModuleImageTest : public ::testing::Test
{
protected:
    // Runs before each test's module is made. A derived fixture that overrides SetUp must call
    // this one first.
    void SetUp() override { TestEnvironment::freshHome(); }
};

// ---- Vuzazirizor ------------------------------------------------------------------------------

struct Load
{
    // Shares of one processor's time as fractions of 1; what they leave over is idle.
    double kernel, user, nice;
};

Load loadOf(int processor, int frame)
{
    // The kernel share climbs by 0.01 a frame, 1.28 pixels of the band, and starts again after 40
    // frames. Neighbouring columns thus differ in height, and a history shifted by one column is
    // noticed.
    if (processor == 0)
        return {0.01 * (frame % 40), 0.2, 0.05};
    // The shares add up to 1, so the column is full to the top and no idle colour is left in it.
    return {0.5, 0.25, 0.25};
}

QImage expectedLoadImage(int processors, int frames)
{
    const QColor kernel = rgbaF(1, 0.501961, 0.501961, 0.8), user = rgbaF(0, 1, 1, 0.8);
    const QColor nice = rgbaF(0, 0, 1, 0.8), idle = rgbaF(0, 0, 0.501961, 0.8);
    const int height = 128 * processors;
    // Not premultiplied, so that setPixelColor keeps the computed colours as they are; the
    // conversion comes once all pixels are set.
    QImage image(128, height, QImage::Format_ARGB32);
    const auto shown = shownFrames(frames);
    for (int p = 0; p < processors; ++p) {
        for (int j = 0; j < 128; ++j) {
            std::array<QColor, 128> column;
            column.fill(idle);
            if (shown[j]) {
                const Load l = loadOf(p, *shown[j]);
                // The edges are rounded from the running sums, kernel at the bottom, then user,
                // then nice. Frame 10 of processor 0 has 0.10, 0.20 and 0.05: the edges are 12.8,
                // 38.4 and 44.8, so 13, 38 and 45. Rows 0 to 12 are kernel, 13 to 37 user, 38 to
                // 44 nice and the rest idle.
                const int e1 = int(std::lround(128 * l.kernel)), e2 = int(std::lround(128 * (l.kernel + l.user)));
                const int e3 = int(std::lround(128 * (l.kernel + l.user + l.nice)));
                // The limit keeps y inside the column should rounding or the sum of the shares
                // pass the top.
                for (int y = 0; y < std::min(e3, 128); ++y)
                    column[y] = over(y < e1 ? kernel : y < e2 ? user : nice, idle);
            }
            for (int y = 0; y < 128; ++y)
                image.setPixelColor(j, height - 1 - (128 * p + y), column[y]);
        }
    }
    QList<std::pair<double, QString>> lines;
    // Ten percent is 12.8 of the 128 pixels. Each text is placed 6 below the level it marks: 50
    // goes to 58, for the level at 64.
    for (int i = 1; i <= 9; ++i)
        lines.append({12.8 * i - 6, QString::number(10 * i)});
    const QImage gauge = scaleImage(lines, 40, 16, 14, rgbaF(1, 1, 1, 0.4));
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    for (int p = 0; p < processors; ++p)
        painter.drawImage(QPoint(0, height - 128 * (p + 1)), gauge);
    return result;
}

class Vuzazirizor : public ModuleImageTest
{
protected:
    void SetUp() override
    {
        ModuleImageTest::SetUp();
        m_object = makeModule(QStringLiteral(VUZAZIRIZOR_BUNDLE));
        ASSERT_TRUE(m_object);
        // The cast gives null for an object that is not an MPUInfoBayModule. A fatal failure here
        // keeps the test body from running with a null module.
        m_module = qobject_cast<MPUInfoBayModule*>(m_object.get());
        ASSERT_TRUE(m_module);
    }

    std::unique_ptr<QObject> m_object;
    // The same object as m_object, seen through its interface; m_object owns it.
    MPUInfoBayModule* m_module = nullptr;
};

TEST_F(Vuzazirizor, DrawsOneBandPerProcessorFromItsLoadHistory)
{
    // Without the texts only the columns and the scale are drawn, which is all that
    // expectedLoadImage computes.
    UserDefaults::standard().setInteger(QStringLiteral("Vuzazirizor.IsTextsHidden"), 1);
    MPUInfoCluster cluster(2);
    // drawImage is given no loads, so the module reads them from this very list. The list has to
    // outlive the drawing and be updated in place.
    const QSize size = m_module->initModuleWithMPUinfo(cluster);
    ASSERT_EQ(size, QSize(128, 256));
    EXPECT_TRUE(m_module->isMPUinfoUpdateRequested());
    EXPECT_DOUBLE_EQ(m_module->animationTimeInterval(), 5.0);

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // 5 frames; then past one period, so the previous period stays to the left of the new one.
    for (int frames : {5, 131}) {
        SCOPED_TRACE(frames);
        // The numbers are totals, and the module keeps its history between the rounds: the first
        // draws frames 0 to 4, the second goes on with 5 to 130.
        for (int frame = frames == 5 ? 0 : 5; frame < frames; ++frame) {
            for (int p = 0; p < 2; ++p) {
                const Load l = loadOf(p, frame);
                cluster[p] = {{"load.kernel", l.kernel}, {"load.user", l.user}, {"load.nice", l.nice},
                              {"load.idle", 1 - l.kernel - l.user - l.nice}};
            }
            m_module->drawImage(image);
        }
        QPoint where;
        // A difference of 3 in a channel is allowed for rounding, since the blending here is done
        // in floating point.
        EXPECT_LE(MonitorTest::maxChannelDifference(image, expectedLoadImage(2, frames), &where), 3)
            << "at " << where.x() << "," << where.y();
    }
}

TEST_F(Vuzazirizor, AbsentLoadKeysDrawAnEmptyGraph)
{
    UserDefaults::standard().setInteger(QStringLiteral("Vuzazirizor.IsTextsHidden"), 1);
    // What Heatbay hands over: temperatures only.
    MPUInfoCluster cluster{{{"temperature", 50}}};
    QImage image(m_module->initModuleWithMPUinfo(cluster), QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < 3; ++frame)
        m_module->drawImage(image);
    // An expected image of zero frames fits three drawn ones: absent shares count as 0, so a drawn
    // column is all idle colour, just like one that has no frame yet.
    EXPECT_LE(MonitorTest::maxChannelDifference(image, expectedLoadImage(1, 0)), 3);

    // With texts the percentages are drawn over it (0 %), without damaging the sizes.
    UserDefaults::standard().setInteger(QStringLiteral("Vuzazirizor.IsTextsHidden"), 0);
    m_module->initModuleWithMPUinfo(cluster);
    m_module->drawImage(image);
    // Here a large difference is wanted: it shows that the texts were drawn over the same empty
    // graph.
    EXPECT_GT(MonitorTest::maxChannelDifference(image, expectedLoadImage(1, 0)), 50);
}

TEST_F(Vuzazirizor, SettingsSheetClampsThePeriodAndSavesOrRestores)
{
    MPUInfoCluster cluster(1);
    m_module->initModuleWithMPUinfo(cluster);
    auto* sheet = qobject_cast<QDialog*>(m_module->configureSheet());
    ASSERT_TRUE(sheet);
    auto* period = sheet->findChild<QLineEdit*>(QStringLiteral("updateFrequency"));
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(period && buttons);
    EXPECT_EQ(period->text(), QStringLiteral("5"));

    QWidget window;
    int returnCode = -1;
    // The order matters, as each case starts from the period the one before it left. Typed periods
    // are held between 0.1 and 60 seconds, and Cancel returns 0 and keeps the 2.5 saved just
    // before it.
    struct Case
    {
        const char* typed;
        QDialogButtonBox::StandardButton button;
        double used;
        int code;
    } cases[] = {{"0.05", QDialogButtonBox::Ok, 0.1, 1},
                 {"9000", QDialogButtonBox::Ok, 60, 1},
                 {"2.5", QDialogButtonBox::Ok, 2.5, 1},
                 {"7", QDialogButtonBox::Cancel, 2.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // beginSheet returns while the sheet is still open, so the test can type and click; the
        // callback delivers the code when a button closes it.
        Sheet::beginSheet(sheet, &window, [&](int code) { returnCode = code; });
        period->setText(QString::fromLatin1(c.typed));
        buttons->button(c.button)->click();
        EXPECT_EQ(returnCode, c.code);
        EXPECT_NEAR(m_module->animationTimeInterval(), c.used, 1e-6);
        EXPECT_NEAR(UserDefaults::standard().doubleForKey(QStringLiteral("Vuzazirizor.UpdateFrequency")), c.used, 1e-6);
    }
    // The kernel colour of expectedLoadImage, but with alpha 1: the 0.8 used in drawing is not
    // part of the saved colour.
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("Vuzazirizor.KernelColor")),
              QStringLiteral("[1.000000] [0.501961] [0.501961] [1.000000]"));
}

// ---- Wirewatch --------------------------------------------------------------------------------

int barOf(double bytes)
{
    // Each factor of ten adds 8 points. The 0.1 keeps the logarithm defined at zero bytes, where
    // it gives -8, and the clamp makes that 0. For 100 bytes it is 8 * log10(10.1), about 8.03, so
    // 8. Clamping before rounding also keeps huge counts within what int can hold.
    return int(std::lround(std::clamp(8 * std::log10(bytes / 10 + 0.1), 0.0, 64.0)));
}

QImage expectedNetImage(int frames, const std::function<std::pair<double, double>(int)>& bytesOf)
{
    const QColor inMask = rgbaF(0.75, 0.75, 0.9, 0.8), outMask = rgbaF(0.9, 0.75, 0.75, 0.8);
    QImage image(128, 128, QImage::Format_ARGB32);
    const auto shown = shownFrames(frames);
    for (int j = 0; j < 128; ++j) {
        for (int y = 0; y < 128; ++y) {
            // Received bytes fill the lower half from its bottom up, sent bytes the upper half
            // from the middle up.
            const bool upper = y >= 64;
            const int k = (y % 64) / 8;
            // The hue changes every 8 points, which is once a decade. The lower half goes down
            // from 225 to 146.25. The upper goes up from 315 and passes 360 at k = 4, so fmod
            // brings it back to 0, since fromHsvF takes hues from 0 to 1 only.
            const double hue = upper ? std::fmod(315 + 11.25 * k, 360.0) : 225 - 11.25 * k;
            QColor color = upper ? outMask : inMask;
            if (shown[j]) {
                const auto [in, out] = bytesOf(*shown[j]);
                if ((y % 64) < barOf(upper ? out : in))
                    color = QColor::fromHsvF(float(hue / 360), 1, 1, 0.8f);
            }
            image.setPixelColor(j, 127 - y, color);
        }
    }
    QList<std::pair<double, QString>> lines;
    const char* labels[7] = {"100 B   ", "1 KB", "10 KB", "100 KB", "1 MB", "10 MB", "100 MB"};
    for (int q = 1; q <= 7; ++q) {
        // Line q marks the height barOf gives for its amount: 100 bytes are 8 points, 1000 are 16.
        // The text sits 6 lower, and the upper half repeats it 64 points higher.
        lines.append({8.0 * q - 6, QString::fromLatin1(labels[q - 1])});
        lines.append({8.0 * q + 58, QString::fromLatin1(labels[q - 1])});
    }
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.drawImage(0, 0, scaleImage(lines, 36, 32, 32, rgbaF(0.6, 0.6, 0.6, 0.85)));
    return result;
}

class Wirewatch : public ModuleImageTest
{
protected:
    void SetUp() override
    {
        ModuleImageTest::SetUp();
        m_object = makeModule(QStringLiteral(WIREWATCH_BUNDLE));
        ASSERT_TRUE(m_object);
        m_module = qobject_cast<NetStatModule*>(m_object.get());
        ASSERT_TRUE(m_module);
    }

    std::unique_ptr<QObject> m_object;
    // Points into m_object, which owns the module and must live as long as this is used.
    NetStatModule* m_module = nullptr;
};

// Holds barOf itself to fixed numbers, because the expected images below are only as good as this
// helper.
TEST_F(Wirewatch, BarHeightIsEightPointsADecadeWithinTheHalf)
{
    EXPECT_EQ(barOf(0), 0);
    EXPECT_EQ(barOf(100), 8);
    EXPECT_EQ(barOf(1000), 16);
    EXPECT_GT(8 * std::log10(1000 / 10.0 + 0.1), 16.0); // just over the 1 KB line
    EXPECT_EQ(barOf(1e8), 56);
    EXPECT_EQ(barOf(1e9), 64);
    EXPECT_EQ(barOf(9.2e18), 64); // a 64-bit count far above the ceiling
}

TEST_F(Wirewatch, DrawsInAndOutHistoriesOnTheLogarithmicScale)
{
    UserDefaults::standard().setInteger(QStringLiteral("Wirewatch.IsTextsHidden"), 1);
    QVariantMap netStat;
    const QSize size = m_module->initModuleWithNetStat(netStat);
    ASSERT_EQ(size, QSize(128, 128));
    EXPECT_EQ(m_module->animationTimeInterval(), 1);

    // Sent bytes run three places ahead of the received ones in the list, so the two halves differ
    // in every frame: frame 0 has 0 in and 5e5 out. Seven does not divide 128, so a column taken
    // from the wrong period would show another amount.
    auto bytesOf = [](int frame) -> std::pair<double, double> {
        static const double amounts[] = {0, 1000, 100, 5e5, 1e9, 37, 2e7};
        return {amounts[frame % 7], amounts[(frame + 3) % 7]};
    };
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int frames : {0, 6, 130}) {
        SCOPED_TRACE(frames);
        // Keeps the count from one round to the next, as the module keeps its history: the second
        // round draws frames 0 to 5, the third 6 to 129.
        static int drawn = 0;
        for (; drawn < frames; ++drawn) {
            const auto [in, out] = bytesOf(drawn);
            netStat.insert("in_bytes", qint64(in));
            netStat.insert("out_bytes", qint64(out));
            m_module->drawImage(image);
        }
        // Nothing has been drawn yet and the image is still transparent, so there is nothing to
        // compare.
        if (frames == 0)
            continue;
        QPoint where;
        EXPECT_LE(MonitorTest::maxChannelDifference(image, expectedNetImage(frames, bytesOf), &where), 3)
            << "at " << where.x() << "," << where.y();
    }
}

TEST_F(Wirewatch, PeriodIsWholeSecondsSavedAsTyped)
{
    QVariantMap netStat;
    m_module->initModuleWithNetStat(netStat);
    auto* sheet = qobject_cast<QDialog*>(m_module->configureSheet());
    ASSERT_TRUE(sheet);
    auto* period = sheet->findChild<QLineEdit*>(QStringLiteral("updateFrequency"));
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(period && buttons);
    QWidget window;
    struct Case
    {
        const char* typed;
        // The interval in force is the saved period cut down to whole seconds, so 2.7 runs as 2.
        int used;
        // The saved value keeps its fraction but is held between 1 and 60. The last text is no
        // number and ends at 60, the value the case before it had left.
        float saved;
    } cases[] = {{"2.7", 2, 2.7f}, {"0.5", 1, 1.0f}, {"500", 60, 60.0f}, {"soon", 60, 60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int returnCode = -1;
        Sheet::beginSheet(sheet, &window, [&](int code) { returnCode = code; });
        period->setText(QString::fromLatin1(c.typed));
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(returnCode, 1);
        EXPECT_EQ(m_module->animationTimeInterval(), c.used);
        EXPECT_FLOAT_EQ(UserDefaults::standard().floatForKey(QStringLiteral("Wirewatch.UpdateFrequency")), c.saved);
    }
}

TEST_F(Wirewatch, TestHostWritesTheImageOfLiveStatistics)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("wirewatch.png"));
    QProcess host;
    host.start(QStringLiteral(WIREWATCH_HOST), {QStringLiteral(WIREWATCH_BUNDLE), output, QStringLiteral("1")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(128, 128));

    // A plain folder is not a bundle, so the host has to end with 1. The QProcess can be started
    // again because its first run has finished.
    host.start(QStringLiteral(WIREWATCH_HOST), {dir.path(), output});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 1);
}

} // namespace
