#pragma once

#include <QtGlobal>

#include <optional>

// When the quote balloon shows, fades and goes, as a function of a clock in milliseconds, so the
// window follows it from timers and tests follow it from a clock of their own. The balloon shows
// at its opacity for ten seconds, then loses a tenth of that opacity every 20 ms until it goes.
class QuoteBalloonTimeline
{
public:
    static constexpr qint64 kShowMs = 10000;
    static constexpr int kFadeSteps = 10;
    static constexpr qint64 kFadeStepMs = 20;
    static constexpr double kShownOpacity = 0.8;

    enum class State { Hidden, Shown, Fading };

    // Shows a new quote at now; a balloon already up keeps its place and starts its ten seconds again.
    void show(qint64 now, double opacity = kShownOpacity);
    // Fades from now on (the ten seconds are over or cut short); nothing when hidden or fading.
    void fade(qint64 now);
    // Gone at once (the application went inactive, the windows moved).
    void hide();
    // The opacity the window takes while up (the application became active again).
    void setOpacity(qint64 now, double opacity);

    State state(qint64 now) const;
    // 0 when hidden.
    double opacity(qint64 now) const;
    // The next moment the state or opacity changes; nothing when hidden.
    std::optional<qint64> nextChange(qint64 now) const;

private:
    bool m_up = false;
    qint64 m_fadeStart = 0;
    double m_opacity = 0;
};
