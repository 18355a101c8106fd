// Statistics and an element-wise operation on a list of 100,000 items, per item; then, side by
// side in one run, the tape's cost per appended line at 10^3 to 10^5 lines, a statistic with
// the tape shown against the same statistic with no tape, and the cost per item of every list
// operation at 10^3 to 10^6 items, on the list alone, over a shown tape and in Tallyo's windows
// (--benchmark_filter=none prints only these; LIST_BENCH_ONLY=<operation> times one of them).
#include "BenchMain.h"
#include "Drawer.h"
#include "KeypadWindow.h"
#include "ListManager.h"
#include "ListPanel.h"
#include "ShownTape.h"
#include "TallyoApplication.h"
#include "TapeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kItems = 100000;

// A list over a shown tape, filled with values of every size and some repeats.
struct Bench {
    ShownTape shown;
    TapeManager& tape = shown.tape;
    ListManager list;

    explicit Bench(int items)
    {
        list.setTape(&tape);
        std::srand(12345);
        for (int i = 0; i < items; ++i)
            list.set(i, double(std::rand() % 5000) / 8.0 - 100.0);
    }
    // Each call adds a line of every item to the tape; start each run from a short one.
    void resetTape() { tape.clear(); }
};

// Shared by the statistics, which leave the list as it is; gone before the application is.
std::unique_ptr<Bench> shared;

Bench& bench()
{
    if (!shared)
        shared = std::make_unique<Bench>(kItems);
    return *shared;
}

template <double (NumberList::*Get)()>
void statistic(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.resetTape();
        state.ResumeTiming();
        benchmark::DoNotOptimize((b.list.*Get)());
    }
    state.SetItemsProcessed(state.iterations() * b.list.count());
}

void normalise(benchmark::State& state)
{
    Bench b(kItems);
    for (auto _ : state) {
        state.PauseTiming();
        b.resetTape();
        state.ResumeTiming();
        b.list.std();
    }
    state.SetItemsProcessed(state.iterations() * b.list.count());
}

void addToEach(benchmark::State& state)
{
    Bench b(kItems);
    for (auto _ : state) {
        state.PauseTiming();
        b.resetTape();
        state.ResumeTiming();
        b.list.addList(0.5);
    }
    state.SetItemsProcessed(state.iterations() * b.list.count());
}

// The median over growing lists, without a tape, so only the list's own work counts. Time per
// item must grow no faster than log n.
void medianScaling(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    b.list.setTape(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.list.getMedian());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

std::string loadAverage()
{
    char text[64] = "unknown";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        double load[3];
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
        std::fclose(file);
    }
    return text;
}

// CPU seconds of the work (this process), so that other load on the machine does not count.
double secondsOf(const std::function<void()>& work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double before = now();
    work();
    return now() - before;
}

// One keypad line as the engine writes it, in pieces: "+" writes the first two, "=" the rest; the
// view has a turn of the event loop after each key, as between two key presses.
void keypadLine(TapeManager& tape, bool turns)
{
    const char* const plusKey[] = {"\r", "1"};
    const char* const equalsKey[] = {" + ", "2", " = ", "3", "\r"};
    for (const char* piece : plusKey)
        tape.addText(QString::fromLatin1(piece));
    if (turns)
        QCoreApplication::processEvents();
    for (const char* piece : equalsKey)
        tape.addText(QString::fromLatin1(piece));
    if (turns)
        QCoreApplication::processEvents();
}

// Microseconds per appended keypad line on a shown tape already holding `lines` lines.
double appendCost(int lines)
{
    ShownTape shown;
    for (int i = 0; i < lines; ++i)
        keypadLine(shown.tape, false);
    QCoreApplication::processEvents();
    constexpr int kAppended = 2000;
    const double seconds = secondsOf([&] {
        for (int i = 0; i < kAppended; ++i)
            keypadLine(shown.tape, true);
    });
    return seconds / kAppended * 1e6;
}

enum class Tape { none, notShown, shown };

// Milliseconds of the mean over 10^5 items, best of five.
double meanCost(Tape kind)
{
    Bench b(kItems);
    TapeManager bare;
    if (kind == Tape::none)
        b.list.setTape(nullptr);
    else if (kind == Tape::notShown)
        b.list.setTape(&bare);
    QCoreApplication::processEvents();
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        b.tape.clear();
        bare.clear();
        QCoreApplication::processEvents();
        best = std::min(best, secondsOf([&] {
            b.list.getAvg();
            QCoreApplication::processEvents();
        }));
    }
    return best * 1e3;
}

// Where the list is measured: on its own, over a shown tape, or in Tallyo's windows (the list
// panel open in the keypad's left drawer, the tape in its right one, statistics asked through the
// panel's buttons as a person does).
enum class Where { bare, tape, windows };

// A list of n items in one of those places.
class Place {
public:
    Place(Where where, int n)
        : m_size(n)
    {
        if (where == Where::windows) {
            m_app = std::make_unique<TallyoApplication>();
            fill(*m_app->listManager(), n);
            m_app->start();
            m_app->listPanel();
            m_app->window()->leftDrawer()->open();
            m_app->window()->rightDrawer()->open();
        } else {
            m_bench = std::make_unique<Bench>(n);
            if (where == Where::bare)
                m_bench->list.setTape(nullptr);
        }
        QCoreApplication::processEvents();
    }

    int size() const { return m_size; }
    ListManager& list() { return m_app ? *m_app->listManager() : m_bench->list; }
    ListPanel* panel() { return m_app ? m_app->listPanel() : nullptr; }
    void resetTape()
    {
        if (m_app)
            m_app->window()->tapeManager()->clear();
        else
            m_bench->resetTape();
    }

    // Random values with repeats, in the order of their reference numbers.
    static void fill(ListManager& list, int n)
    {
        std::srand(777);
        for (int k = 0; k < n; ++k)
            list.set(k, double(std::rand() % 5000) / 8.0 - 100.0);
    }

private:
    int m_size;
    std::unique_ptr<Bench> m_bench;
    std::unique_ptr<TallyoApplication> m_app;
};

// Nanoseconds per item of each list operation at 10^3 to 10^6 items, on the list alone, over a
// shown tape and in the windows, so that growth faster than n log n shows as a growing column.
void growth()
{
    using Run = std::function<void(Place&)>;
    struct Operation {
        const char* name;
        Run run;
        Run prepare = {}; // untimed, before each run
        Run undo = {};    // untimed, after each run
    };
    const auto onList = [](std::function<void(ListManager&)> f) { return [f](Place& p) { f(p.list()); }; };
    // A statistic through the panel's button in the windows, as the keypad asks it.
    const auto statistic = [](std::function<void(ListManager&)> f, const char* button) {
        return [f, button](Place& p) {
            if (ListPanel* panel = p.panel())
                panel->button(QString::fromLatin1(button))->click();
            else
                f(p.list());
        };
    };
    const auto sortBy = [](int column) {
        return [column](Place& p) {
            if (ListPanel* panel = p.panel()) {
                panel->selectColumn(column);
                panel->button(QStringLiteral("Sort"))->click();
            } else {
                p.list().sortByColumn(column);
            }
        };
    };
    // Sorting by one column leaves the other in random order, so each sort starts from one.
    const Operation operations[] = {
        {"sort by value", sortBy(ListManager::ValColumn), sortBy(ListManager::NumColumn)},
        {"sort by number", sortBy(ListManager::NumColumn), sortBy(ListManager::ValColumn)},
        {"mode", statistic([](ListManager& l) { l.getListMode(); }, "Mode")},
        {"median", statistic([](ListManager& l) { l.getMedian(); }, "Median")},
        {"mean", statistic([](ListManager& l) { l.getAvg(); }, "Mean")},
        {"variance", statistic([](ListManager& l) { l.getVar(); }, "Var")},
        {"deviation", statistic([](ListManager& l) { l.getDev(); }, "Dev")},
        {"length", statistic([](ListManager& l) { l.getN(); }, "N")},
        {"product", statistic([](ListManager& l) { l.getProd(); }, "Prod")},
        {"sum", statistic([](ListManager& l) { l.getSum(); }, "Sum")},
        {"normalise", statistic([](ListManager& l) { l.std(); }, "Std")},
        {"add to each", onList([](ListManager& l) { l.addList(0.5); })},
        {"root of each", onList([](ListManager& l) { l.sqrtList(); })},
        {"sin of each", onList([](ListManager& l) { l.sinListHyp(false, false); })},
        {"number mode", onList([](ListManager& l) { l.updateMode(modeType::hex, false); }), {},
         onList([](ListManager& l) { l.updateMode(modeType::dec, false); })},
        {"list text", onList([](ListManager& l) { benchmark::DoNotOptimize(l.listText()); })},
        // Refills the emptied list with as many items as it had.
        {"random fill", [](Place& p) { p.list().randoms(p.size()); }, [](Place& p) { p.list().clear(); }},
    };
    const int sizes[] = {1000, 10000, 100000, 1000000};
    // LIST_BENCH_ONLY=<operation> times that operation alone (to profile it).
    const QString only = qEnvironmentVariable("LIST_BENCH_ONLY");
    const std::pair<Where, const char*> places[] = {
        {Where::bare, "no tape"},
        {Where::tape, "tape shown"},
        {Where::windows, "in the windows (list panel and tape in the keypad's drawers)"},
    };
    for (const auto& [where, title] : places) {
        std::printf("\nns per item (CPU time, best of 3), %s, load average %s:\n  %-16s", title,
                    loadAverage().c_str(), "");
        for (int n : sizes)
            std::printf("%12d", n);
        std::printf("   10^6/10^3  10^6/10^5\n");
        std::vector<std::vector<double>> perItem(std::size(operations));
        for (int n : sizes) {
            Place place(where, n);
            for (std::size_t o = 0; o < std::size(operations); ++o) {
                const Operation& operation = operations[o];
                if (!only.isEmpty() && only != QLatin1String(operation.name)) {
                    perItem[o].push_back(0);
                    continue;
                }
                double best = 1e9;
                for (int i = 0; i < 3; ++i) {
                    if (operation.prepare)
                        operation.prepare(place);
                    place.resetTape();
                    QCoreApplication::processEvents();
                    best = std::min(best, secondsOf([&] {
                        operation.run(place);
                        QCoreApplication::processEvents();
                    }));
                    if (operation.undo)
                        operation.undo(place);
                }
                perItem[o].push_back(best / n * 1e9);
            }
        }
        for (std::size_t o = 0; o < std::size(operations); ++o) {
            std::printf("  %-16s", operations[o].name);
            for (double cost : perItem[o])
                std::printf("%12.1f", cost);
            if (perItem[o].front() > 0)
                std::printf("   x%-8.2f  x%.2f", perItem[o].back() / perItem[o].front(),
                            perItem[o].back() / perItem[o][perItem[o].size() - 2]);
            std::printf("\n");
        }
        std::printf("  (per item, n log n grows x2.00 from 10^3 to 10^6 and x1.20 from 10^5 to 10^6)\n");
        std::fflush(stdout);
    }
}

void sideBySide()
{
    std::printf("\ntape append, per keypad line (shown tape, CPU time):\n");
    const double base = appendCost(1000);
    for (int lines : {1000, 10000, 100000}) {
        const double cost = lines == 1000 ? base : appendCost(lines);
        std::printf("  %6d lines on the tape: %7.2f us/line   (x%.2f of 1000 lines)\n", lines, cost, cost / base);
    }
    const double none = meanCost(Tape::none);
    const double notShown = meanCost(Tape::notShown);
    const double shown = meanCost(Tape::shown);
    std::printf("mean over %d items (CPU time): %.2f ms with no tape, %.2f ms with a tape not shown, "
                "%.2f ms with the tape shown\n  shown / not shown = %.2f\n",
                kItems, none, notShown, shown, shown / notShown);
}

} // namespace

BENCHMARK(statistic<&NumberList::getAvg>)->Name("mean")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getMedian>)->Name("median")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getListMode>)->Name("mode")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getVar>)->Name("variance")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getDev>)->Name("deviation")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getN>)->Name("length")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getProd>)->Name("product")->Unit(benchmark::kMillisecond);
BENCHMARK(statistic<&NumberList::getSum>)->Name("sum")->Unit(benchmark::kMillisecond);
BENCHMARK(normalise)->Unit(benchmark::kMillisecond);
BENCHMARK(addToEach)->Name("add to each")->Unit(benchmark::kMillisecond);
BENCHMARK(medianScaling)->Name("median without tape")->RangeMultiplier(4)->Range(1 << 10, 1 << 18)
    ->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform says this for every window it shows; it would cut the tables apart.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("propagateSizeHints")) && !message.contains(QLatin1String("support raise()")))
            previous(type, context, message);
    });
    return runQtBenchmarks(argc, argv, {}, [] {
        shared.reset();
        sideBySide();
        growth();
    });
}
