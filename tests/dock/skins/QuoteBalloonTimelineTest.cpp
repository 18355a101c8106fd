/*
 * Checks the balloon's timeline by handing it made-up times in milliseconds, so ten seconds pass
 * without waiting. After show(t) the balloon stays Shown until t + 10000, is then Fading for ten
 * steps of 20 ms, and is Hidden from t + 10200 on, where nextChange() has no value.
 */
#include "QuoteBalloonTimeline.h"

#include <gtest/gtest.h>

namespace {

using State = QuoteBalloonTimeline::State;

TEST(QuoteBalloonTimeline, ShowsTenSecondsThenFadesInTenStepsOf20Milliseconds)
{
    QuoteBalloonTimeline balloon;
    EXPECT_EQ(balloon.state(0), State::Hidden);
    EXPECT_FALSE(balloon.nextChange(0));
    balloon.show(1000);
    // The first step falls at the start of the fade, and each takes a tenth of 0.8: 11000 gives
    // 0.72, and 11100, the sixth step, gives 0.8 - 6 * 0.08 = 0.32. The tenth, at 11180, reaches
    // 0.0 but still counts as Fading for its 20 ms.
    const struct Case {
        qint64 at;
        State state;
        double opacity;
    } cases[] = {
        {1000, State::Shown, 0.8},   {10999, State::Shown, 0.8}, {11000, State::Fading, 0.72},
        {11019, State::Fading, 0.72}, {11020, State::Fading, 0.64}, {11100, State::Fading, 0.32},
        {11180, State::Fading, 0.0}, {11199, State::Fading, 0.0}, {11200, State::Hidden, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(balloon.state(c.at), c.state);
        EXPECT_NEAR(balloon.opacity(c.at), c.opacity, 1e-9);
    }
    EXPECT_EQ(balloon.nextChange(1000), 11000);
    EXPECT_EQ(balloon.nextChange(11000), 11020);
    EXPECT_EQ(balloon.nextChange(11190), 11200);
    EXPECT_FALSE(balloon.nextChange(11200));
}

TEST(QuoteBalloonTimeline, ANewQuoteWhileShownRestartsTheTenSeconds)
{
    QuoteBalloonTimeline balloon;
    balloon.show(0);
    balloon.show(6000);
    EXPECT_EQ(balloon.state(12000), State::Shown);
    EXPECT_EQ(balloon.state(16000), State::Fading);
    // Also one that comes while it fades.
    balloon.show(16100);
    EXPECT_NEAR(balloon.opacity(16100), 0.8, 1e-9);
    EXPECT_EQ(balloon.nextChange(16100), 26100);
}

TEST(QuoteBalloonTimeline, HidingAndEarlyFadesAndANewOpacity)
{
    QuoteBalloonTimeline balloon;
    balloon.show(0);
    balloon.hide();
    EXPECT_EQ(balloon.state(1), State::Hidden);
    balloon.setOpacity(2, 0.5); // a hidden balloon stays hidden
    EXPECT_EQ(balloon.state(2), State::Hidden);

    balloon.show(100);
    balloon.setOpacity(200, 0.4);
    balloon.fade(300);
    // The fade starts from the opacity set at 200: 0.4 less a tenth is 0.36.
    EXPECT_NEAR(balloon.opacity(300), 0.36, 1e-9);
    EXPECT_EQ(balloon.state(500), State::Hidden);
    balloon.fade(600); // nothing to fade
    EXPECT_EQ(balloon.state(600), State::Hidden);
}

} // namespace
