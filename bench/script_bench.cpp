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
#include "ScriptRunner.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QProcess>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include <sys/resource.h>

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

QString keypadLoop()
{
    QString text = kLoop.arg(kPasses);
    text.replace(QStringLiteral("var[0]"), QStringLiteral("val"));
    return text;
}

// Runs the script as the script window does: in slices on the event loop, against the keypad
// window's engine and its display.
ScriptRun::Status runOnKeypad(KeypadWindow& window, const QString& text)
{
    ScriptHostAdapter host(window.engine(), nullptr, nullptr, [](const QString&) {});
    ScriptRunner runner;
    QEventLoop loop;
    ScriptRun::Status status = ScriptRun::Status::running;
    QObject::connect(&runner, &ScriptRunner::finished, &loop, [&](ScriptRun::Status s) {
        status = s;
        loop.quit();
    });
    ScriptRunner::Passes passes;
    auto left = std::make_shared<bool>(true);
    passes.next = [left] { return std::exchange(*left, false); };
    runner.start(host, text, passes);
    loop.exec();
    return status;
}

// The same loop on the keypad's value, through the real engine and its display.
void keypadValue(benchmark::State& state)
{
    const QString text = keypadLoop();
    KeypadWindow window;
    window.show();
    for (auto _ : state) {
        checkFinished(state, runOnKeypad(window, text));
        if (window.engine()->displayText() != QStringLiteral("1500000"))
            state.SkipWithError("the display does not show the result");
    }
    state.counters["statements/s"] = benchmark::Counter(kStatements * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

// CPU seconds of this process, and of its waited-for children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same count loop in bc: three statements and the loop's step a pass, as in the script.
const char* const kBcLoop = "a=0\nb=1.5\nfor (i=0; i<%d; i++) { a=a+b; c=a*2; d=c-b }\na\nquit\n";

// Statements per CPU second of bc on the loop; 0 when bc cannot be run.
double bcRate()
{
    QProcess bc;
    bc.start(QStringLiteral("bc"), {QStringLiteral("-q")});
    if (!bc.waitForStarted())
        return 0;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    bc.write(QByteArray(QString::asprintf(kBcLoop, kPasses).toLatin1()));
    bc.closeWriteChannel();
    if (!bc.waitForFinished(600000) || bc.exitCode() != 0)
        return 0;
    const double seconds = cpuSeconds(RUSAGE_CHILDREN) - before;
    if (bc.readAllStandardOutput().trimmed() != QByteArray::number(1.5 * kPasses, 'f', 1))
        return 0;
    return kStatements / seconds;
}

// Statements per CPU second of one run of the loop on variables.
double interpreterRate()
{
    const QString text = kLoop.arg(kPasses);
    QuietHost host;
    const double before = cpuSeconds(RUSAGE_SELF);
    ScriptRun run(host, text);
    run.run();
    return kStatements / (cpuSeconds(RUSAGE_SELF) - before);
}

// Statements per CPU second of one run of the loop on the keypad value.
double keypadRate(KeypadWindow& window)
{
    const QString text = keypadLoop();
    const double before = cpuSeconds(RUSAGE_SELF);
    runOnKeypad(window, text);
    return kStatements / (cpuSeconds(RUSAGE_SELF) - before);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Side by side in one run, alternating, in CPU time so that other load on the machine counts
// as little as it can; medians of the rounds.
void compareWithBc()
{
    constexpr int kRounds = 7;
    KeypadWindow window;
    window.show();
    std::vector<double> variables, keypad, bc;
    for (int round = 0; round < kRounds; ++round) {
        variables.push_back(interpreterRate());
        keypad.push_back(keypadRate(window));
        if (const double rate = bcRate(); rate > 0)
            bc.push_back(rate);
    }
    double load[3] = {};
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(file);
    }
    const double v = median(variables), k = median(keypad), b = median(bc);
    std::printf("\ncount loop, %d passes (CPU time, median of %d interleaved rounds, load average %.2f %.2f %.2f):\n"
                "  on variables         %.2f million statements/s\n"
                "  on the keypad value  %.2f million statements/s\n",
                kPasses, kRounds, load[0], load[1], load[2], v / 1e6, k / 1e6);
    if (b > 0)
        std::printf("  bc                   %.2f million statements/s\n"
                    "  variables / bc     = %.2f\n  keypad value / bc  = %.2f\n",
                    b / 1e6, v / b, k / b);
    else
        std::printf("  bc could not be run\n");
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
    }, compareWithBc);
}
