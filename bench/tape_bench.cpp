// The tape's cost per appended keypad line, shown in its view on screen (offscreen platform), with
// 10, 1,000 and 100,000 lines already on the tape; the view paints after every key. The Google
// benchmarks give the time per line; the summary after them measures the same in CPU time of this
// process, side by side in one run, and prints each cost as a ratio of the 10-line one.
//
//   tape_bench [Google Benchmark options]
#include "BenchMain.h"
#include "ShownTape.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Counts the view's paints, so the summary can show that each key was painted.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The shown tape with its paints counted.
struct CountedTape : ShownTape {
    PaintCounter counter;

    CountedTape() { tapeView->viewport()->installEventFilter(&counter); }

    // A new tape holding `lines` lines (the title among them), shown.
    void fill(int lines)
    {
        tape.clear();
        QString text;
        for (int i = 1; i < lines; ++i)
            text += QStringLiteral("%1 + %1 = %2\r").arg(i).arg(2 * i);
        tape.addText(text);
        // The view shows the new tape (follows it, then paints) before any timing starts.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

// One keypad line as the engine writes it, in pieces: "+" writes the first two, "=" the rest; the
// view has a turn of the event loop (and paints) after each key, as between two key presses.
void keypadLine(TapeManager& tape)
{
    tape.addText(QStringLiteral("\r"));
    tape.addText(QStringLiteral("12"));
    QCoreApplication::processEvents();
    tape.addText(QStringLiteral(" + "));
    tape.addText(QStringLiteral("30"));
    tape.addText(QStringLiteral(" = "));
    tape.addText(QStringLiteral("42"));
    tape.addText(QStringLiteral("\r"));
    QCoreApplication::processEvents();
}

// The tape stays near its size: it is filled again, untimed, before it has grown by 1 % (or by
// 5 lines for a short one).
int refillAfter(int lines)
{
    return std::max(5, lines / 100);
}

void append(benchmark::State& state)
{
    const int lines = int(state.range(0));
    CountedTape shown;
    shown.fill(lines);
    int added = 0;
    for (auto _ : state) {
        if (added == refillAfter(lines)) {
            state.PauseTiming();
            shown.fill(lines);
            added = 0;
            state.ResumeTiming();
        }
        keypadLine(shown.tape);
        ++added;
    }
    state.SetItemsProcessed(state.iterations());
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Cost {
    double microseconds; // per appended line, the best of the rounds
    double paintsPerLine;
};

// CPU microseconds per appended line with `lines` on the tape.
Cost appendCost(int lines)
{
    CountedTape shown;
    constexpr int kRounds = 7;
    constexpr int kLinesPerRound = 600;
    double best = 1e9;
    int paints = 0;
    for (int round = 0; round < kRounds; ++round) {
        double seconds = 0;
        int added = refillAfter(lines);
        for (int i = 0; i < kLinesPerRound; ++i) {
            if (added == refillAfter(lines)) {
                shown.fill(lines);
                added = 0;
            }
            const double before = cpuSeconds();
            const int paintsBefore = shown.counter.paints;
            keypadLine(shown.tape);
            seconds += cpuSeconds() - before;
            paints += shown.counter.paints - paintsBefore;
            ++added;
        }
        best = std::min(best, seconds / kLinesPerRound);
    }
    return {best * 1e6, double(paints) / (kRounds * kLinesPerRound)};
}

void sideBySide()
{
    std::printf("\ntape append, per keypad line (tape shown offscreen, CPU time, best of 7 rounds of 600 lines):\n");
    const Cost base = appendCost(10);
    for (int lines : {10, 1000, 100000}) {
        const Cost cost = lines == 10 ? base : appendCost(lines);
        std::printf("  %6d lines on the tape: %7.2f us/line   x%.2f of 10 lines   (%.1f paints/line)\n", lines,
                    cost.microseconds, cost.microseconds / base.microseconds, cost.paintsPerLine);
    }
}

} // namespace

BENCHMARK(append)->Name("tape append (lines on the tape)")->Arg(10)->Arg(1000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv, {}, sideBySide);
}
