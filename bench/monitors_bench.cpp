// The monitors' costs: one frame of each module, then Strainbay at its default period for a
// minute, its processor time read from /proc/self/stat (budget: 1 % of one core).
#include "BenchMain.h"

#include "Bundle.h"
#include "MPUInfo.h"
#include "MPUInfoBayModule.h"
#include "MonitorApplication.h"
#include "NetStatModule.h"
#include "NetStatSampler.h"
#include "PluginLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Gives an empty pointer when the bundle is not found or has no principal class, so callers test
// the object before casting it. The caller owns the new instance.
std::unique_ptr<QObject> makeModule(const char* path)
{
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(QString::fromUtf8(path));
    const PluginClass* principal = bundle ? bundle->principalClass() : nullptr;
    return principal ? std::unique_ptr<QObject>(principal->instantiate()) : nullptr;
}

void BM_VuzazirizorFrame(benchmark::State& state)
{
    auto object = makeModule(VUZAZIRIZOR_BUNDLE);
    // The cast also gives null when the bundle loads but its principal class is of another type,
    // so one test covers both failures.
    auto* module = object ? qobject_cast<MPUInfoBayModule*>(object.get()) : nullptr;
    if (!module) {
        state.SkipWithError("Vuzazirizor cannot be loaded");
        return;
    }
    // One processor's band per frame, with its texts, from live samples.
    MPUInfo info;
    // mid(0, 1) keeps only the first processor's load, so the figure does not depend on how many
    // processors the machine has.
    MPUInfoCluster cluster(info.getMPULoad().mid(0, 1));
    // The module answers its initialisation with the size it wants, which sizes the image; this
    // has to happen before the first drawImage. Loading and set-up stay outside the timed loop.
    QImage image(module->initModuleWithMPUinfo(cluster), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        module->drawImage(image);
    state.SetLabel("one processor");
    // Told while the object still exists; the unique_ptr destroys it when the function returns.
    module->moduleWillBeRemoved();
}
BENCHMARK(BM_VuzazirizorFrame)->Unit(benchmark::kMicrosecond);

void BM_VuzazirizorFrameAllProcessors(benchmark::State& state)
{
    auto object = makeModule(VUZAZIRIZOR_BUNDLE);
    auto* module = object ? qobject_cast<MPUInfoBayModule*>(object.get()) : nullptr;
    if (!module) {
        state.SkipWithError("Vuzazirizor cannot be loaded");
        return;
    }
    MPUInfo info;
    // Here the module gets the whole cluster, so the image size and the time of a frame can vary
    // with the machine; the label therefore gives the processor count.
    QImage image(module->initModuleWithMPUinfo(info.getMPULoad()), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        module->drawImage(image);
    state.SetLabel(std::to_string(info.cluster().size()) + " processors");
    module->moduleWillBeRemoved();
}
BENCHMARK(BM_VuzazirizorFrameAllProcessors)->Unit(benchmark::kMicrosecond);

void BM_WirewatchFrame(benchmark::State& state)
{
    auto object = makeModule(WIREWATCH_BUNDLE);
    auto* module = object ? qobject_cast<NetStatModule*>(object.get()) : nullptr;
    if (!module) {
        state.SkipWithError("Wirewatch cannot be loaded");
        return;
    }
    NetStatSampler sampler;
    QImage image(module->initModuleWithNetStat(sampler.netStat()), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Sampling is inside the timed loop, so the result is the cost of a new sample plus its
        // drawing, unlike the Vuzazirizor frames, which time drawing alone.
        sampler.sample();
        module->drawImage(image);
    }
    module->moduleWillBeRemoved();
}
BENCHMARK(BM_WirewatchFrame)->Unit(benchmark::kMicrosecond);

// utime + stime of this process in seconds.
double processorSeconds()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Both counts are in clock ticks: at 100 ticks a second, 45 + 15 ticks give 0.6 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Strainbay as it runs: default module and period, window shown and icon updated every step.
void strainbayMinute()
{
    // Unset, non-numeric, zero or negative values all fall back to 60 seconds.
    const int seconds = qEnvironmentVariableIntValue("MONITORS_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("MONITORS_BENCH_SECONDS")
                            : 60;
    QDir().mkpath(QDir::homePath());
    MonitorApplication strainbay(MonitorVariant::strainbay(), QStringLiteral(STRAINBAY_PLUGINS),
                                 QStringLiteral(STRAINBAY_RESOURCES));
    strainbay.start();
    strainbay.controller().showWindow();
    // Handles the events already waiting from the start and the window's showing before the first
    // reading, so that their cost is not counted in the share.
    QApplication::processEvents();
    const double before = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, qApp, &QApplication::quit);
    QApplication::exec();
    const double used = processorSeconds() - before;
    // Divides by the time that really passed, since the quit timer can fire late. For example, 0.3
    // s used over 60 s is 0.5 % of one core, half of the budget.
    const double share = used / (double(wall.elapsed()) / 1000.0) * 100.0;
    std::printf("Strainbay (%s, period %.1f s) over %.1f s: %.3f s of processor time = %.3f %% of one core "
                "(budget 1 %%, %.2f of the budget); %u steps\n",
                qPrintable(strainbay.controller().installedModuleName()), strainbay.controller().timerInterval(),
                double(wall.elapsed()) / 1000.0, used, share, share / 1.0, strainbay.controller().genTicks());
}

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv, {}, strainbayMinute);
}
