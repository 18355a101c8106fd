// Every program of the suite with a window, from process start to the first paint of its first
// window (offscreen, or on the display QT_QPA_PLATFORM names), each beside a bare Qt Widgets program showing a window of the same size,
// interleaved in one run, with a fresh HOME for every start and with one HOME kept between
// starts. Prints the medians and their ratios: to the first paint event, where the first frame
// begins, and to that frame drawn and handed to the display, when the user sees the window.
//
//   start_bench [runs] [program...]   (7 runs each unless given; names keep only the programs
//                                     whose name holds one of them)
//
// The programs are started as built, unchanged: a small library preloaded into each (and into
// the bare program) notes the first paint and ends the process. They run on a session bus of
// their own, as on a desktop, unless the bench is already given one. A last row times the bare
// program with one line of text, the least any window with words pays for its fonts.
#include "FirstPaintStart.h"
#include "SessionBusDaemon.h"

#include <QCoreApplication>
#include <QDir>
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

struct Program {
    QString name;
    QString executable;
    QStringList arguments;
    QSize size; // of its first window, learnt from a first start
    std::vector<double> fresh, kept, bareFresh, bareKept;
    std::vector<double> drawnFresh, drawnKept, bareDrawnFresh, bareDrawnKept;
};

void printTable(const char* what, const std::vector<Program>& programs, int runs,
                std::vector<double> Program::*fresh, std::vector<double> Program::*bareFresh,
                std::vector<double> Program::*kept, std::vector<double> Program::*bareKept)
{
    std::printf("\n%s (%s), median of %d interleaved starts (load average %s)\n", what,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                runs, qPrintable(loadAverage()));
    std::printf("%-22s %11s %9s %9s %7s %9s %9s %7s\n", "program", "window", "fresh ms", "bare ms", "ratio",
                "kept ms", "bare ms", "ratio");
    for (const Program& program : programs) {
        const double ours = median(program.*fresh), bare = median(program.*bareFresh);
        const double oursKept = median(program.*kept), bareKeptMs = median(program.*bareKept);
        std::printf("%-22s %5dx%-5d %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f\n", qPrintable(program.name),
                    program.size.width(), program.size.height(), ours, bare, bare > 0 ? ours / bare : 0.0, oursKept,
                    bareKeptMs, bareKeptMs > 0 ? oursKept / bareKeptMs : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    if (runs < 1) {
        std::fprintf(stderr, "usage: start_bench [runs] [program...]\n");
        return 2;
    }
    // Names after the count keep only the programs whose name holds one of them.
    const QStringList only = QCoreApplication::arguments().mid(2);
    const auto wanted = [&only](const QString& name) {
        return only.isEmpty()
               || std::any_of(only.begin(), only.end(), [&name](const QString& part) { return name.contains(part, Qt::CaseInsensitive); });
    };
    const QString here = QCoreApplication::applicationDirPath();
    const QString probe = here + QStringLiteral("/libfirst_paint_probe.so");
    const QString bare = here + QStringLiteral("/bare_qt_start");
    const QString products = QStringLiteral(SUITE_PRODUCTS_DIR);
    QTemporaryDir work;
    if (!work.isValid() || !QFileInfo::exists(probe))
        return 1;
    const QString out = work.filePath(QStringLiteral("probe"));
    SessionBusDaemon bus;
    provideSessionBus(bus, "start_bench");

    // The dock host shows its strip only with docklings to run: it is given every one built.
    QStringList docklings;
    for (const QFileInfo& bundle : QDir(products).entryInfoList({QStringLiteral("*.dockling")}, QDir::Dirs, QDir::Name))
        docklings.append(bundle.filePath());
    std::vector<Program> programs;
    for (const QFileInfo& bundle : QDir(products).entryInfoList({QStringLiteral("*.app")}, QDir::Dirs, QDir::Name)) {
        const QString name = bundle.completeBaseName();
        const QString executable = bundle.filePath() + QStringLiteral("/Contents/Linux/") + name;
        const QStringList arguments = name == QLatin1String("dockhost") ? docklings : QStringList();
        if (QFileInfo(executable).isExecutable() && wanted(name))
            programs.push_back({name, executable, arguments, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    }

    programs.push_back({QStringLiteral("bare Qt, one label"), bare, {QStringLiteral("--label")}, {}, {}, {}, {}, {}, {}, {}, {}, {}});

    // A first start of each learns its window's size (and warms the file cache).
    const QString keptHome = work.filePath(QStringLiteral("kept"));
    QDir().mkpath(keptHome);
    std::vector<Program> shown;
    for (Program& program : programs) {
        QTemporaryDir home;
        const std::optional<FirstPaintStart> first = timeFirstPaint(program.executable, program.arguments, home.path(), probe, out);
        if (!first) {
            std::printf("%-22s shows no window here (offscreen, no tray): left out\n", qPrintable(program.name));
            continue;
        }
        program.size = first->size;
        timeFirstPaint(program.executable, program.arguments, keptHome, probe, out);
        shown.push_back(program);
    }

    const auto sizeArguments = [](const QSize& size) {
        return QStringList{QString::number(size.width()), QString::number(size.height())};
    };
    // Interleaved: each program's start right after the bare program's of the same size.
    for (int run = 0; run < runs; ++run) {
        for (Program& program : shown) {
            for (const bool fresh : {true, false}) {
                QTemporaryDir freshHome;
                const QString home = fresh ? freshHome.path() : keptHome;
                QTemporaryDir bareHome;
                const std::optional<FirstPaintStart> base =
                    timeFirstPaint(bare, sizeArguments(program.size), fresh ? bareHome.path() : keptHome, probe, out);
                const std::optional<FirstPaintStart> ours = timeFirstPaint(program.executable, program.arguments, home, probe, out);
                if (!base || !ours)
                    continue;
                (fresh ? program.bareFresh : program.bareKept).push_back(base->milliseconds);
                (fresh ? program.fresh : program.kept).push_back(ours->milliseconds);
                if (base->drawnMilliseconds && ours->drawnMilliseconds) {
                    (fresh ? program.bareDrawnFresh : program.bareDrawnKept).push_back(*base->drawnMilliseconds);
                    (fresh ? program.drawnFresh : program.drawnKept).push_back(*ours->drawnMilliseconds);
                }
            }
        }
    }

    printTable("first paint", shown, runs, &Program::fresh, &Program::bareFresh, &Program::kept, &Program::bareKept);
    std::printf("goal: every ratio <= 1.5 (Tallyo <= 1.25)\n");
    printTable("first frame drawn", shown, runs, &Program::drawnFresh, &Program::bareDrawnFresh, &Program::drawnKept,
               &Program::bareDrawnKept);
    return 0;
}
