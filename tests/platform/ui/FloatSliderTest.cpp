/*
 * Drives a horizontal FloatSlider by program calls, key presses and a simulated drag, and checks
 * the value it holds against the edits it announces to a signal spy.
 */
#include "FloatSlider.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FloatSliderTest : public ::testing::Test {
protected:
    FloatSliderTest() : slider(Qt::Horizontal), edits(&slider, &FloatSlider::floatValueEdited)
    {
        slider.setFloatRange(0, 100);
        slider.show();
    }

    float lastEdit() const { return edits.last().at(0).toFloat(); }

    FloatSlider slider;
    QSignalSpy edits;
};

TEST_F(FloatSliderTest, AValueSetByProgramIsKeptExactlyAndQuietly)
{
    // Integer positions count tenths: the range end 100 becomes 1000, and 73.6 sits at 736.
    EXPECT_EQ(slider.maximum(), 1000);
    slider.setFloatValue(73.6f);
    EXPECT_EQ(slider.floatValue(), 73.6f);
    EXPECT_EQ(slider.value(), 736);
    // 12.345 lies between two tenths, so the integer position alone could not give it back.
    slider.setFloatValue(12.345f);
    EXPECT_EQ(slider.floatValue(), 12.345f);
    EXPECT_EQ(edits.count(), 0);
}

TEST_F(FloatSliderTest, AKeyStepIsAnEditAtOnce)
{
    slider.setFloatValue(73.6f);
    QTest::keyClick(&slider, Qt::Key_Right);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_FLOAT_EQ(lastEdit(), 74.6f);
    EXPECT_FLOAT_EQ(slider.floatValue(), 74.6f);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_FLOAT_EQ(lastEdit(), 100.0f);
}

TEST_F(FloatSliderTest, ADragIsOneEditOnRelease)
{
    slider.setSliderDown(true);
    slider.setValue(250);
    slider.setValue(305);
    EXPECT_EQ(edits.count(), 0);
    slider.setSliderDown(false);
    // The last position, 305, is announced as 30.5; the passing 250 never is.
    ASSERT_EQ(edits.count(), 1);
    EXPECT_FLOAT_EQ(lastEdit(), 30.5f);
}

} // namespace
