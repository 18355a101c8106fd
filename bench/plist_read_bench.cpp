// Reading XML property lists: the general reader (XML check, then libplist) beside what
// PropertyList::fromData does now (the one-pass reader for lists as writers make them), in ns per
// byte at 10 to 10^4 items, interleaved, medians; and Wimble Config starting with a launcher
// item file of that many items beside a bare Qt program of the same window size.
//
//   plist_read_bench [rounds]                       reading only (15 rounds unless given)
//   plist_read_bench --start [runs] [items] [--libraries DIR] [--program PATH]
//       Wimble Config's start, to its first paint, fresh and kept HOME (11 runs, 10000 items
//       unless given; "none" for no item file at all). With --libraries, a second Wimble Config
//       row runs with the libraries of DIR first on the library path (say, a PlatformCore built
//       before a change); with --program, a row runs that Wimble Config executable (say, a copy
//       of the bundle built before a change). Rows are interleaved, so they compare in one run.
#include "FirstPaintStart.h"
#include "PropertyList.h"
#include "PropertyListReaders.h"
#include "SessionBusDaemon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

// The launcher's item file as the launcher writes it: names, paths and kinds, some in groups.
QVariantList launcherItems(int count)
{
    QVariantList items;
    QVariantList members;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Report %1 (draft).txt").arg(i);
        QVariantMap item{{QStringLiteral("ITEM_NAME"), name},
                         {QStringLiteral("ITEM_PATH"), QStringLiteral("/home/someone/Documents/Projects/") + name},
                         {QStringLiteral("ITEM_TYPE"), QStringLiteral("Document")}};
        if (i % 10 == 9) {
            members.append(item);
            if (members.size() == 20) {
                items.append(QVariantMap{{QStringLiteral("ITEM_NAME"), QStringLiteral("Group %1").arg(i)},
                                         {QStringLiteral("ITEM_TYPE"), QStringLiteral("Group")},
                                         {QStringLiteral("ITEM_MEMBERS"), members}});
                members.clear();
            }
            continue;
        }
        items.append(item);
    }
    return items;
}

// Settings of every kind: numbers, flags, dates, bytes, nested lists.
QVariantMap mixedSettings(int count)
{
    QVariantMap settings;
    for (int i = 0; i < count; ++i) {
        QVariantMap entry{{QStringLiteral("Scale"), 0.25 * i + 1.0 / 3},
                          {QStringLiteral("Count"), qint64(i) * 7919},
                          {QStringLiteral("Shown"), i % 2 == 0},
                          {QStringLiteral("Stamp"), QDateTime::fromSecsSinceEpoch(1100000000 + i * 3600, Qt::UTC)},
                          {QStringLiteral("Colour"), QByteArray::fromHex("3f3f3f80ff00ff00")},
                          {QStringLiteral("Recent"), QVariantList{QStringLiteral("a & b"), qint64(-i)}}};
        settings.insert(QStringLiteral("Window %1").arg(i), entry);
    }
    return settings;
}

int readingBench(int rounds)
{
    struct Shape
    {
        const char* name;
        QVariant (*make)(int);
    } shapes[] = {{"item file", [](int n) { return QVariant(launcherItems(n)); }},
                  {"mixed settings", [](int n) { return QVariant(mixedSettings(n)); }}};
    std::printf("reading XML property lists, median of %d interleaved rounds (load average %s)\n", rounds,
                qPrintable(loadAverage()));
    std::printf("%-15s %7s %10s %12s %12s %8s\n", "list", "items", "bytes", "general ns/B", "now ns/B", "ratio");
    for (const Shape& shape : shapes) {
        for (const int items : {10, 100, 1000, 10000}) {
            const QByteArray xml = *PropertyList::toXml(shape.make(items));
            if (!PropertyList::Readers::commonXml(xml) || !PropertyList::Readers::general(xml)) {
                std::fprintf(stderr, "plist_read_bench: a reader refused the %s of %d items\n", shape.name, items);
                return 1;
            }
            // Enough repeats for each round to last about 20 ms.
            QElapsedTimer probe;
            probe.start();
            PropertyList::Readers::general(xml);
            const int repeats = std::max(1, int(20e6 / std::max<qint64>(probe.nsecsElapsed(), 1)));
            std::vector<double> general, now;
            for (int round = 0; round < rounds; ++round) {
                for (const bool old : {true, false}) {
                    QElapsedTimer timer;
                    timer.start();
                    for (int r = 0; r < repeats; ++r) {
                        const std::optional<QVariant> value =
                            old ? PropertyList::Readers::general(xml) : PropertyList::fromData(xml);
                        if (!value)
                            return 1;
                    }
                    (old ? general : now).push_back(double(timer.nsecsElapsed()) / repeats / double(xml.size()));
                }
            }
            const double g = median(general), n = median(now);
            std::printf("%-15s %7d %10lld %12.2f %12.2f %8.2f\n", shape.name, items, static_cast<long long>(xml.size()), g,
                        n, n > 0 ? g / n : 0.0);
        }
    }
    std::printf("ratio: general reader's time over the time now\n");
    return 0;
}

// With `libraries`, the program runs with the libraries of that folder in place of the built ones.
std::optional<FirstPaintStart> timeOneStart(const QString& program, const QStringList& arguments, const QString& home,
                                            const QString& libraries, const QString& probe, const QString& out)
{
    QProcessEnvironment extra;
    if (!libraries.isEmpty())
        extra.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    return timeFirstPaint(program, arguments, home, probe, out, extra);
}

// A HOME whose launcher item file holds the items.
bool seedHome(const QString& home, const std::optional<QByteArray>& itemFile)
{
    if (!itemFile)
        return true;
    const QString folder = home + QStringLiteral("/Library/Wimble");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Wimble.plist"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(*itemFile) == itemFile->size();
}

// items < 0: no item file.
int startBench(int runs, int items, const QString& libraries, const QString& otherProgram)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString probe = here + QStringLiteral("/libfirst_paint_probe.so");
    const QString bare = here + QStringLiteral("/bare_qt_start");
    const QString config = QStringLiteral(SUITE_PRODUCTS_DIR "/Wimble Config.app/Contents/Linux/Wimble Config");
    QTemporaryDir work;
    if (!work.isValid() || !QFileInfo::exists(probe) || !QFileInfo(config).isExecutable()) {
        std::fprintf(stderr, "plist_read_bench: the probe, the bare program or Wimble Config is missing\n");
        return 1;
    }
    const QString out = work.filePath(QStringLiteral("probe"));
    SessionBusDaemon bus;
    provideSessionBus(bus, "plist_read_bench");
    const std::optional<QByteArray> itemFile =
        items < 0 ? std::nullopt : std::optional<QByteArray>(*PropertyList::toXml(launcherItems(items)));

    struct Row
    {
        QString name;
        QString program;
        QString libraries;
        QString keptHome;
        std::vector<double> fresh, kept, bareFresh, bareKept;
    };
    std::vector<Row> rows{{QStringLiteral("Wimble Config"), config, QString(), work.filePath(QStringLiteral("kept")), {}, {}, {}, {}}};
    if (!libraries.isEmpty())
        rows.push_back({QStringLiteral("  with ") + QFileInfo(libraries).fileName(), config, libraries,
                        work.filePath(QStringLiteral("kept-other")), {}, {}, {}, {}});
    if (!otherProgram.isEmpty())
        rows.push_back({QStringLiteral("  ") + QFileInfo(otherProgram).absolutePath().section(QLatin1Char('/'), -5, -4),
                        otherProgram, QString(), work.filePath(QStringLiteral("kept-program")), {}, {}, {}, {}});

    // A first start learns the window's size (and warms the file cache); kept HOMEs start seeded.
    QSize size;
    for (const Row& row : rows) {
        QTemporaryDir home;
        seedHome(home.path(), itemFile);
        const std::optional<FirstPaintStart> first = timeOneStart(row.program, {}, home.path(), row.libraries, probe, out);
        if (!first) {
            std::fprintf(stderr, "plist_read_bench: Wimble Config showed no window\n");
            return 1;
        }
        size = first->size;
        QDir().mkpath(row.keptHome);
        seedHome(row.keptHome, itemFile);
        timeOneStart(row.program, {}, row.keptHome, row.libraries, probe, out);
    }
    const QStringList sizeArguments{QString::number(size.width()), QString::number(size.height())};
    const QString bareKeptHome = work.filePath(QStringLiteral("bare-kept"));
    QDir().mkpath(bareKeptHome);

    for (int run = 0; run < runs; ++run) {
        for (Row& row : rows) {
            for (const bool fresh : {true, false}) {
                QTemporaryDir freshHome;
                QTemporaryDir bareHome;
                if (fresh)
                    seedHome(freshHome.path(), itemFile);
                const std::optional<FirstPaintStart> base =
                    timeOneStart(bare, sizeArguments, fresh ? bareHome.path() : bareKeptHome, QString(), probe, out);
                const std::optional<FirstPaintStart> ours =
                    timeOneStart(row.program, {}, fresh ? freshHome.path() : row.keptHome, row.libraries, probe, out);
                if (!base || !ours)
                    continue;
                (fresh ? row.bareFresh : row.bareKept).push_back(base->milliseconds);
                (fresh ? row.fresh : row.kept).push_back(ours->milliseconds);
            }
        }
    }

    std::printf("\nWimble Config with %d items (%lld bytes), first paint (%s), median of %d interleaved starts "
                "(load average %s)\n",
                std::max(items, 0), static_cast<long long>(itemFile ? itemFile->size() : 0),
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                runs, qPrintable(loadAverage()));
    std::printf("%-26s %11s %9s %9s %7s %9s %9s %7s\n", "program", "window", "fresh ms", "bare ms", "ratio", "kept ms",
                "bare ms", "ratio");
    for (const Row& row : rows) {
        const double fresh = median(row.fresh), bareFresh = median(row.bareFresh);
        const double kept = median(row.kept), bareKept = median(row.bareKept);
        std::printf("%-26s %5dx%-5d %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f\n", qPrintable(row.name), size.width(),
                    size.height(), fresh, bareFresh, bareFresh > 0 ? fresh / bareFresh : 0.0, kept, bareKept,
                    bareKept > 0 ? kept / bareKept : 0.0);
    }
    std::printf("goal: ratio <= 1.5\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString libraries;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--libraries")); at >= 0 && at + 1 < arguments.size()) {
        libraries = QFileInfo(arguments.at(at + 1)).absoluteFilePath();
        arguments.remove(at, 2);
    }
    QString otherProgram;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--program")); at >= 0 && at + 1 < arguments.size()) {
        otherProgram = QFileInfo(arguments.at(at + 1)).absoluteFilePath();
        arguments.remove(at, 2);
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--start")) {
        const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 11;
        const bool noFile = arguments.size() > 2 && arguments.at(2) == QLatin1String("none");
        const int items = noFile ? -1 : arguments.size() > 2 ? arguments.at(2).toInt() : 10000;
        if (runs < 1 || (items < 0 && !noFile) || (!otherProgram.isEmpty() && !QFileInfo(otherProgram).isExecutable())) {
            std::fprintf(stderr, "usage: plist_read_bench --start [runs] [items|none] [--libraries DIR] [--program PATH]\n");
            return 2;
        }
        return startBench(runs, items, libraries, otherProgram);
    }
    const int rounds = arguments.isEmpty() ? 15 : arguments.first().toInt();
    if (rounds < 1) {
        std::fprintf(stderr, "usage: plist_read_bench [rounds]\n");
        return 2;
    }
    return readingBench(rounds);
}
