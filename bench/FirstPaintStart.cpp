/*
 * Starts a program with a probe library preloaded and works out, from the file the probe leaves,
 * how long the first window took. The parent notes the time just before the start and the child's
 * file holds later times on the same clock, so a plain difference gives the delay. The other
 * functions prepare for or sum up such starts: a session bus put into this process's environment,
 * which later children inherit, the median of several results and the machine's load.
 */
#include "FirstPaintStart.h"

#include "SessionBusDaemon.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The monotonic clock is shared by all processes and is not moved by changes to the date, so times
// taken in parent and child can be subtracted.
qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

std::optional<FirstPaintStart> timeFirstPaint(const QString& program, const QStringList& arguments, const QString& home,
                                              const QString& probe, const QString& out, const QProcessEnvironment& extra)
{
    // A file left by an earlier start would otherwise pass for this one's result if the child
    // writes none.
    QFile::remove(out);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Offscreen unless the bench is given a platform (QT_QPA_PLATFORM=xcb under a display).
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), probe);
    environment.insert(QStringLiteral("FIRST_PAINT_PROBE_OUT"), out);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // Inserted last, so `extra` wins over every setting above, HOME and the probe included.
    environment.insert(extra);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setProgram(program);
    child.setArguments(arguments);
    const qint64 started = monotonicNanoseconds();
    child.start();
    // The exit status is not examined: the file alone decides, so a child killed after 60 seconds
    // still counts if it had written its line.
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    QFile result(out);
    if (!result.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = result.readAll().split('\n');
    const QList<QByteArray> fields = lines.value(0).split(' ');
    if (fields.size() < 4 || fields[0] != "shown")
        return std::nullopt;
    // With `started` at 5000000000, the line "shown 5120000000 380 260" gives 120 ms and a 380 x
    // 260 window.
    FirstPaintStart start{double(fields[1].toLongLong() - started) / 1e6, std::nullopt, QSize(fields[2].toInt(), fields[3].toInt())};
    // The second line is optional; without it `drawnMilliseconds` stays empty.
    const QList<QByteArray> drawn = lines.value(1).split(' ');
    if (drawn.size() == 2 && drawn[0] == "drawn")
        start.drawnMilliseconds = double(drawn[1].toLongLong() - started) / 1e6;
    return start;
}

void provideSessionBus(SessionBusDaemon& bus, const char* bench)
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QString error;
    if (bus.start(&error))
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    else
        std::fprintf(stderr, "%s: no session bus of its own (%s)\n", bench, qPrintable(error));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // For 4, 1, 3, 2 the sorted middle pair is 2 and 3, giving 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2]) : QStringLiteral("unknown");
}
