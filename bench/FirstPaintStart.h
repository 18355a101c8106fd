#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One start of a program to the first paint of its first window, timed from outside: the probe
// library is preloaded into it, notes the paint in the file `out` and ends the process.
struct FirstPaintStart
{
    double milliseconds = 0; // to the first paint event of the window: its first frame begins
    std::optional<double> drawnMilliseconds; // to that frame drawn and handed to the display
    QSize size; // of the window painted
};

// Offscreen unless QT_QPA_PLATFORM is set; HOME is `home` and the XDG folders follow it. `extra`
// adds to the environment (e.g. LD_LIBRARY_PATH). Nothing when the program painted no window.
std::optional<FirstPaintStart> timeFirstPaint(const QString& program, const QStringList& arguments, const QString& home,
                                              const QString& probe, const QString& out,
                                              const QProcessEnvironment& extra = {});

class SessionBusDaemon;

// Without a session bus every start would try to launch one of its own: with none given, the
// bench's starts run on `bus`, started here. A bus that cannot start is said on stderr.
void provideSessionBus(SessionBusDaemon& bus, const char* bench);

double median(std::vector<double> values);
// The three load averages, as /proc/loadavg gives them.
QString loadAverage();
