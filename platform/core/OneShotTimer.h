#pragma once

#include <QObject>
#include <QTimer>

#include <QList>

class FakeClock;

// A one-shot timer on the main run loop. While a FakeClock is installed, timers started then run
// on that clock instead: tests move time on by hand and nothing waits for real time.
class OneShotTimer : public QObject
{
    Q_OBJECT
public:
    explicit OneShotTimer(QObject* parent = nullptr);
    ~OneShotTimer() override;

    // Starts the timer, or starts it again from now.
    void start(int msec);
    void stop();
    bool isActive() const;
    // The last interval started.
    int interval() const { return m_interval; }

signals:
    void timeout();

private:
    friend class FakeClock;
    void fire();

    QTimer m_timer;
    FakeClock* m_clock = nullptr;
    int m_interval = 0;
};

// Time for the OneShotTimers started while it is installed (one at a time; it installs itself).
class FakeClock
{
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    static FakeClock* installed();

    qint64 now() const { return m_now; }
    // Moves time on, firing every timer that falls due, earliest first, each at its own time.
    void advance(qint64 msec);

private:
    friend class OneShotTimer;
    struct Entry {
        OneShotTimer* timer;
        qint64 due;
    };
    void add(OneShotTimer* timer, qint64 due);
    void remove(OneShotTimer* timer);
    bool isPending(const OneShotTimer* timer) const;

    qint64 m_now = 0;
    QList<Entry> m_pending;
};
