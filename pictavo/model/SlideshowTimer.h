#pragma once

#include <QTimer>

#include <functional>

// The repeating advance timer. The show runs on QtSlideshowTimer; tests drive a fake clock.
class SlideshowTimer
{
public:
    virtual ~SlideshowTimer() = default;
    // Replaces any running period.
    virtual void startRepeating(double seconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class QtSlideshowTimer final : public SlideshowTimer
{
public:
    QtSlideshowTimer();
    void startRepeating(double seconds, std::function<void()> fire) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
