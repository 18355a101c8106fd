#pragma once

#include "Dockling.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class UserDefaults;

// Draws internet time, the day in 1000 beats, on its tile every second. Its menu chooses where the
// day starts: "SwatchTime" at midnight UTC+1, "Beatclock" at midnight UTC. The choice lives in the
// bundle's domain as the strings "YES" and "NO".
class Beatclock : public Dockling
{
    Q_OBJECT
public:
    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<qint64()>;

    Beatclock();
    ~Beatclock() override;

    // Draws the time at once and then every second.
    void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window) override;
    std::shared_ptr<QMenu> menu() override;
    // Always: the marks follow the settings.
    bool isMenuChanged() const override { return true; }

    // The clock to read; set before initWithBundle (tests use a fixed one).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The text to draw: "@" and the beats, with " ." added at every other call so the tile blinks.
    QString currentInternetTime();
    void updateDisplayWithString(const QString& text);
    void setDefaultPrefs();
    void itemSelected(QAction* sender);
    void timerFire();

    // The beats (0 to 999) at that time, the day starting at midnight UTC or UTC+1.
    static int beatsAt(qint64 secondsSince1970, bool fromUtcMidnight);

    QImage displayImage() const { return m_displayImage; }
    bool hasMenuChanged() const { return m_hasMenuChanged; }

private:
    bool beatclockChosen();

    Clock m_clock;
    std::unique_ptr<UserDefaults> m_domain;
    QImage m_displayImage;
    QImage m_backgroundImage;
    QLabel* m_imageView = nullptr; // the window's content view
    QTimer m_timer;
    int m_blink = 0;
    bool m_hasMenuChanged = false;
};
