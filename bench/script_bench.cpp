// The script interpreter: statements per second for a count loop of 1,000,000 passes doing
// arithmetic on variables, as the script window runs it (every statement first asks the script
// library for a sub-script of its word).
#include "BenchMain.h"
#include "CommandGatherer.h"
#include "KeypadWindow.h"
#include "LibraryPaths.h"
#include "ScriptHost.h"
#include "ScriptHostAdapter.h"
#include "ScriptRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>

namespace {

constexpr int kPasses = 1000000;

// Four statements a pass: three computing and the endloop.
const QString kLoop = QStringLiteral(
    ":set(var[0],0)\r:set(var[1],1.5)\r:loop(%1)\r"
    ":add(var[0],var[0],var[1])\r:mult(var[2],var[0],2)\r:subtract(var[3],var[2],var[1])\r:endloop;\r");
constexpr double kStatements = 3.0 + 4.0 * kPasses;

// The keypad, list and constants a script reaches, doing nothing but hold the value.
class QuietHost : public ScriptHost {
public:
    double value = 0;
    QString output;
    double getValue() override { return value; }
    void setValue(double v) override { value = v; }
    void setStoredValue(double v) override { value = v; }
    void newEntry() override {}
    bool deg() override { return false; }
    modeType getMode() override { return modeType::dec; }
    int listCount() override { return 0; }
    double listItem(int) override { return 0; }
    void setListItem(int, double) override {}
    double listStatistic(ScriptStatistic) override { return 0; }
    void normalizeList() override {}
    double constant(const QString&) override { return 0; }
    void insertOutput(const QString& text) override { output += text; }
};

void checkFinished(benchmark::State& state, ScriptRun::Status status)
{
    if (status != ScriptRun::Status::finished)
        state.SkipWithError("the script did not run to its end");
}

void variables(benchmark::State& state)
{
    const QString text = kLoop.arg(kPasses);
    QuietHost host;
    for (auto _ : state) {
        ScriptRun run(host, text);
        checkFinished(state, run.run());
        if (run.state().vars[0] != 1.5 * kPasses)
            state.SkipWithError("wrong result");
    }
    state.counters["statements/s"] = benchmark::Counter(kStatements * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

// The same loop on the keypad's value, through the real engine and its display.
void keypadValue(benchmark::State& state)
{
    QString text = kLoop.arg(kPasses);
    text.replace(QStringLiteral("var[0]"), QStringLiteral("val"));
    KeypadWindow window;
    ScriptHostAdapter host(window.engine(), nullptr, nullptr, [](const QString&) {});
    for (auto _ : state) {
        ScriptRun run(host, text);
        checkFinished(state, run.run());
    }
    state.counters["statements/s"] = benchmark::Counter(kStatements * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(variables)->Name("count loop on variables")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(keypadValue)->Name("count loop on the keypad value")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // A script library of the usual size.
    return runQtBenchmarks(argc, argv, [] {
        const QString library = LibraryPaths::applicationSupport(QStringLiteral("Tallyo"));
        QDir().mkpath(library);
        for (const char* name : {"tax", "tip", "average"}) {
            QFile file(QDir(library).filePath(QString::fromLatin1(name) + ".txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(":set(val,1)\r");
        }
    });
}
