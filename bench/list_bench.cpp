// Statistics and an element-wise operation on a list of 100,000 items, per item; then, side by
// side in one run, the tape's cost per appended line at 10^3 to 10^5 lines, a statistic with
// the tape shown against the same statistic with no tape, and the cost per item of every list
// operation at 10^3 to 10^6 items (--benchmark_filter=none prints only these).
#include "BenchMain.h"
#include "ListManager.h"
#include "ShownTape.h"
#include "TapeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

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

// Nanoseconds per item of each list operation at 10^3 to 10^6 items, with no tape and with the
// tape shown, so that growth faster than n log n shows as a growing column.
void growth()
{
    struct Operation {
        const char* name;
        std::function<void(ListManager&)> run;
    };
    const Operation operations[] = {
        {"sort by value", [](ListManager& l) { l.sortByColumn(ListManager::ValColumn); }},
        {"sort by number", [](ListManager& l) { l.sortByColumn(ListManager::NumColumn); }},
        {"mode", [](ListManager& l) { l.getListMode(); }},
        {"median", [](ListManager& l) { l.getMedian(); }},
        {"mean", [](ListManager& l) { l.getAvg(); }},
        {"variance", [](ListManager& l) { l.getVar(); }},
        {"deviation", [](ListManager& l) { l.getDev(); }},
        {"length", [](ListManager& l) { l.getN(); }},
        {"product", [](ListManager& l) { l.getProd(); }},
        {"sum", [](ListManager& l) { l.getSum(); }},
        {"normalise", [](ListManager& l) { l.std(); }},
        {"add to each", [](ListManager& l) { l.addList(0.5); }},
    };
    const int sizes[] = {1000, 10000, 100000, 1000000};
    for (const bool shown : {false, true}) {
        std::printf("\nns per item (CPU time, best of 3), %s:\n  %-16s", shown ? "tape shown" : "no tape", "");
        for (int n : sizes)
            std::printf("%12d", n);
        std::printf("   10^6 / 10^3\n");
        for (const Operation& operation : operations) {
            std::printf("  %-16s", operation.name);
            double first = 0, last = 0;
            for (int n : sizes) {
                Bench b(n);
                if (!shown)
                    b.list.setTape(nullptr);
                double best = 1e9;
                for (int i = 0; i < 3; ++i) {
                    // A fresh random order each time, for the sorts.
                    std::srand(777 + i);
                    for (int k = 0; k < n; ++k)
                        b.list.set(k, double(std::rand() % 5000) / 8.0 - 100.0);
                    b.resetTape();
                    QCoreApplication::processEvents();
                    best = std::min(best, secondsOf([&] {
                        operation.run(b.list);
                        QCoreApplication::processEvents();
                    }));
                }
                const double perItem = best / n * 1e9;
                std::printf("%12.1f", perItem);
                std::fflush(stdout);
                if (n == sizes[0])
                    first = perItem;
                last = perItem;
            }
            std::printf("   x%.2f\n", last / first);
        }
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
    return runQtBenchmarks(argc, argv, {}, [] {
        shared.reset();
        sideBySide();
        growth();
    });
}
