/*
 * Works out the balloon's state and opacity from three stored values and the time passed in, so no
 * answer depends on a timer having run. show() sets when the fade begins, fade() pulls that moment
 * forward, and the queries derive the rest from it.
 */
#include "QuoteBalloonTimeline.h"

void QuoteBalloonTimeline::show(qint64 now, double opacity)
{
    m_up = true;
    m_opacity = opacity;
    m_fadeStart = now + kShowMs;
}

void QuoteBalloonTimeline::fade(qint64 now)
{
    if (state(now) != State::Shown)
        return;
    m_opacity = opacity(now);
    m_fadeStart = now;
}

void QuoteBalloonTimeline::hide()
{
    m_up = false;
}

void QuoteBalloonTimeline::setOpacity(qint64 now, double opacity)
{
    if (state(now) == State::Hidden)
        return;
    m_opacity = opacity;
    if (state(now) == State::Fading)
        m_fadeStart = now; // the fade starts again from the new opacity
}

QuoteBalloonTimeline::State QuoteBalloonTimeline::state(qint64 now) const
{
    if (!m_up || now >= m_fadeStart + kFadeSteps * kFadeStepMs)
        return State::Hidden;
    return now < m_fadeStart ? State::Shown : State::Fading;
}

double QuoteBalloonTimeline::opacity(qint64 now) const
{
    switch (state(now)) {
    case State::Hidden: return 0;
    case State::Shown: return m_opacity;
    case State::Fading: break;
    }
    // Step k has lowered the opacity k times by a tenth of the start value.
    const qint64 steps = (now - m_fadeStart) / kFadeStepMs + 1;
    // For m_opacity 1 and a fade from 10000: at 10000 one step gives 0.9, at 10025 two give 0.8,
    // and from 10180 it is 0 until Hidden at 10200.
    return m_opacity * double(kFadeSteps - steps) / kFadeSteps;
}

std::optional<qint64> QuoteBalloonTimeline::nextChange(qint64 now) const
{
    switch (state(now)) {
    case State::Hidden: return std::nullopt;
    case State::Shown: return m_fadeStart;
    case State::Fading: break;
    }
    const qint64 steps = (now - m_fadeStart) / kFadeStepMs + 1;
    // At 10025 with a fade from 10000, two steps give 10040.
    return m_fadeStart + steps * kFadeStepMs;
}
