// Statistics and an element-wise operation on a list of 100,000 items, per item.
#include "BenchMain.h"
#include "ListManager.h"
#include "RadioMatrix.h"
#include "TapeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kItems = 100000;

// A list over a real tape, filled with values of every size and some repeats.
struct Bench {
    QWidget window;
    QPlainTextEdit* tapeView = new QPlainTextEdit(&window);
    QLineEdit* message = new QLineEdit(&window);
    RadioMatrix* modes = new RadioMatrix(RadioMatrix::Direction::Vertical, &window);
    QCheckBox* sci = new QCheckBox(&window);
    TapeManager tape{tapeView, &window, message};
    ListManager list;

    explicit Bench(int items)
    {
        for (int tag = 1; tag <= 4; ++tag)
            modes->addCell(QString::number(tag), tag);
        modes->selectCellWithTag(1);
        list.setOutlets({nullptr, nullptr, nullptr, &tape, modes, sci});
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

// The median over growing lists, without a tape: the tape's layout of one very long line grows
// faster than the list's own work and would hide it. Time per item must grow no faster than log n.
void medianScaling(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    b.list.setOutlets({nullptr, nullptr, nullptr, nullptr, b.modes, b.sci});
    for (auto _ : state)
        benchmark::DoNotOptimize(b.list.getMedian());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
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
    return runQtBenchmarks(argc, argv, {}, [] { shared.reset(); });
}
