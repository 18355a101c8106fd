/*
 * Checks a colour well by clicking it, with a fake chooser in place of a dialog, and by reading
 * back the pixels it paints. A click hands the current colour to the chooser; an answer is stored,
 * painted and signalled, while no answer changes nothing.
 */
#include "ColorWell.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Keeps the colour it was offered and returns the prepared answer; an empty answer, the default,
// means the choice was cancelled.
class FakeChooser : public ColorChooser {
public:
    std::optional<QColor> answer;
    QColor offered;
    std::optional<QColor> choose(QWidget*, const QColor& initial) override
    {
        offered = initial;
        return answer;
    }
};

class ColorWellTest : public ::testing::Test {
protected:
    ColorWellTest()
    {
        well.resize(44, 24);
        well.setChooser(&chooser);
        well.show();
    }

    QColor centre() { return well.grab().toImage().pixelColor(well.width() / 2, well.height() / 2); }

    // Declared before the well, which is given its address, so it is destroyed after the well.
    FakeChooser chooser;
    ColorWell well;
};

TEST_F(ColorWellTest, AClickOffersTheColourAndShowsTheChoice)
{
    well.setColor(Qt::blue);
    QSignalSpy changes(&well, &ColorWell::changed);
    chooser.answer = QColor(Qt::red);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(chooser.offered, QColor(Qt::blue));
    EXPECT_EQ(well.color(), QColor(Qt::red));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(centre(), QColor(Qt::red));
}

TEST_F(ColorWellTest, ACancelledChoiceKeepsTheColourQuietly)
{
    well.setColor(Qt::green);
    QSignalSpy changes(&well, &ColorWell::changed);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(well.color(), QColor(Qt::green));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ColorWellTest, SettingAColourByProgramEmitsNothing)
{
    QSignalSpy changes(&well, &ColorWell::changed);
    well.setColor(QColor(10, 20, 30));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(centre(), QColor(10, 20, 30));
}

TEST_F(ColorWellTest, ATranslucentColourShowsTheCheckerboardThrough)
{
    well.setColor(QColor(0, 0, 0, 128));
    const QImage image = well.grab().toImage();
    const int y = well.height() / 2;
    QSet<QRgb> seen;
    // Skips 6 pixels at either side to keep the frame out of the sample; two different colours in
    // one row show the pattern.
    for (int x = 6; x < well.width() - 6; ++x)
        seen.insert(image.pixel(x, y));
    EXPECT_GE(seen.size(), 2);
}

} // namespace
