// Times KavelDock opening a saved dock, from process start to the first paint of the dock's
// window (offscreen, or on the X server of DISPLAY when started with QT_QPA_PLATFORM=xcb), beside
// a bare Qt Widgets program started the same way, interleaved in one run, and prints medians, the
// cost above the bare start per item, the ratio and the child's peak memory. Docks of 1,000 items
// (5 tabs), 10,000 items (50 tabs) and 100,000 items (500 tabs), and with --million one of
// 1,000,000 items (5,000 tabs). Then, in this process, saving each dock and opening it again,
// interleaved, with the cost per item at each size and the memory each step takes at its peak.
//
//   dock_open_bench [runs] [--million]     (5 runs each unless given)
//   dock_open_bench --write-docks FOLDER [--million]  (only writes the docks, to profile one open:
//                                           dock_open_bench --child FOLDER/Ten\ Thousand.kldock,
//                                           a save and reopen: --save-reopen FOLDER/…kldock,
//                                           their memory in a fresh process: --memory FOLDER/…kldock)
//
// The child that opens the dock runs KavelDock's own start code inside a bundle that shares
// KavelDock's plug-ins and resources, so it opens exactly what the program opens.
#include "BoundedFile.h"
#include "DocumentPanels.h"
#include "KavelApplication.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"
#include "KLSkinManager.h"
#include "LargePageHeap.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A field of /proc/self/status in kilobytes ("VmHWM", the peak resident memory; "VmRSS").
long long statusKilobytes(const char* field)
{
    long long kilobytes = -1;
    if (FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                kilobytes = std::atoll(line + length + 1);
                break;
            }
        }
        std::fclose(file);
    }
    return kilobytes;
}


std::string loadAverage()
{
    char text[64] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0, fifteen = 0;
        if (std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
        std::fclose(file);
    }
    return text;
}

// In the child: the time of the first paint of a dock window, then the program ends.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->inherits("KavelSkinWindow")) {
            m_seen = true;
            const long long shown = monotonicNanoseconds();
            std::printf("shown %lld %lld\n", shown, statusKilobytes("VmHWM"));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watchForFirstPaint()
{
    qApp->installEventFilter(new FirstPaint(qApp));
}

// The bench runs unattended: a document's alert is printed, and no panel waits for anyone.
class PrintedPanels final : public DocumentPanels
{
public:
    std::optional<QString> chooseSavePath(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QString> chooseFileToOpen(QWidget*, const QStringList&) override { return std::nullopt; }
    void alert(QWidget*, const QString& title, const QString& message) override
    {
        std::fprintf(stderr, "dock_open_bench: %s: %s\n", qPrintable(title), qPrintable(message));
    }
    Review reviewChanges(QWidget*, const QString&) override { return Review::DontSave; }
};

class Host final : public KavelDocumentHost
{
public:
    std::shared_ptr<KLSkinManager> getSkinManager() override { return skins; }
    QString getSkinType() const override { return QStringLiteral("KLStandard"); }
    QWidget* getChangingSkinsPanel() override { return nullptr; }
    std::shared_ptr<KLSkinManager> skins = std::make_shared<KLSkinManager>(QStringLiteral("/nonexistent"));
};

// A dock as people fill one: files of a few kinds that exist, web links, every tenth item with
// its own font and every twentieth with its own icon.
bool writeDock(const QString& path, const QString& filesFolder, int tabs, int itemsPerTab)
{
    static const char* const kinds[] = {"txt", "pdf", "png", "html", "odt", "sh", "tar.gz", "mp3"};
    QDir().mkpath(filesFolder);
    Host host;
    KavelDocument document(host);
    KavelSkinDataPtr window = document.getWindowData();
    window->setType(QStringLiteral("KLStandard"));
    window->setVersion(QStringLiteral("2.1"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            icon.setPixel(x, y, qRgba(x * 8, y * 8, (x * y) & 0xff, 255));
    for (int t = 0; t < tabs; ++t) {
        auto tab = KavelViewData::create();
        tab->setLabel(QStringLiteral("Tab %1").arg(t));
        tab->setType(QStringLiteral("Flinger"));
        tab->setOrder(t);
        for (int i = 0; i < itemsPerTab; ++i) {
            auto item = KavelItemData::create();
            if (i % 3 == 0) {
                item->setType(KavelLinkType::WebLink);
                item->setRawLink(QStringLiteral("http://example.org/%1/%2").arg(t).arg(i));
                item->setLabel(QStringLiteral("example.org/%1/%2").arg(t).arg(i));
            } else {
                const QString file = filesFolder + QStringLiteral("/file %1-%2.%3").arg(t).arg(i).arg(QLatin1String(kinds[i % 8]));
                QFile touch(file);
                if (!touch.open(QIODevice::WriteOnly))
                    return false;
                item->setType(KavelLinkType::File);
                item->setRawLink(file);
                item->setLabel(QStringLiteral("file %1-%2").arg(t).arg(i));
            }
            if (i % 10 == 0) {
                item->setCustomFont(true);
                item->setLabelFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            }
            if (i % 20 == 0) {
                item->setCustomIcon(true);
                item->setIconPicture(icon);
            }
            tab->getItemData().append(item);
        }
        window->getTabData().append(tab);
    }
    return document.saveToFile(path, KavelDocument::kDocumentType);
}

// The platform the children show their windows on: offscreen unless the bench was started with
// another (QT_QPA_PLATFORM=xcb and a DISPLAY time the starts on a real X server).
QString& childPlatform()
{
    static QString platform = QStringLiteral("offscreen");
    return platform;
}

struct Start
{
    double milliseconds = 0;
    double peakMegabytes = 0; // resident at the first paint, when the child tells
};

// One start of a program in a child process; milliseconds to its first paint.
std::optional<Start> timeOneStart(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), childPlatform());
    // No session bus: the child never hands its dock to a KavelDock the person runs.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setProgram(program);
    child.setArguments(arguments);
    const qint64 started = monotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "dock_open_bench: %s did not end normally\n", qPrintable(program));
        return std::nullopt;
    }
    const QByteArray output = child.readAllStandardOutput();
    const qsizetype at = output.indexOf("shown ");
    if (at < 0) {
        std::fprintf(stderr, "dock_open_bench: %s never painted its window\n", qPrintable(program));
        return std::nullopt;
    }
    const QList<QByteArray> fields = output.mid(at + 6).trimmed().split(' ');
    Start start;
    start.milliseconds = double(fields.value(0).toLongLong() - started) / 1e6;
    start.peakMegabytes = double(fields.value(1).toLongLong()) / 1024;
    return start;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

void report(const char* title, const std::vector<double>& times)
{
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    std::printf("%-40s runs %3zu   median %8.2f ms   min %8.2f ms   max %8.2f ms\n", title, times.size(),
                median(times), *least, *most);
}

double milliseconds(qint64 from)
{
    return double(monotonicNanoseconds() - from) / 1e6;
}

// One step of a save or a reopen: its wall time, the processor time this thread spent and the
// page faults it took, so that a busy machine (wall time) is told from work (processor time).
struct Step
{
    const char* title;
    std::vector<double> wall, cpu, faults;

    template<class Work>
    bool time(Work work)
    {
        const auto threadCpu = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        };
        const auto minorFaults = [] {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            return double(usage.ru_minflt);
        };
        const double faultsBefore = minorFaults();
        const double cpuBefore = threadCpu();
        const qint64 started = monotonicNanoseconds();
        const bool done = work();
        wall.push_back(milliseconds(started));
        cpu.push_back(threadCpu() - cpuBefore);
        faults.push_back(minorFaults() - faultsBefore);
        return done;
    }

    void report() const
    {
        std::printf("  %-28s median %8.2f ms   processor %8.2f ms   page faults %6.0f\n", title, median(wall),
                    median(cpu), median(faults));
    }
};

struct Dock
{
    const char* title;
    QString path;
    int tabs;
    int items;
    std::vector<double> times, peaks;
};

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Saving each dock and opening it again in this process, through the document as the program
// does; the sizes interleaved, so that a change of load falls on all alike.
bool saveAndReopen(const std::vector<Dock>& docks, int runs)
{
    struct Figures
    {
        Step save{"save", {}, {}, {}}, reopen{"reopen", {}, {}, {}};
        std::vector<double> both;
    };
    std::vector<Figures> figures(docks.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t d = 0; d < docks.size(); ++d) {
            Host host;
            KavelDocument document(host);
            if (!document.readFromFile(docks[d].path))
                return false;
            const QString copy = docks[d].path + QStringLiteral(".again.kldock");
            Figures& f = figures[d];
            if (!f.save.time([&] { return document.saveToFile(copy, KavelDocument::kDocumentType); }))
                return false;
            Host otherHost;
            KavelDocument reopened(otherHost);
            if (!f.reopen.time([&] { return reopened.readFromFile(copy); }))
                return false;
            f.both.push_back(f.save.wall.back() + f.reopen.wall.back());
            QFile::remove(copy);
        }
    }
    std::printf("save and reopen in this process (load %s):\n", loadAverage().c_str());
    for (std::size_t d = 0; d < docks.size(); ++d) {
        const Figures& f = figures[d];
        const double items = docks[d].items;
        std::printf("%s, file %.1f MB\n", docks[d].title, double(fileSize(docks[d].path)) / (1 << 20));
        f.save.report();
        f.reopen.report();
        std::printf("  per item: save %.2f us, reopen %.2f us, both %.2f us\n", median(f.save.wall) * 1e3 / items,
                    median(f.reopen.wall) * 1e3 / items, median(f.both) * 1e3 / items);
        if (docks[d].items == 100000)
            std::printf("  save plus reopen of 100,000 items: median %.0f ms (goal <= 500)\n", median(f.both));
    }
    return true;
}

// The steps of a save and a reopen one by one, to see where their time goes.
void saveAndReopenSteps(const QString& path, int runs)
{
    Step archive{"archive the dock in memory", {}, {}, {}}, save{"save the dock (synced)", {}, {}, {}},
        read{"read the file", {}, {}, {}}, load{"unarchive the dock", {}, {}, {}};
    for (int i = 0; i < runs; ++i) {
        Host host;
        KavelDocument document(host);
        if (!document.readFromFile(path))
            return;
        const QString copy = path + QStringLiteral(".again.kldock");
        if (!archive.time([&] {
                return document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr).has_value();
            })
            || !save.time([&] { return document.saveToFile(copy, KavelDocument::kDocumentType); }))
            return;
        std::optional<QByteArray> again;
        if (!read.time([&] {
                again = BoundedFile::read(copy, qint64(4) << 30);
                return again.has_value();
            }))
            return;
        Host otherHost;
        KavelDocument reopened(otherHost);
        if (!load.time([&] { return reopened.loadDataRepresentation(*again, KavelDocument::kDocumentType, nullptr); }))
            return;
        QFile::remove(copy);
    }
    std::printf("load %s\n", loadAverage().c_str());
    for (const Step* step : {&archive, &save, &read, &load})
        step->report();
}

// In a fresh process, the peak resident memory after an open, a save and a reopen of a dock
// (freed memory stays with the process, so each peak is the most any step so far has held).
int memorySteps(const QString& path)
{
    const double file = double(fileSize(path)) / (1 << 20);
    const auto print = [file](const char* step) {
        const double peak = double(statusKilobytes("VmHWM")) / 1024;
        std::printf("  after %-8s peak resident %6.0f MB = %.2f x the file (%.0f MB)\n", step, peak, peak / file, file);
    };
    std::printf("memory of one open, save and reopen (load %s)\n", loadAverage().c_str());
    print("start");
    const QString copy = path + QStringLiteral(".again.kldock");
    {
        Host host;
        KavelDocument document(host);
        if (!document.readFromFile(path))
            return 1;
        print("open");
        if (!document.saveToFile(copy, KavelDocument::kDocumentType))
            return 1;
        print("save");
    }
    Host host;
    KavelDocument reopened(host);
    const bool read = reopened.readFromFile(copy);
    QFile::remove(copy);
    if (!read)
        return 1;
    print("reopen");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        qAddPreRoutine(watchForFirstPaint);
        argv[1] = argv[0];
        return KavelApplication::run(argc - 1, argv + 1);
    }

    // The save and reopen run in this process with the heap KavelDock has.
    LargePageHeap::enable();
    if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); !platform.isEmpty())
        childPlatform() = QString::fromLocal8Bit(platform);
    // The docks are written headless.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DocumentPanels::install(std::make_unique<PrintedPanels>());
    if (argc > 2 && std::strcmp(argv[1], "--memory") == 0) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        qputenv("HOME", QFile::encodeName(QFileInfo(path).absolutePath()));
        UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.KavelDock.bench"));
        KavelArchiving::registerClasses();
        return memorySteps(path);
    }
    if (argc > 2 && std::strcmp(argv[1], "--save-reopen") == 0) {
        // Only the save and reopen of a written dock, to profile them.
        const QString path = QString::fromLocal8Bit(argv[2]);
        qputenv("HOME", QFile::encodeName(QFileInfo(path).absolutePath()));
        UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.KavelDock.bench"));
        KavelArchiving::registerClasses();
        if (!saveAndReopen({{"the dock", path, 0, 1, {}, {}}}, 5))
            return 1;
        saveAndReopenSteps(path, 5);
        return 0;
    }
    QStringList arguments = app.arguments().mid(1);
    const bool million = arguments.removeAll(QStringLiteral("--million")) > 0;
    const bool writeOnly = arguments.size() > 1 && arguments[0] == QLatin1String("--write-docks");
    const int runs = writeOnly ? 0 : !arguments.isEmpty() ? arguments[0].toInt() : 5;
    if (runs < 1 && !writeOnly) {
        std::fprintf(stderr, "usage: dock_open_bench [runs] [--million] | --write-docks FOLDER [--million]\n");
        return 2;
    }
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString folder = writeOnly ? QDir(arguments[1]).absolutePath() : temporary.path();
    if (!QDir().mkpath(folder))
        return 1;
    qputenv("HOME", QFile::encodeName(folder));
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.KavelDock.bench"));
    KavelArchiving::registerClasses();

    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_qt_start");
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Dock> docks = {
        {"KavelDock, dock of 1,000 items", folder + QStringLiteral("/One Thousand.kldock"), 5, 1000, {}, {}},
        {"KavelDock, dock of 10,000 items", folder + QStringLiteral("/Ten Thousand.kldock"), 50, 10000, {}, {}},
        {"KavelDock, dock of 100,000 items", folder + QStringLiteral("/Hundred Thousand.kldock"), 500, 100000, {}, {}},
    };
    if (million)
        docks.push_back({"KavelDock, dock of 1,000,000 items", folder + QStringLiteral("/One Million.kldock"), 5000,
                         1000000, {}, {}});
    for (const Dock& dock : docks) {
        if (!writeDock(dock.path, folder + QStringLiteral("/files"), dock.tabs, 200)) {
            std::fprintf(stderr, "dock_open_bench: the docks could not be written\n");
            return 1;
        }
    }
    if (writeOnly)
        return 0;

    // One start of each that is not counted, so the files are in the cache; then the starts
    // interleaved, so that a change of load on the machine falls on all alike.
    const std::string loadBefore = loadAverage();
    timeOneStart(bare, {}, folder);
    for (const Dock& dock : docks)
        timeOneStart(self, {QStringLiteral("--child"), dock.path}, folder);
    std::vector<double> bareTimes;
    for (int i = 0; i < runs; ++i) {
        if (const std::optional<Start> start = timeOneStart(bare, {}, folder))
            bareTimes.push_back(start->milliseconds);
        for (Dock& dock : docks) {
            if (const std::optional<Start> start = timeOneStart(self, {QStringLiteral("--child"), dock.path}, folder)) {
                dock.times.push_back(start->milliseconds);
                dock.peaks.push_back(start->peakMegabytes);
            }
        }
    }
    if (bareTimes.empty())
        return 1;
    std::printf("starts on %s, load %s before, %s after\n", qPrintable(childPlatform()), loadBefore.c_str(),
                loadAverage().c_str());
    report("bare Qt Widgets program", bareTimes);
    const double bareMedian = median(bareTimes);
    for (const Dock& dock : docks) {
        if (dock.times.empty())
            return 1;
        report(dock.title, dock.times);
    }
    std::printf("above the bare start, per item: ");
    for (const Dock& dock : docks)
        std::printf("%d items %.2f us   ", dock.items, (median(dock.times) - bareMedian) * 1e3 / dock.items);
    std::printf("\n");
    std::printf("peak memory at the first paint, beside the file: ");
    for (const Dock& dock : docks)
        std::printf("%d items %.0f MB (file %.0f MB)   ", dock.items, median(dock.peaks),
                    double(fileSize(dock.path)) / (1 << 20));
    std::printf("\n");
    std::printf("ratio 10,000-item dock / bare program: %.2f\n", median(docks[1].times) / bareMedian);
    std::printf("100,000-item dock first window on %s: %.0f ms (goal <= 400)\n", qPrintable(childPlatform()),
                median(docks[2].times));
    // The reading of each dock in this process, which has no start-up to hide behind: its cost
    // per item should stay the same from the smallest dock to the largest.
    std::vector<Step> readings;
    for (const Dock& dock : docks)
        readings.push_back({dock.title, {}, {}, {}});
    for (int i = 0; i < runs; ++i) {
        for (std::size_t d = 0; d < docks.size(); ++d) {
            Host host;
            KavelDocument document(host);
            if (!readings[d].time([&] { return document.readFromFile(docks[d].path); }))
                return 1;
        }
    }
    std::printf("reading the dock in this process, per item (load %s): ", loadAverage().c_str());
    for (std::size_t d = 0; d < docks.size(); ++d)
        std::printf("%d items %.2f us (processor %.2f us)   ", docks[d].items, median(readings[d].wall) * 1e3 / docks[d].items,
                    median(readings[d].cpu) * 1e3 / docks[d].items);
    std::printf("\n");
    return saveAndReopen(docks, runs) ? 0 : 1;
}
